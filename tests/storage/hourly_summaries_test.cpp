// The hourly summaries on the local database: kept with every insert and
// deletion, rebuilt when missing or out of step, used for the period summary
// and the decimated chart with the plain statements' results, and consistent
// after the writer is killed at the worst moment.
#include "hourly_checks.h"
#include "storage_test_support.h"
#include "support/wait_for.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace ha {
namespace {

using namespace testing;

// A day number with fractions of a day added for times; for example kStart + 0.5 falls in hour
// floor(46100.5 × 24) = 46100 × 24 + 12.
constexpr double kStart = 46100.0; // 2026-03-18

// Each test gets its own temporary directory and SQLite file, so no test sees another's readings
// or summaries.
class HourlySqlite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir must stay declared before it: members are initialised in declaration
    // order.
    QString file = dir.filePath(QStringLiteral("cvhomeautomation.s3db"));
    // A fixed seed makes the random readings the same on every run, so a failing case can be
    // repeated.
    std::mt19937 rng{20260318};

    // Made fresh on each call; MeasurementStorage in the worker test takes these through its
    // settings callback as well.
    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        s.backend = DatabaseBackend::Local;
        s.sqliteFile = file;
        s.timeoutSeconds = 5;
        return s;
    }

    // A connection to a database with the table and ready summaries.
    std::unique_ptr<DbConnection> open()
    {
        // EXPECT rather than ASSERT here, because gtest's ASSERT macros can only be used in
        // functions that return void.
        auto conn = std::make_unique<DbConnection>(settings());
        EXPECT_EQ(conn->SessionConnect(), kConnected) << conn->lastError().toStdString();
        EXPECT_TRUE(createDatabaseAndTable(*conn, sqlFolder()).ok);
        // The summaries are made ready before any test records, so later inserts must keep them in
        // step rather than leave them to a rebuild.
        rebuild(*conn);
        return conn;
    }

    // start returns false when nothing needs doing (the in-step case further down), so step is
    // only called after a successful start; either way the summaries must end ready with no error.
    static void rebuild(DbConnection& conn)
    {
        HourlyRebuild r;
        if (r.start(conn))
            while (r.step(conn)) {
            }
        EXPECT_TRUE(r.error().isEmpty()) << r.error().toStdString();
        EXPECT_TRUE(hourlySummariesReady(conn));
    }

    // A failed ASSERT returns only from this helper; the calling test goes on and is still marked
    // failed.
    static void exec(DbConnection& conn, const QString& sql)
    {
        QSqlQuery q(conn.database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
};

// Every back-end has every statement (SQL Server alone needs the separate
// insert of an hour), names every parameter once (ODBC binds by position
// and the MySQL client too), and the hour number is floor(day × 24).
TEST(HourlyStatements, CompleteForEveryBackEndWithEachParameterOnce)
{
    // Captures each named parameter such as :sensor, so duplicate names can be counted.
    const QRegularExpression parameter(QStringLiteral(":([a-z0-9]+)"));
    for (const DatabaseBackend backend : {DatabaseBackend::Local, DatabaseBackend::MySQL, DatabaseBackend::MSSQL}) {
        // Covers every HourlySql value from 0 through RawBuckets on each of the three back-ends.
        for (int i = 0; i <= int(HourlySql::RawBuckets); ++i) {
            const HourlySql statement = HourlySql(i);
            const QString text = hourlyStatement(backend, statement);
            // InsertHour must be empty on every back-end except SQL Server, and every other
            // statement must be present.
            const bool wanted = statement != HourlySql::InsertHour || backend == DatabaseBackend::MSSQL;
            EXPECT_EQ(!text.isEmpty(), wanted) << int(backend) << " " << i;
            // A '{' left in the text means a template name was never replaced.
            EXPECT_FALSE(text.contains(u'{')) << "a name left unreplaced: " << text.toStdString();
            QStringList names;
            for (auto it = parameter.globalMatch(text); it.hasNext();)
                names << it.next().captured(1);
            // A repeated name makes the list longer than its set; for example ":t … :t" gives 2
            // against 1.
            EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << text.toStdString();
        }
    }
    // The hour is floored, not rounded: 46100 × 24 = 1106400, and a time just under 1/24 day later
    // stays in that hour.
    EXPECT_EQ(hourNumber(46100.0), 46100 * 24);
    EXPECT_EQ(hourNumber(46100.0 + 1.0 / 24 - 1e-9), 46100 * 24);
    // -0.01 × 24 = -0.24 floors to -1; truncation would give 0 instead.
    EXPECT_EQ(hourNumber(-0.01), -1);
    // 46100.5 is hour 12 of the day and 46100.75 is hour 18; the test expects the whole hours to
    // run from 13 up to 17.
    const HourSplit split = splitHours(46100.5, 46100.75);
    EXPECT_EQ(split.lohour, 46100 * 24 + 13);
    EXPECT_EQ(split.hihour, 46100 * 24 + 17);
    // From hour 12 for 1.5 hours the end is hour 13.5, so lohour 13 is above hihour 12 and no
    // whole hour lies inside.
    EXPECT_FALSE(splitHours(46100.5, 46100.5 + 1.5 / 24).hasWholeHours());
}

TEST_F(HourlySqlite, InsertsAndDeletionsKeepEveryHourInStep)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 3000, kStart, 4));
    expectSummariesMatchReadings(*conn, "after inserts");

    // The lowest and highest value of one sensor, at any time, and all of another.
    const SummaryResult all = MinMAxAVg(*conn, kStart - 1, kStart + 5, QStringLiteral("C"));
    ASSERT_GE(all.rows.size(), 2u);
    EXPECT_EQ(DeleteMinMaxValue(*conn, all.rows[0].sensor, all.rows[0].minimum, QStringLiteral("C")), QString());
    EXPECT_EQ(DeleteMinMaxValue(*conn, all.rows[0].sensor, all.rows[0].maximum, QStringLiteral("C")), QString());
    expectSummariesMatchReadings(*conn, "after deleting the MIN and MAX values");
    const SummaryResult after = MinMAxAVg(*conn, kStart - 1, kStart + 5, QStringLiteral("C"));
    // Only if the deleted values also left their hours does the minimum rise and the maximum fall.
    EXPECT_GT(after.rows[0].minimum, all.rows[0].minimum);
    EXPECT_LT(after.rows[0].maximum, all.rows[0].maximum);

    EXPECT_EQ(DeleteSensor(*conn, all.rows[1].sensor), QString());
    expectSummariesMatchReadings(*conn, "after deleting a sensor's data");
    // Deletions keep the summaries ready, without leaving them for a rebuild.
    EXPECT_TRUE(hourlySummariesReady(*conn));
}

