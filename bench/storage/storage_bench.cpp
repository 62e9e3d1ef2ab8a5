// The measurement database on SQLite against the raw sqlite3 API, side by side
// in one run, with the same file settings (WAL, synchronous=NORMAL, busy timeout):
//
//   Insert   each reading its own transaction, as the program writes them:
//            raw prepared inserts without and with the reading's hour
//            (Insert_RawSqlite, Insert_RawSqliteWithHour); InsertRecord on a
//            connection without and with the hourly summaries
//            (Insert_Storage_Plain, Insert_Storage_WithHour); the whole
//            recording path (MeasurementStorage: hand-over, worker thread,
//            status back to the caller) and the latency of one reading, p50 and p99.
//   Query    10 sensors, a 30-day period, over 1 M rows (30 days) and 5 M rows
//            (a year): the plain statements run raw with sqlite3 (MinMaxAvg,
//            the statistics filter, the web chart's points) and the old web
//            answer (its queries and JSON), against the summary and the
//            decimated chart from the hourly summaries (Summary_Hourly,
//            SummaryAndChart_Hourly) and the web answer built from them
//            (WebChart_Hourly, with its size in bytes). Making the summaries of
//            a table is timed once per table (Rebuild), and so is the check
//            at every connect that finds them in step (StartupCheck).

#include "storage/storage.h"
#include "web/chart_data_json.h"
#include "web/chart_json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ha;

namespace {

constexpr int kSensors = 10;
constexpr int kRows = 1000000;
constexpr double kFirstDay = 46000.0;
constexpr int kDays = 30;

QString sqlFolder() { return QStringLiteral(HA_SQL_FOLDER); }

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        abort();
    }
}

sqlite3* openRaw(const QString& file)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "wal");
    check(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db, "sync");
    sqlite3_busy_timeout(db, 5000);
    return db;
}

QString sensorId(int i) { return QStringLiteral("28FF00000000%1").arg(i, 4, 10, QLatin1Char('0')); }

// A fresh database file with the table and index made by the program's script.
QString freshDatabase(const QTemporaryDir& dir, const QString& name)
{
    const QString file = dir.filePath(name);
    QFile::remove(file);
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
    if (conn.SessionConnect() != kConnected || !createDatabaseAndTable(conn, sqlFolder()).ok)
        abort();
    return file;
}

// ---- Insert ----

void BM_Insert_RawSqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = freshDatabase(dir, QStringLiteral("raw.s3db"));
    sqlite3* db = openRaw(file);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = statementText(DatabaseBackend::Local, Statement::Insert).toUtf8();
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare");
    const QByteArray id = sensorId(1).toUtf8();
    double t = kFirstDay;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 2, t += 1e-5);
            sqlite3_bind_double(stmt, 3, 21.5 + i % 10 * 0.1);
            sqlite3_bind_text(stmt, 4, "C", 1, SQLITE_STATIC);
            check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_Insert_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the reading's hour in the same transaction, as the program
