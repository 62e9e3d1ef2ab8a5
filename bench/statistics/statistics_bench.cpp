// The statistics window's chart: 10 sensors × 50 000 readings.
//
//   DrawReplace   rows in memory → series plan and points → the chart, each
//                 series filled by one replace() (how the window draws)
//   DrawAppend    the same, each point appended on its own (for comparison)
//   Filter        the plain minute-thinned filter statement (as before)
//   DecimatedChart the chart's points from the hourly summaries
//   FilterAndDraw the window's "Draw chart" on a real SQLite file with its
//                 hourly summaries: the decimated series on the query thread,
//                 the points, the chart, and one paint of the chart view
//
// Goal: under 2 s for FilterAndDraw.

#include "gui/statistics/statistics_window.h"
#include "storage/day_number.h"
#include "storage/chart_decimation.h"
#include "storage/hourly_summaries.h"
#include "storage/measurement_queries.h"
#include "storage/schema.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace ha;
using namespace ha::statistics;

namespace {

constexpr int kSensors = 10;
constexpr int kPoints = 50000;
constexpr double kStepDays = 50.0 / 86400; // a reading every 50 s: 50 000 of them span 28.9 days

QString sensorId(int s)
{
    return QStringLiteral("28FF00000000%1").arg(s, 4, 10, QLatin1Char('0'));
}

double startDay()
{
    return toDayNumber(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
}

std::vector<MeasurementRow> memoryRows(int points = kPoints)
{
    std::vector<MeasurementRow> rows;
    rows.reserve(size_t(kSensors) * points);
    const double start = startDay();
    for (int i = 0; i < points; ++i)
        for (int s = 0; s < kSensors; ++s)
            rows.push_back({sensorId(s), 20.0 + 5 * std::sin(i / 500.0 + s), start + i * kStepDays, QStringLiteral("C")});
    return rows;
}

std::vector<SummaryRow> checkedRows()
{
    std::vector<SummaryRow> rows;
    for (int s = 0; s < kSensors; ++s)
        rows.push_back({sensorId(s), kNotAvailable, {}, {}, {}, true});
    return rows;
}

void BM_DrawReplace(benchmark::State& state)
{
    const std::vector<MeasurementRow> rows = memoryRows(int(state.range(0)));
    StatisticsChart chart;
    chart.resize(1200, 700);
    for (auto _ : state) {
        const std::vector<SeriesPlan> plan = planSeries(checkedRows(), {});
        chart.draw(plan, seriesPoints(rows, plan, QStringLiteral("C"), 1), QStringLiteral("title"), QStringLiteral("C"),
                   ChartLook{});
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(chart.lineSeries().size());
    }
    state.counters["points"] = double(rows.size());
}
BENCHMARK(BM_DrawReplace)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(kPoints)->Iterations(3);

// Point by point costs more with every point already drawn, so it is timed
// on a tenth of the points only.
void BM_DrawAppend(benchmark::State& state)
{
    const std::vector<MeasurementRow> rows = memoryRows(int(state.range(0)));
    StatisticsChart chart;
    chart.resize(1200, 700);
    for (auto _ : state) {
        const std::vector<SeriesPlan> plan = planSeries(checkedRows(), {});
        const std::vector<QList<QPointF>> points = seriesPoints(rows, plan, QStringLiteral("C"), 1);
        chart.draw(plan, std::vector<QList<QPointF>>(plan.size()), QStringLiteral("title"), QStringLiteral("C"),
                   ChartLook{});
        const QList<QLineSeries*> series = chart.lineSeries();
        for (qsizetype i = 0; i < series.size(); ++i)
            for (const QPointF& p : points[size_t(i)])
                series[i]->append(p);
        QCoreApplication::processEvents();
    }
    state.counters["points"] = double(rows.size());
}
BENCHMARK(BM_DrawAppend)->Unit(benchmark::kMillisecond)->Arg(5000)->Iterations(1);

// The database file of 10 × 50 000 readings, made once for the run.
struct Fixture {
    QTemporaryDir dir;
    ConnectionSettings db;
    bool ok = false;
    Fixture()
    {
        db.backend = DatabaseBackend::Local;
        db.sqliteFile = dir.filePath(QStringLiteral("cvhomeautomation.s3db"));
        DbConnection conn(db);
        QString error;
        if (conn.SessionConnect() != kConnected || !ensureLocalTable(conn, defaultSqlFolder(), &error))
            return;
        conn.database().transaction();
        for (const MeasurementRow& r : memoryRows())
            InsertRecord(conn, r.sensor, r.unit, r.temperature, r.dateTime);
        ok = conn.database().commit();
        // The hourly summaries, as the recording side makes them at connect.
        HourlyRebuild rebuild;
        if (rebuild.start(conn))
            while (rebuild.step(conn)) {
            }
        ok = ok && hourlySummariesReady(conn);
    }
};
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The thinned filter alone (one row per sensor and minute).
void BM_Filter(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("no SQLite database");
        return;
    }
    DbConnection conn(fixture().db);
    conn.SessionConnect();
    const double from = startDay(), to = startDay() + 29;
    size_t rows = 0;
    for (auto _ : state)
        rows = FilterSensorsByDate(conn, from, to).rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->Iterations(3);

// What "Draw chart" reads now: at most about 2000 points a sensor, from the
// hourly summaries.
void BM_DecimatedChart(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("no SQLite database");
        return;
    }
    DbConnection conn(fixture().db);
    conn.SessionConnect();
    const double from = startDay(), to = startDay() + 29;
    size_t points = 0;
    for (auto _ : state)
        points = decimatedChart(conn, from, to).points.size();
    state.counters["points"] = double(points);
}
BENCHMARK(BM_DecimatedChart)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterAndDraw(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("no SQLite database");
        return;
    }
    const ConnectionSettings db = fixture().db;
    SettingsModel settings;
    StatisticsContext context;
    context.settings = &settings;
    context.connected = [] { return true; };
    context.connection = [db] { return db; };
    StatisticsWindow window(std::move(context));
    window.resize(1400, 800);
    window.setPeriod({QDate(2026, 1, 1), QTime(0, 0), QDate(2026, 1, 30), QTime(0, 0)});
    window.btnfilterClick();
    while (window.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qint64 points = 0;
    for (auto _ : state) {
        bool done = false;
        QObject::connect(&window, &StatisticsWindow::answered, &window, [&] { done = true; },
                         Qt::SingleShotConnection);
        window.acdrawExecute();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(window.chart()->grab()); // one paint of all the lines
        points = 0;
        for (QLineSeries* s : window.chart()->lineSeries())
            points += s->count();
    }
    state.counters["rows"] = double(kSensors) * kPoints;
    state.counters["points"] = double(points);
    state.SetLabel(window.statusText(0).toStdString());
}
BENCHMARK(BM_FilterAndDraw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