TEST_F(HourlySqlite, PeriodSummaryEqualsThePlainStatementOnRandomData)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 4000, kStart, 6));
    // Compares periods drawn from rng over the six days with the results of the plain statement.
    expectSummaryMatchesPlainStatement(*conn, rng, kStart, 6);
}

TEST_F(HourlySqlite, RebuildsWhenMissingOrOutOfStep)
{
    // Readings written before the summaries existed (an older version).
    {
        // The inner scope closes this connection before the one that finds the summaries missing
        // is opened.
        DbConnection conn(settings());
        ASSERT_EQ(conn.SessionConnect(), kConnected);
        ASSERT_TRUE(createDatabaseAndTable(conn, sqlFolder()).ok);
        conn.setHourlyTables(false); // as a connection that knows of none
        // With the hourly tables switched off, these readings are stored with no summary rows at
        // all.
        record(conn, randomReadings(rng, 1500, kStart, 30));
        EXPECT_FALSE(hourlySummariesReady(conn));
    }
    DbConnection conn(settings());
    ASSERT_EQ(conn.SessionConnect(), kConnected);
    EXPECT_FALSE(hourlyTablesPresent(conn));
    std::vector<QString> log;
    // Collects the progress lines the rebuild reports.
    HourlyRebuild rebuild([&](const QString& line) { log.push_back(line); });
    ASSERT_TRUE(rebuild.start(conn)) << "missing summaries are rebuilt";
    // While the rebuild runs the summaries count as not ready, so queries fall back to the plain
    // statements.
    EXPECT_FALSE(hourlySummariesReady(conn)) << "not used while being rebuilt";
    int steps = 0;
    // Readings are recorded between steps, so the final check shows that readings arriving
    // mid-rebuild end up counted.
    while (rebuild.step(conn)) {
        ++steps;
        // Readings keep coming meanwhile.
        record(conn, randomReadings(rng, 5, kStart, 31));
    }
    EXPECT_GE(steps, 4) << "a month is rebuilt a week at a time";
    EXPECT_TRUE(hourlySummariesReady(conn));
    expectSummariesMatchReadings(conn, "after the rebuild");
    ASSERT_GE(log.size(), 3u);
    // The count is written with a thousands separator and covers all 1500 readings from before.
    EXPECT_TRUE(log.front().startsWith(QStringLiteral("Hourly summaries: rebuilding from 1,500 readings")))
        << log.front().toStdString();
    EXPECT_TRUE(log.back().startsWith(QStringLiteral("Hourly summaries: ready: "))) << log.back().toStdString();

    // In step now: nothing to do.
    EXPECT_FALSE(HourlyRebuild().start(conn));

    // Another program adds a reading and changes one: out of step.
    exec(conn, QStringLiteral("insert into temp_sensors values('OTHER',%1,20.5,'C')").arg(kStart + 2, 0, 'f', 6));
    HourlyRebuild again;
    ASSERT_TRUE(again.start(conn));
    while (again.step(conn)) {
    }
    expectSummariesMatchReadings(conn, "after another program's insert");
    exec(conn, QStringLiteral("update temp_sensors set temperature=temperature+0.5 where idsensors='OTHER'"));
    HourlyRebuild third;
    // The update leaves the count unchanged, so only a difference in the sums can reveal it.
    ASSERT_TRUE(third.start(conn)) << "a changed value is found by the sums";
    while (third.step(conn)) {
    }
    expectSummariesMatchReadings(conn, "after another program's update");

    // Summaries of another layout are made again.
    exec(conn, QStringLiteral("update temp_sensors_hourly_state set layout_version=0"));
    EXPECT_FALSE(hourlySummariesReady(conn));
    EXPECT_TRUE(HourlyRebuild().start(conn));
}