// writes a reading now.
void BM_Insert_RawSqliteWithHour(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = freshDatabase(dir, QStringLiteral("rawhour.s3db"));
    {
        DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
        if (conn.SessionConnect() != kConnected || !ensureHourlyTables(conn))
            abort();
    }
    sqlite3* db = openRaw(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* hour = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    const QByteArray sql = statementText(DatabaseBackend::Local, Statement::Insert).toUtf8();
    const QByteArray upsert = hourlyStatement(DatabaseBackend::Local, HourlySql::Upsert).toUtf8();
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), db, "prepare");
    check(sqlite3_prepare_v2(db, upsert.constData(), -1, &hour, nullptr), db, "prepare upsert");
    check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db, "prepare begin");
    check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db, "prepare commit");
    const QByteArray id = sensorId(1).toUtf8();
    auto bind = [&](sqlite3_stmt* st, const char* name, double v) {
        sqlite3_bind_double(st, sqlite3_bind_parameter_index(st, name), v);
    };
    double t = kFirstDay;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const double value = 21.5 + i % 10 * 0.1;
            t += 1e-5;
            check(sqlite3_step(begin), db, "begin");
            sqlite3_reset(begin);
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 2, t);
            sqlite3_bind_double(insert, 3, value);
            sqlite3_bind_text(insert, 4, "C", 1, SQLITE_STATIC);
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
            sqlite3_bind_text(hour, sqlite3_bind_parameter_index(hour, ":idsensors"), id.constData(), int(id.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(hour, sqlite3_bind_parameter_index(hour, ":unit"), "C", 1, SQLITE_STATIC);
            sqlite3_bind_int64(hour, sqlite3_bind_parameter_index(hour, ":hour"), hourNumber(t));
            for (const char* name : {":t1", ":t2", ":t3"})
                bind(hour, name, value);
            for (const char* name : {":d1", ":d2"})
                bind(hour, name, t);
            check(sqlite3_step(hour), db, "upsert");
            sqlite3_reset(hour);
            check(sqlite3_step(commit), db, "commit");
            sqlite3_reset(commit);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    for (sqlite3_stmt* st : {insert, hour, begin, commit})
        sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_Insert_RawSqliteWithHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// InsertRecord itself, on a connection that knows of no summaries (as before
// them) and on one that keeps them.
void storageInsert(benchmark::State& state, bool withHours)
{
    QTemporaryDir dir;
    const QString file = freshDatabase(dir, QStringLiteral("insert.s3db"));
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
    if (conn.SessionConnect() != kConnected)
        abort();
    if (withHours)
        ensureHourlyTables(conn);
    else
        conn.setHourlyTables(false);
    const QString id = sensorId(1);
    double t = kFirstDay;
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            if (!InsertRecord(conn, id, QStringLiteral("C"), 21.5 + i % 10 * 0.1, t += 1e-5).ok)
                abort();
    state.SetItemsProcessed(state.iterations() * 1000);
}
// A pass over 10 sensors handed over together, as the recording worker
// writes it: one transaction for the ten readings and their hours.
void BM_Insert_Storage_PassOf10_WithHour(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = freshDatabase(dir, QStringLiteral("pass.s3db"));
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
    if (conn.SessionConnect() != kConnected || !ensureHourlyTables(conn))
        abort();
    double t = kFirstDay;
    std::vector<Reading> pass(kSensors);
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            t += 1e-4;
            for (int s = 0; s < kSensors; ++s)
                pass[size_t(s)] = {sensorId(s), QStringLiteral("C"), 21.5 + (i + s) % 10 * 0.1, t + s * 1e-6};
            if (!InsertRecords(conn, pass).ok)
                abort();
        }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Insert_Storage_PassOf10_WithHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Insert_Storage_Plain(benchmark::State& state) { storageInsert(state, false); }
void BM_Insert_Storage_WithHour(benchmark::State& state) { storageInsert(state, true); }
BENCHMARK(BM_Insert_Storage_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Insert_Storage_WithHour)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Recorder {
    QTemporaryDir dir;
    QString file = freshDatabase(dir, QStringLiteral("storage.s3db"));
    MeasurementStorage storage{
        StoragePaths{file, dir.filePath(QStringLiteral("log.txt")), {}, sqlFolder()},
        [this] { return ConnectionSettings{DatabaseBackend::Local, {}, 0, {}, {}, false, false, file}; }};
    int recorded = 0;
    QDateTime when = QDateTime(QDate(2026, 1, 1), QTime(0, 0));

    Recorder()
    {
        QObject::connect(&storage, &MeasurementStorage::recorded, [this] { ++recorded; });
        storage.btnTestClick();
        waitUntil([this] { return storage.isConnected(); });
    }
    template <typename Done>
    static void waitUntil(Done done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void insert(int i)
    {
        when = when.addMSecs(100);
        storage.InsertRecord(sensorId(1), QStringLiteral("C"), 21.5 + i % 10 * 0.1, when);
    }
};

void BM_Insert_StorageRecordingPath(benchmark::State& state)
{
    Recorder r;
    for (auto _ : state) {
        const int target = r.recorded + 1000;
        for (int i = 0; i < 1000; ++i)
            r.insert(i);
        Recorder::waitUntil([&] { return r.recorded >= target; });
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Insert_StorageRecordingPath)->Unit(benchmark::kMillisecond)->UseRealTime();

// One reading at a time, from hand-over to its status on the caller's thread.
void BM_Insert_StorageLatency(benchmark::State& state)
{
    Recorder r;
    std::vector<double> us;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int target = r.recorded + 1;
        r.insert(int(us.size()));
        Recorder::waitUntil([&] { return r.recorded >= target; });
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_Insert_StorageLatency)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Query ----

// Readings of 10 sensors spread evenly over `days` days, temperatures between
// 15 and 25; written raw in one transaction, then given their hourly
// summaries by the program's rebuild (timed).
struct BigTable {
    QTemporaryDir dir;
    QString file;
    double firstDay = kFirstDay;
    double lastDay = 0;
    double rebuildSeconds = 0;

    BigTable(int rows, int days) : file(freshDatabase(dir, QStringLiteral("big.s3db")))
    {
        sqlite3* db = openRaw(file);
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db, "insert into temp_sensors values(?,?,?,?)", -1, &stmt, nullptr), db, "prep");
        std::vector<QByteArray> ids;
        for (int s = 0; s < kSensors; ++s)
            ids.push_back(sensorId(s).toUtf8());
        const double step = double(days) / (rows / kSensors);
        for (int i = 0; i < rows; ++i) {
            const int s = i % kSensors;
            sqlite3_bind_text(stmt, 1, ids[s].constData(), int(ids[s].size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 2, kFirstDay + (i / kSensors) * step + s * 1e-6);
            sqlite3_bind_double(stmt, 3, 15.0 + (qint64(i) * 7919 % 1000) / 100.0);
            sqlite3_bind_text(stmt, 4, "C", 1, SQLITE_STATIC);
            check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db, "checkpoint");
        sqlite3_close(db);
        lastDay = kFirstDay + days;

        DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
        if (conn.SessionConnect() != kConnected)
            abort();
        QElapsedTimer clock;
        clock.start();
        HourlyRebuild rebuild;
        if (rebuild.start(conn))
            while (rebuild.step(conn)) {
            }
        if (!hourlySummariesReady(conn))
            abort();
        rebuildSeconds = clock.elapsed() / 1000.0;
    }
    // The last 30 days.
    double periodStart() const { return lastDay - 30; }
    double periodEnd() const { return lastDay; }
};

BigTable& table(int millions)
{
    static BigTable one(1000000, 30);
    if (millions == 1)
        return one;
    static BigTable five(5000000, 365);
    return five;
}

// Runs `statement` raw with :mindate, :maxdate (and :unit) bound and reads
// every column of every row, as the storage layer does.
int rawQuery(sqlite3* db, Statement statement, double min, double max)
{
    const QByteArray sql = statementText(DatabaseBackend::Local, statement).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare");
    sqlite3_bind_double(stmt, sqlite3_bind_parameter_index(stmt, ":mindate"), min);
    sqlite3_bind_double(stmt, sqlite3_bind_parameter_index(stmt, ":maxdate"), max);
    if (const int unit = sqlite3_bind_parameter_index(stmt, ":unit"))
        sqlite3_bind_text(stmt, unit, "C", 1, SQLITE_STATIC);
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    double sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 0 : 1);
            else
                sink += sqlite3_column_double(stmt, c);
        }
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(stmt);
    return rows;
}

void rawBench(benchmark::State& state, int millions, Statement statement)
{
    const BigTable& t = table(millions);
    sqlite3* db = openRaw(t.file);
    int rows = 0;
    for (auto _ : state)
        rows = rawQuery(db, statement, t.periodStart(), t.periodEnd());
    state.counters["rows"] = rows;
    sqlite3_close(db);
}

void BM_Rebuild(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    for (auto _ : state)
        state.SetIterationTime(t.rebuildSeconds);
    state.counters["readings"] = millions * 1e6;
}

// The check at every connect: the readings' totals against the summaries'.
void BM_StartupCheck(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, t.file});
    conn.SessionConnect();
    for (auto _ : state) {
        HourlyRebuild check;
        if (check.start(conn))
            abort(); // in step: nothing to rebuild
    }
}

