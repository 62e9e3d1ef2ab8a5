/*
 * Shared checks that the hourly summary table stays equal to what the raw readings imply, for each
 * back-end's tests. Raw and summary rows are read straight through QSqlQuery and keyed by sensor,
 * unit and hour, then compared field by field. Random readings go in through InsertRecord, the
 * same call the program uses. The fast period summary, the decimated chart and a restart after a
 * SIGKILLed writer are each checked against plain queries over the raw rows.
 */
#pragma once

// Checks of the hourly summaries shared by the back-ends' tests: random
// readings, the summaries recomputed from the raw rows in C++, the plain
// statements as the reference for the period summary, and the decimated
// chart's promises.

#include "storage/storage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace ha::testing {

// The fields follow the order of columns 3 to 8 in stored()'s SELECT, which lets stored() fill a
// row by brace initialisation.
struct HourRow {
    qint64 readings = 0;
    double sum = 0;
    double minimum = 0;
    double maximum = 0;
    double first = 0;
    double last = 0;
};
using HourKey = std::tuple<QString, QString, qint64>; // sensor, unit, hour
using HourMap = std::map<HourKey, HourRow>;

// Only MySQL qualifies the table with its schema.
inline QString rawTable(DatabaseBackend b)
{
    return b == DatabaseBackend::MySQL ? QStringLiteral("cvhomeautomation.temp_sensors")
         : b == DatabaseBackend::MSSQL ? QStringLiteral("temp_sensors") // on the stand-in driver
                                       : QStringLiteral("temp_sensors");
}
inline QString hourlyTable(DatabaseBackend b)
{
    return b == DatabaseBackend::MySQL ? QStringLiteral("cvhomeautomation.temp_sensors_hourly")
                                       : QStringLiteral("temp_sensors_hourly");
}
// The local file's column names differ from the servers' (idsensors/datetimes against
// id_sensors/date_time).
inline QString idColumn(DatabaseBackend b)
{
    return b == DatabaseBackend::Local ? QStringLiteral("idsensors") : QStringLiteral("id_sensors");
}
inline QString timeColumn(DatabaseBackend b)
{
    return b == DatabaseBackend::Local ? QStringLiteral("datetimes") : QStringLiteral("date_time");
}

struct RawReading {
    QString sensor;
    double time = 0;
    double temperature = 0;
    QString unit;
};

// Reads every raw row unfiltered. The check is EXPECT rather than ASSERT, so a failed query
// returns an empty vector and the caller carries on against nothing.
inline std::vector<RawReading> rawReadings(DbConnection& conn)
{
    std::vector<RawReading> rows;
    QSqlQuery q(conn.database());
    const DatabaseBackend b = conn.backend();
    // Prepared: the servers send numbers in binary then, to the last bit.
    EXPECT_TRUE(q.prepare(QStringLiteral("SELECT %1,%2,temperature,unit FROM %3")
                              .arg(idColumn(b), timeColumn(b), rawTable(b)))
                && q.exec());
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toString()});
    return rows;
}

// The summaries as they should be, from the raw rows.
inline HourMap recomputed(DbConnection& conn)
{
    HourMap hours;
    for (const RawReading& r : rawReadings(conn)) {
        // The key includes the unit, so one sensor reading in both C and F gets two summaries for
        // the same hour.
        HourRow& h = hours[{r.sensor, r.unit, hourNumber(r.time)}];
        // The first reading seeds the extremes. Without this, readings of -3.0 and 1.5 would leave
        // a maximum of 0 from the default.
        if (h.readings == 0) {
            h.minimum = h.maximum = r.temperature;
            h.first = h.last = r.time;
        }
        ++h.readings;
        h.sum += r.temperature;
        h.minimum = std::min(h.minimum, r.temperature);
        h.maximum = std::max(h.maximum, r.temperature);
        h.first = std::min(h.first, r.time);
        h.last = std::max(h.last, r.time);
    }
    return hours;
}