// The statistics window's connection may be older than the summaries: once
// the recording side has made them, its deletions and inserts keep them too.
TEST_F(HourlySqlite, AConnectionOpenedBeforeTheSummariesKeepsThemInStep)
{
    // Opened and filled before any summary table exists, so this connection starts out seeing
    // none.
    DbConnection early(settings());
    ASSERT_EQ(early.SessionConnect(), kConnected);
    ASSERT_TRUE(createDatabaseAndTable(early, sqlFolder()).ok);
    record(early, randomReadings(rng, 300, kStart, 3));
    EXPECT_FALSE(hourlyTablesPresent(early));

    // The second connection, through open(), makes and fills the summaries behind the first one's
    // back.
    auto worker = open(); // makes and fills the summaries
    const SummaryResult all = MinMAxAVg(early, kStart - 1, kStart + 4, QStringLiteral("C"));
    ASSERT_GE(all.rows.size(), 2u);
    // A reading count above zero shows the summaries were used: the plain statement leaves it at
    // 0, as a later test checks.
    EXPECT_GT(all.rows[0].readings, 0) << "the summaries are used once they are there";
    EXPECT_EQ(DeleteSensor(early, all.rows[0].sensor), QString());
    EXPECT_EQ(DeleteMinMaxValue(early, all.rows[1].sensor, all.rows[1].maximum, QStringLiteral("C")), QString());
    record(early, randomReadings(rng, 50, kStart, 3));
    // Checked through the other connection, which did not make any of these changes.
    expectSummariesMatchReadings(*worker, "after the older connection's changes");
}

TEST_F(HourlySqlite, AnInsertWhoseHourFailsLeavesNeither)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 10, kStart, 1));
    // The summary table goes away behind the connection's back.
    DbConnection other(settings());
    ASSERT_EQ(other.SessionConnect(), kConnected);
    // Dropped through a second connection, so the first one still believes the summary table
    // exists.
    exec(other, QStringLiteral("DROP TABLE temp_sensors_hourly"));
    // The reading and its hour go in together, so the failed hour must also take the reading back
    // out.
    const InsertResult r = InsertRecord(*conn, QStringLiteral("X"), QStringLiteral("C"), 21.5, kStart + 0.5);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.status.contains(QStringLiteral("temp_sensors_hourly"))) << r.status.toStdString();
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM temp_sensors WHERE idsensors='X'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << "the reading was rolled back with its hour";
    // Releases the query's result before the rebuild writes to the same file.
    q.finish();
    // The connection is usable afterwards: the next connect rebuilds.
    rebuild(*conn);
    EXPECT_TRUE(InsertRecord(*conn, QStringLiteral("X"), QStringLiteral("C"), 21.5, kStart + 0.5).ok);
    expectSummariesMatchReadings(*conn, "after the failed insert");
}