void BM_MinMaxAvg_Raw(benchmark::State& state, int millions) { rawBench(state, millions, Statement::MinMaxAvg); }
void BM_Filter30Days_Raw(benchmark::State& state, int millions) { rawBench(state, millions, filterStatementFor(30)); }
void BM_Chart30Days_Raw(benchmark::State& state, int millions) { rawBench(state, millions, chartStatementFor(30)); }

// The summary of the statistics window from the hourly summaries.
void BM_Summary_Hourly(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, t.file});
    conn.SessionConnect();
    size_t rows = 0;
    for (auto _ : state)
        rows = MinMAxAVg(conn, t.periodStart(), t.periodEnd(), QStringLiteral("C")).rows.size();
    state.counters["rows"] = double(rows);
}

// "Filter all" and "Draw chart" of the statistics window: the summary and the
// decimated points of every sensor.
void BM_SummaryAndChart_Hourly(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, t.file});
    conn.SessionConnect();
    size_t points = 0;
    qint64 readings = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MinMAxAVg(conn, t.periodStart(), t.periodEnd(), QStringLiteral("C")).rows.size());
        const DecimatedChart chart = decimatedChart(conn, t.periodStart(), t.periodEnd());
        points = chart.points.size();
        readings = chart.readings;
    }
    state.counters["points"] = double(points);
    state.counters["readings"] = double(readings);
}