// Reads every stored summary, keyed the same way as recomputed() so the two maps can be compared
// directly.
inline HourMap stored(DbConnection& conn)
{
    HourMap hours;
    QSqlQuery q(conn.database());
    const DatabaseBackend b = conn.backend();
    EXPECT_TRUE(q.prepare(QStringLiteral("SELECT %1,unit,hour_key,readings,total,minimum,maximum,first_time,last_time "
                                         "FROM %2")
                              .arg(idColumn(b), hourlyTable(b)))
                && q.exec());
    while (q.next())
        hours[{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()}] = {
            q.value(3).toLongLong(), q.value(4).toDouble(), q.value(5).toDouble(),
            q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble()};
    return hours;
}

// The stored summaries equal the recomputation: counts, extremes and times
// exactly, sums but for rounding.
inline void expectSummariesMatchReadings(DbConnection& conn, const char* when)
{
    const HourMap expected = recomputed(conn);
    const HourMap actual = stored(conn);
    // Sizes are compared first, because the loop below walks only the expected keys and would miss
    // an extra stored summary.
    ASSERT_EQ(actual.size(), expected.size()) << when;
    for (const auto& [key, e] : expected) {
        const auto it = actual.find(key);
        ASSERT_NE(it, actual.end()) << when << ": no summary for " << std::get<0>(key).toStdString() << " "
                                    << std::get<1>(key).toStdString() << " hour " << std::get<2>(key);
        const HourRow& a = it->second;
        EXPECT_EQ(a.readings, e.readings) << when;
        // The tolerance grows with the count, 1e-9 per reading (200 readings allow 2e-7), since
        // the sums may be added in another order. Extremes and times are copies of readings, so
        // they must match exactly.
        EXPECT_NEAR(a.sum, e.sum, 1e-9 * e.readings) << when;
        EXPECT_EQ(a.minimum, e.minimum) << when;
        EXPECT_EQ(a.maximum, e.maximum) << when;
        EXPECT_EQ(a.first, e.first) << when;
        EXPECT_EQ(a.last, e.last) << when;
    }
}