TEST_F(HourlySqlite, QueriesWithoutReadySummariesGiveTheSameAnswers)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 2000, kStart, 3));
    // Partial days at both ends (0.3 and 0.7 of a day) make the summary path also read raw
    // readings at the edges.
    const SummaryResult fast = MinMAxAVg(*conn, kStart + 0.3, kStart + 2.7, QStringLiteral("C"));
    const DecimatedChart fastChart = decimatedChart(*conn, kStart, kStart + 3, 100);
    // Marks the summaries not ready, so the same calls now go through the plain statements.
    ASSERT_TRUE(setHourlyState(*conn, false));
    const SummaryResult plain = MinMAxAVg(*conn, kStart + 0.3, kStart + 2.7, QStringLiteral("C"));
    ASSERT_EQ(fast.rows.size(), plain.rows.size());
    EXPECT_EQ(plain.rows[0].readings, 0) << "the plain statement does not count";
    const DecimatedChart slowChart = decimatedChart(*conn, kStart, kStart + 3, 100);
    // The charts may differ in their points, but both must count the same readings and show the
    // same sensors.
    EXPECT_EQ(fastChart.readings, slowChart.readings);
    EXPECT_EQ(fastChart.sensors.size(), slowChart.sensors.size());
    expectDecimationKeepsExtremes(*conn, kStart, kStart + 3, 100);
}

TEST_F(HourlySqlite, DecimationKeepsExtremesAndShortSpansKeepEveryReading)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 6000, kStart, 20));
    // Buckets of several hours from the summaries, of one hour, and shorter
    // ones from the readings; partial hours at both ends.
    expectDecimationKeepsExtremes(*conn, kStart + 0.01, kStart + 19.99, 100);
    expectDecimationKeepsExtremes(*conn, kStart - 1, kStart + 21, 600);
    expectDecimationKeepsExtremes(*conn, kStart + 2.3, kStart + 4.1, 60);
    // Half a day, and 0.01 day (14.4 minutes): both short enough for every reading to be shown.
    expectShortSpanShowsEveryReading(*conn, kStart + 5.25, kStart + 5.75);
    expectShortSpanShowsEveryReading(*conn, kStart + 5, kStart + 5.01);
    // Twenty days past the last reading: an empty span is a success with no points, not an error.
    const DecimatedChart none = decimatedChart(*conn, kStart + 40, kStart + 41);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.points.empty());
    EXPECT_EQ(none.readings, 0);
}

TEST_F(HourlySqlite, ThirtyDaysOfReadingsBecomeAtMostTwoThousandPointsPerSensor)
{
    auto conn = open();
    // Three sensors, a reading every six minutes for 30 days, written in one go.
    ASSERT_TRUE(conn->begin());
    for (int i = 0; i < 30 * 240; ++i)
        for (int s = 0; s < 3; ++s) {
            // The 1e-6 day offset (under a tenth of a second) keeps the three sensors from sharing
            // a timestamp.
            const double t = kStart + i / 240.0 + s * 1e-6;
            // A sine wave with a phase per sensor, rounded to two decimals.
            const double value = std::round((20 + 5 * std::sin(i / 50.0 + s)) * 100) / 100;
            // The reading and its hour are written here by hand, each pair inside the same
            // transaction.
            ASSERT_TRUE(conn->run(Statement::Insert, {{QStringLiteral("idsensors"), QStringLiteral("S%1").arg(s)},
                                                      {QStringLiteral("datetimes"), t},
                                                      {QStringLiteral("temperature"), value},
                                                      {QStringLiteral("unit"), QStringLiteral("C")}}));
            ASSERT_TRUE(addToHour(*conn, QStringLiteral("S%1").arg(s), QStringLiteral("C"), value, t));
        }
    ASSERT_TRUE(conn->commit());
    const DecimatedChart chart = decimatedChart(*conn, kStart, kStart + 30);
    ASSERT_TRUE(chart.ok);
    EXPECT_TRUE(chart.decimated);
    // 3 sensors × 30 days × 240 readings a day = 21,600.
    EXPECT_EQ(chart.readings, 3 * 30 * 240);
    // At most kChartPointsPerSeries per sensor, yet at least 1000 per sensor, so the decimation
    // does not thin the chart more than needed.
    EXPECT_LE(qint64(chart.points.size()), 3 * kChartPointsPerSeries);
    EXPECT_GE(qint64(chart.points.size()), 3 * 1000) << "not thinner than needed";
    expectSummariesMatchReadings(*conn, "after 30 days");
    expectDecimationKeepsExtremes(*conn, kStart, kStart + 30, kChartPointsPerSeries);
    // Two days in buckets of minutes, from the readings; a short span whole.
    expectDecimationKeepsExtremes(*conn, kStart + 3.1, kStart + 5.1, 200);
    expectShortSpanShowsEveryReading(*conn, kStart + 7, kStart + 7.05);
}