// The web chart's answer for the 30 days (its own connection, the queries,
// the JSON), as the server makes it.
Settings chartSettings()
{
    Settings s;
    s.database = DatabaseBackend::Local;
    return s;
}
std::int64_t unixSeconds(double dayNumber) { return std::llround((dayNumber - 25569.0) * 86400.0); }

void BM_WebChart_Hourly(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    const Settings settings = chartSettings();
    // Whole days, as the page asks: the first day and the last one.
    const std::int64_t from = unixSeconds(t.periodStart()), to = unixSeconds(t.periodEnd() - 1);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = web::ChartDataJson(from, to, settings, t.file, [](const QString& id) { return id; }).body.size();
    state.counters["bytes"] = double(bytes);
}

// The web answer as it was made before the summaries: every point of the
// minute-thinned statement into the JSON.
void BM_WebChart_Plain(benchmark::State& state, int millions)
{
    const BigTable& t = table(millions);
    const Settings settings = chartSettings();
    const std::int64_t from = unixSeconds(t.periodStart()), to = unixSeconds(t.periodEnd() - 1);
    size_t bytes = 0;
    for (auto _ : state) {
        DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, t.file});
        conn.SessionConnect();
        const ChartSeries series = chartSeries(conn, web::chartMinDate(from), web::chartMaxDate(to));
        std::vector<web::ChartRow> rows;
        rows.reserve(series.points.size());
        for (const ChartPoint& p : series.points)
            rows.push_back({p.sensor, p.temperature, p.javascriptMs, p.unit});
        bytes = web::chartSeriesJson(series.sensors, rows, settings.tempUnit, settings.decimalCount(),
                                     [](const QString& id) { return id; })
                    .size();
    }
    state.counters["bytes"] = double(bytes);
}

#define HA_TABLE_BENCH(fn, iterations)                                                                   \
    BENCHMARK_CAPTURE(fn, 1M, 1)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime(); \
    BENCHMARK_CAPTURE(fn, 5M, 5)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime()

BENCHMARK_CAPTURE(BM_Rebuild, 1M, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_Rebuild, 5M, 5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
HA_TABLE_BENCH(BM_StartupCheck, 3);
HA_TABLE_BENCH(BM_MinMaxAvg_Raw, 3);
HA_TABLE_BENCH(BM_Summary_Hourly, 10);
HA_TABLE_BENCH(BM_Filter30Days_Raw, 3);
HA_TABLE_BENCH(BM_Chart30Days_Raw, 3);
HA_TABLE_BENCH(BM_SummaryAndChart_Hourly, 10);
HA_TABLE_BENCH(BM_WebChart_Plain, 2);
HA_TABLE_BENCH(BM_WebChart_Hourly, 10);

} // namespace
