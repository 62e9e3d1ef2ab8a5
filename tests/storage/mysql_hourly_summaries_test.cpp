// The hourly summaries on the real MariaDB server (the "mariadb" fixture):
// inserts, deletions, the rebuild, the period summary against the plain
// statement, the decimated chart, and a writer killed with SIGKILL.
#include "hourly_checks.h"
#include "storage_test_support.h"

#include <QSqlQuery>

namespace ha {
namespace {

using namespace testing;

// The same day number as the SQLite tests use.
constexpr double kStart = 46100.0;

// Every test drops and makes the database again, so tests on the shared server do not see each
// other's rows.
class HourlyMySql : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << "the MariaDB test server is not running (" << server.dir.toStdString()
                                      << "); run the tests through ctest or scripts/test.sh";
        conn = std::make_unique<DbConnection>(server.settings());
        ASSERT_EQ(conn->SessionConnect(), kConnected) << conn->lastError().toStdString();
        // Removes whatever an earlier test left on the server.
        ASSERT_TRUE(conn->execText(QStringLiteral("DROP DATABASE IF EXISTS cvhomeautomation")));
        const CreateTableResult r = createDatabaseAndTable(*conn, sqlFolder());
        ASSERT_TRUE(r.ok) << r.status.toStdString();
    }

    // ASSERT works here because the method returns void; start returning false means the summaries
    // were already in step.
    void rebuild()
    {
        HourlyRebuild r;
        if (r.start(*conn))
            while (r.step(*conn)) {
            }
        EXPECT_TRUE(r.error().isEmpty()) << r.error().toStdString();
        ASSERT_TRUE(hourlySummariesReady(*conn));
    }

    MariaDb server = fixtureMariaDb();
    std::unique_ptr<DbConnection> conn;
    std::mt19937 rng{46100};
};

TEST_F(HourlyMySql, InsertsDeletionsAndRebuildMatchTheReadings)
{
    // Readings from before the summaries, then the rebuild, then more.
    conn->setHourlyTables(false);
    // Recorded with the summary upkeep switched off; nullopt then removes that forced setting.
    record(*conn, randomReadings(rng, 600, kStart, 10));
    conn->setHourlyTables(std::nullopt);
    EXPECT_FALSE(hourlyTablesPresent(*conn));
    rebuild();
    expectSummariesMatchReadings(*conn, "after the rebuild");
    record(*conn, randomReadings(rng, 900, kStart, 10));
    expectSummariesMatchReadings(*conn, "after inserts");

    const SummaryResult all = MinMAxAVg(*conn, kStart - 1, kStart + 11, QStringLiteral("C"));
    ASSERT_GE(all.rows.size(), 2u);
    EXPECT_EQ(DeleteMinMaxValue(*conn, all.rows[0].sensor, all.rows[0].maximum, QStringLiteral("C")), QString());
    EXPECT_EQ(DeleteSensor(*conn, all.rows[1].sensor), QString());
    expectSummariesMatchReadings(*conn, "after deletions");

    // A sensor id in other letter case is the same sensor to this server,
    // in the readings and in the summaries alike.
    const QString lower = all.rows[0].sensor.toLower();
    ASSERT_TRUE(InsertRecord(*conn, lower, QStringLiteral("C"), -30.5, kStart + 3.5).ok);
    const SummaryResult mixed = MinMAxAVg(*conn, kStart - 1, kStart + 11, QStringLiteral("C"));
    // The lower-case id joins the existing row, and rows[1]'s sensor is gone, so there is one row
    // fewer than before.
    ASSERT_EQ(mixed.rows.size(), all.rows.size() - 1);
    // Deleting under the original-case id must also remove the reading stored in lower case.
    EXPECT_EQ(DeleteMinMaxValue(*conn, all.rows[0].sensor, -30.5, QStringLiteral("C")), QString());
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM cvhomeautomation.temp_sensors WHERE temperature=-30.5"))
                && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.finish();
    HourlyTotals raw, summaries;
    // Compares the raw readings' totals with the summaries' totals directly.
    ASSERT_TRUE(rawTotals(*conn, &raw) && summaryTotals(*conn, &summaries));
    EXPECT_TRUE(totalsAgree(raw, summaries));
}

TEST_F(HourlyMySql, PeriodSummaryAndChartEqualThePlainStatements)
{
    rebuild();
    record(*conn, randomReadings(rng, 1200, kStart, 8));
    expectSummaryMatchesPlainStatement(*conn, rng, kStart, 8);
    expectDecimationKeepsExtremes(*conn, kStart + 0.2, kStart + 7.9, 80);
    expectShortSpanShowsEveryReading(*conn, kStart + 1.5, kStart + 1.75);
}

TEST_F(HourlyMySql, KilledWritersLeaveReadingsAndSummariesConsistent)
{
    rebuild();
    record(*conn, randomReadings(rng, 50, kStart, 1));
    // The writer works against the server whose directory is given here, killed at the same two
    // points as in the SQLite test.
    killWriterWhen(server.dir, QStringLiteral("between"), [](const QByteArray& line) { return line == "between"; });
    expectConsistentAfterRestart(server.settings(), "killed between");
    killWriterWhen(server.dir, QStringLiteral("loop"), [](const QByteArray& line) { return line.toInt() >= 200; });
    expectConsistentAfterRestart(server.settings(), "killed while writing");
}

} // namespace
} // namespace ha