// Random readings of a few sensors in both units over `days` days from
// `start`, some of them (`edges`) on the edges of hours.
inline std::vector<RawReading> randomReadings(std::mt19937& rng, int count, double start, double days, bool edges = true)
{
    const QStringList sensors{QStringLiteral("28FF0000000A"), QStringLiteral("28FF0000000B"),
                              QStringLiteral("10AA0000000C"), QStringLiteral("28FF0000000D")};
    std::uniform_real_distribution<double> when(start, start + days);
    // Temperatures run from -15.0 to 35.0 in 0.1 steps.
    std::uniform_int_distribution<int> tenths(-150, 350);
    std::uniform_int_distribution<int> pick(0, int(sensors.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<RawReading> out;
    for (int i = 0; i < count; ++i) {
        double t = when(rng);
        // One draw decides both cases. Values 0 to 4 (5%) snap to an hour edge, and 7, 17 … 97
        // (10%) mean Fahrenheit, so an edge reading is always in C.
        const int p = percent(rng);
        if (edges && p < 5)
            t = std::floor(t * 24) / 24; // on the edge of an hour
        const QString unit = p % 10 == 7 ? QStringLiteral("F") : QStringLiteral("C");
        out.push_back({sensors[pick(rng)], t, tenths(rng) / 10.0, unit});
    }
    return out;
}

// An ASSERT failure here leaves only this helper; the calling test keeps running unless it checks
// for a fatal failure.
inline void record(DbConnection& conn, const std::vector<RawReading>& readings)
{
    for (const RawReading& r : readings) {
        const InsertResult result = InsertRecord(conn, r.sensor, r.unit, r.temperature, r.time);
        ASSERT_TRUE(result.ok) << result.status.toStdString();
    }
}

// The period summary (from the summaries) against the plain statement, for
// periods that start and end anywhere, on edges of hours too.
inline void expectSummaryMatchesPlainStatement(DbConnection& conn, std::mt19937& rng, double start, double days)
{
    ASSERT_TRUE(hourlySummariesReady(conn));
    // The range reaches half a day past both ends, so some periods start before the first reading
    // or end after the last.
    std::uniform_real_distribution<double> when(start - 0.5, start + days + 0.5);
    for (int round = 0; round < 12; ++round) {
        double a = when(rng), b = when(rng);
        if (a > b)
            std::swap(a, b);
        // Round 0 covers everything with a day to spare on both sides, round 1 puts both ends on
        // hour edges, and the other ten rounds are random.
        if (round == 0) {
            a = start - 1;
            b = start + days + 1; // everything
        } else if (round == 1) {
            a = std::floor(a * 24) / 24; // on the edges of hours
            b = std::floor(b * 24) / 24;
        }
        for (const QString unit : {QStringLiteral("C"), QStringLiteral("F")}) {
            const SummaryResult fast = MinMAxAVg(conn, a, b, unit);
            ASSERT_TRUE(fast.ok) << fast.status.toStdString();
            // The plain statement's columns are sensor, average, minimum and maximum, in the order
            // of the tuple below.
            QSqlQuery* plain = conn.run(Statement::MinMaxAvg, {{QStringLiteral("mindate"), a},
                                                               {QStringLiteral("maxdate"), b},
                                                               {QStringLiteral("unit"), unit}});
            ASSERT_TRUE(plain) << conn.lastError().toStdString();
            std::map<QString, std::tuple<double, double, double>> expected;
            while (plain->next())
                expected[plain->value(0).toString()] = {plain->value(1).toDouble(), plain->value(2).toDouble(),
                                                        plain->value(3).toDouble()};
            // Releases the result before the next statement runs on this connection.
            plain->finish();
            ASSERT_EQ(fast.rows.size(), expected.size()) << "period " << a << " - " << b;
            for (const SensorSummary& s : fast.rows) {
                ASSERT_TRUE(expected.count(s.sensor)) << s.sensor.toStdString();
                const auto [avg, min, max] = expected[s.sensor];
                EXPECT_NEAR(s.average, avg, 1e-9) << s.sensor.toStdString();
                EXPECT_EQ(s.minimum, min) << s.sensor.toStdString();
                EXPECT_EQ(s.maximum, max) << s.sensor.toStdString();
                QSqlQuery count(conn.database());
                const DatabaseBackend bk = conn.backend();
                // The bounds are strict, so a reading exactly on a or b must not be counted. Round
                // 1 exercises this, since some readings sit on hour edges.
                count.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=? AND unit=? AND %3>? AND %3<?")
                                  .arg(rawTable(bk), idColumn(bk), timeColumn(bk)));
                count.addBindValue(s.sensor);
                count.addBindValue(unit);
                count.addBindValue(a);
                count.addBindValue(b);
                ASSERT_TRUE(count.exec() && count.next());
                EXPECT_EQ(s.readings, count.value(0).toLongLong()) << s.sensor.toStdString();
            }
        }
    }
}

// The chart of a period: at most about `maxPoints` points per sensor, the
// lowest and highest reading of each sensor and unit among them, and the
// readings they stand for adding up to all of the period's.
inline void expectDecimationKeepsExtremes(DbConnection& conn, double a, double b, int maxPoints)
{
    // Unlike the count above, these bounds include readings exactly at a or b.
    const DecimatedChart chart = decimatedChart(conn, a, b, maxPoints);
    ASSERT_TRUE(chart.ok) << chart.status.toStdString();
    std::map<std::pair<QString, QString>, std::pair<double, double>> extremes;
    qint64 readings = 0;
    for (const RawReading& r : rawReadings(conn)) {
        if (r.time < a || r.time > b)
            continue;
        ++readings;
        auto [it, fresh] = extremes.try_emplace({r.sensor, r.unit}, r.temperature, r.temperature);
        it->second.first = std::min(it->second.first, r.temperature);
        it->second.second = std::max(it->second.second, r.temperature);
    }
    EXPECT_EQ(chart.readings, readings);
    // The caller must pick a span long enough for the chart to be thinned.
    EXPECT_TRUE(chart.decimated);
    std::map<std::pair<QString, QString>, int> perSeries; // a sensor's readings in each unit
    std::map<std::pair<QString, QString>, std::pair<double, double>> drawn;
    // Lies below any reading time, so the first point always passes the order check.
    double lastTime = -1e300;
    for (const ChartPoint& p : chart.points) {
        ++perSeries[{p.sensor, p.unit}];
        EXPECT_GE(p.dateTime, lastTime) << "points come in time order";
        lastTime = p.dateTime;
        EXPECT_GE(p.dateTime, a);
        EXPECT_LE(p.dateTime, b);
        EXPECT_GE(p.readings, 1);
        auto [it, fresh] = drawn.try_emplace({p.sensor, p.unit}, p.temperature, p.temperature);
        it->second.first = std::min(it->second.first, p.temperature);
        it->second.second = std::max(it->second.second, p.temperature);
    }
    for (const auto& [series, n] : perSeries)
        EXPECT_LE(n, maxPoints) << series.first.toStdString() << " " << series.second.toStdString();
    // Comparing the maps exactly also fails when a series has no drawn point at all.
    EXPECT_EQ(drawn, extremes) << "every sensor's lowest and highest reading is drawn";
}

// A short period: every reading is a point of its own.
inline void expectShortSpanShowsEveryReading(DbConnection& conn, double a, double b)
{
    const DecimatedChart chart = decimatedChart(conn, a, b);
    ASSERT_TRUE(chart.ok) << chart.status.toStdString();
    EXPECT_FALSE(chart.decimated);
    // Multisets keep identical readings (same sensor, time, value and unit) as separate entries.
    std::multiset<std::tuple<QString, double, double, QString>> expected, actual;
    for (const RawReading& r : rawReadings(conn))
        if (r.time >= a && r.time <= b)
            expected.insert({r.sensor, r.time, r.temperature, r.unit});
    for (const ChartPoint& p : chart.points) {
        actual.insert({p.sensor, p.dateTime, p.temperature, p.unit});
        EXPECT_EQ(p.readings, 1);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(chart.readings, qint64(expected.size()));
}

// Runs the crash writer on `target` (a SQLite file or the MariaDB folder)
// until it has printed a line satisfying `enough`, then kills it with SIGKILL.
template <class Enough>
inline void killWriterWhen(const QString& target, const QString& mode, Enough enough)
{
    QProcess writer;
    // The writer's stderr goes to the test's stderr, while stdout stays readable here line by
    // line.
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(HA_CRASH_WRITER), {target, mode});
    ASSERT_TRUE(writer.waitForStarted(10000)) << writer.errorString().toStdString();
    QByteArray last;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // This stops after 60 s or when the writer exits. Each wait lasts at most 1 s, so the clock is
    // checked regularly.
    while (!done && clock.elapsed() < 60000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(1000);
        while (writer.canReadLine()) {
            last = writer.readLine().trimmed();
            // Each trimmed line is passed on: for the "between" mode that line is "between", for
            // the loop mode a running count.
            if (enough(last)) {
                done = true;
                break;
            }
        }
    }
    ASSERT_TRUE(done) << "the writer stopped early after \"" << last.toStdString() << "\"";
    // SIGKILL gives the writer no chance to commit or roll back, so exitStatus must report a
    // crash.
    ASSERT_EQ(::kill(pid_t(writer.processId()), SIGKILL), 0);
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
}

// After a writer was killed: a new connection finds the summaries ready and
// in step with the readings, so nothing needs rebuilding.
inline void expectConsistentAfterRestart(const ConnectionSettings& settings, const char* when)
{
    DbConnection conn(settings);
    ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
    HourlyTotals raw, summaries;
    // Checks the overall totals first, before the per-hour comparison at the end.
    ASSERT_TRUE(rawTotals(conn, &raw) && summaryTotals(conn, &summaries));
    EXPECT_TRUE(totalsAgree(raw, summaries)) << when << ": " << raw.readings << " readings, " << summaries.readings
                                             << " summarised";
    EXPECT_TRUE(hourlySummariesReady(conn)) << when;
    HourlyRebuild rebuild;
    // start() must return false when the summaries already agree, since a rebuild here would hide
    // a crash inconsistency.
    EXPECT_FALSE(rebuild.start(conn)) << when << ": no rebuild needed";
    expectSummariesMatchReadings(conn, when);
}

} // namespace ha::testing