// Recording through the program's worker: the summaries come with the first
// connect, readings go into them, and a rebuild reports its progress.
TEST_F(HourlySqlite, TheRecordingWorkerKeepsThemAndReportsTheRebuild)
{
    {
        // These readings have no summaries, so the worker's first connect has to rebuild them.
        DbConnection conn(settings());
        ASSERT_EQ(conn.SessionConnect(), kConnected);
        ASSERT_TRUE(createDatabaseAndTable(conn, sqlFolder()).ok);
        conn.setHourlyTables(false);
        record(conn, randomReadings(rng, 200, kStart, 2));
    }
    // No hosts file path is given; the settings callback reads the fixture's file on each call.
    MeasurementStorage storage(StoragePaths{file, dir.filePath(QStringLiteral("log.txt")), {}, sqlFolder()},
                               [this] { return settings(); });
    QStringList messages;
    QObject::connect(&storage, &MeasurementStorage::maintenance, [&](const QString& m) { messages << m; });
    int recorded = 0;
    QObject::connect(&storage, &MeasurementStorage::recorded, [&] { ++recorded; });
    storage.btnTestClick();
    ASSERT_TRUE(waitFor([&] { return storage.isConnected(); }, 10000));
    // Fifty readings 0.01 day (14.4 minutes) apart, starting one day after kStart.
    for (int i = 0; i < 50; ++i)
        storage.InsertRecord(QStringLiteral("W"), QStringLiteral("C"), 20 + i / 10.0,
                             fromDayNumber(kStart + 1 + i / 100.0));
    // Both must happen: every reading recorded and the last maintenance message saying ready.
    ASSERT_TRUE(waitFor([&] { return recorded == 50 && !messages.isEmpty() && messages.last().contains("ready"); },
                        20000))
        << recorded << " " << messages.join(u'|').toStdString();
    // Closed before the log file is opened and read.
    storage.close();
    QFile log(dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Hourly summaries: ready")) << "the progress is in the log";
    expectConsistentAfterRestart(settings(), "after the worker");
}

TEST_F(HourlySqlite, KilledBetweenAReadingAndItsHourLeavesBothConsistent)
{
    auto conn = open();
    record(*conn, randomReadings(rng, 100, kStart, 1));
    // The connection is closed before the writer process takes over the file.
    conn.reset();
    // The writer is killed once it prints "between", after a reading and before its hour.
    killWriterWhen(file, QStringLiteral("between"), [](const QByteArray& line) { return line == "between"; });
    expectConsistentAfterRestart(settings(), "killed between");
    DbConnection check(settings());
    ASSERT_EQ(check.SessionConnect(), kConnected);
    QSqlQuery q(check.database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM temp_sensors WHERE idsensors='CRASH'")) && q.next());
    // The reading written before the kill must not survive without its hour.
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.finish();

    // Killed once it reports a count of 300 or more, somewhere in its write loop.
    killWriterWhen(file, QStringLiteral("loop"), [](const QByteArray& line) { return line.toInt() >= 300; });
    expectConsistentAfterRestart(settings(), "killed while writing");
}

} // namespace
} // namespace ha
