// MySQL statements on a real MariaDB server (the "mariadb" fixture): the
// connection, the create script, and every statement on real rows. The server
// runs with ONLY_FULL_GROUP_BY, as MySQL 8 does by default.
#include "storage_test_support.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace ha {
namespace {

using testing::fixtureMariaDb;

class MySqlStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << "the MariaDB test server is not running (" << server.dir.toStdString()
                                      << "); run the tests through ctest or scripts/test.sh";
        conn = std::make_unique<DbConnection>(server.settings(), trace);
        ASSERT_EQ(conn->SessionConnect(), kConnected) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->execText(QStringLiteral("DROP DATABASE IF EXISTS cvhomeautomation")));
    }

    void createTable()
    {
        const CreateTableResult r = createDatabaseAndTable(*conn, testing::sqlFolder());
        ASSERT_TRUE(r.ok) << r.status.toStdString();
    }

    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(conn->database());
        if (!q.exec(sql) || !q.next())
            return QVariant(q.lastError().text());
        return q.value(0);
    }

    void add(const char* id, const char* unit, double t, double when)
    {
        const InsertResult r = InsertRecord(*conn, QString::fromLatin1(id), QString::fromLatin1(unit), t, when);
        ASSERT_TRUE(r.ok) << r.status.toStdString();
    }

    QTemporaryDir dir;
    std::shared_ptr<SqlTrace> trace = std::make_shared<SqlTrace>(dir.filePath(QStringLiteral("log.txt")));
    testing::MariaDb server = fixtureMariaDb();
    std::unique_ptr<DbConnection> conn;
};

TEST_F(MySqlStorage, ConnectsWithAPasswordFullOfSeparators)
{
    EXPECT_TRUE(server.password().contains(u';') && server.password().contains(u'}'));
    EXPECT_TRUE(conn->serverVersion().contains(QStringLiteral("MariaDB"))) << conn->serverVersion().toStdString();
    EXPECT_FALSE(scalar(QStringLiteral("SELECT @@SESSION.sql_mode")).toString().contains(QStringLiteral("ONLY_FULL")));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT @@GLOBAL.sql_mode")).toString().contains(QStringLiteral("ONLY_FULL_GROUP_BY")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATABASE()")).toString(), QStringLiteral("mysql"));
}

TEST_F(MySqlStorage, WrongPasswordIsNotConnectedAndNeverTraced)
{
    ConnectionSettings s = server.settings();
    s.password = QStringLiteral("wrong;Password=x}");
    DbConnection bad(s, trace);
    EXPECT_EQ(bad.SessionConnect(), kNotConnected);
    EXPECT_TRUE(bad.lastError().contains(QStringLiteral("Access denied"))) << bad.lastError().toStdString();
    QFile log(trace->file());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Access denied"));
    EXPECT_FALSE(text.contains("wrong;")) << text.toStdString();
    EXPECT_FALSE(text.contains(server.password().toUtf8())) << text.toStdString();
}

TEST_F(MySqlStorage, ClosedPortFailsAtOnce)
{
    ConnectionSettings s = server.settings();
    s.port = testing::closedPort();
    DbConnection bad(s, trace);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(bad.SessionConnect(), kNotConnected);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(bad.lastError().isEmpty());
}

TEST_F(MySqlStorage, CreateScriptWorksWhereTheNamedCollationIsMissing)
{
    const CreateTableResult r = createDatabaseAndTable(*conn, testing::sqlFolder());
    // The program's own CREATE DATABASE names utf8mb4_0900_ai_ci, which MariaDB
    // 10.11 lacks; that is shown, and the script makes the database anyway.
    EXPECT_TRUE(r.databaseError.contains(QStringLiteral("utf8mb4_0900_ai_ci"))) << r.databaseError.toStdString();
    ASSERT_TRUE(r.ok) << r.status.toStdString();
    EXPECT_EQ(r.status, QStringLiteral("Database and table are ready to use!"));

    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                      "TABLE_SCHEMA='cvhomeautomation' AND TABLE_NAME='temp_sensors' ORDER BY ORDINAL_POSITION")));
    QStringList columns;
    while (q.next())
        columns << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    EXPECT_EQ(columns, QStringList({QStringLiteral("id_sensors varchar"), QStringLiteral("date_time double"),
                                    QStringLiteral("temperature double"), QStringLiteral("unit varchar")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA="
                                    "'cvhomeautomation' AND TABLE_NAME='temp_sensors' AND COLUMN_NAME='date_time'"))
                  .toInt(),
              1);
    // A second run on the existing database and table still ends ready.
    const CreateTableResult again = createDatabaseAndTable(*conn, testing::sqlFolder());
    EXPECT_TRUE(again.ok) << again.status.toStdString();
}

TEST_F(MySqlStorage, InsertWithoutTheTableFailsWithTheServersMessage)
{
    const InsertResult r = InsertRecord(*conn, "A", "C", 1.0, 46000.0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.status.contains(QStringLiteral("cvhomeautomation"))) << r.status.toStdString();
}

class MySqlRows : public MySqlStorage {
protected:
    void SetUp() override
    {
        MySqlStorage::SetUp();
        createTable();
        const double minute = 1.0 / 1440;
        add("A", "C", 20.0, base + 0.1 * minute);
        add("A", "C", 21.0, base + 0.5 * minute);
        add("A", "C", 22.5, base + 60 * minute);
        add("A", "C", 20.0, base + 1 + 0.2 * minute);
        add("B", "F", 20.0, base + 0.3 * minute);
        add("B", "F", 70.0, base + 2 * minute);
    }
    int count(const QString& where)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM cvhomeautomation.temp_sensors WHERE ") + where).toInt();
    }
    const double base = 46095.0 + 10.0 / 24;
};

TEST_F(MySqlRows, InsertSaysWhereAndStoresFullPrecision)
{
    add("C", "C", -5.4, 46095.123456789);
    EXPECT_EQ(scalar(QStringLiteral("SELECT date_time FROM cvhomeautomation.temp_sensors WHERE id_sensors='C'")).toDouble(),
              46095.123456789);
    const InsertResult r = InsertRecord(*conn, "C", "C", 1.0, 46000.0);
    EXPECT_TRUE(r.status.startsWith(QStringLiteral("Inserted temperature measurement to: MySQL at ")));
}

TEST_F(MySqlRows, FilterThinsToMinutesThenHours)
{
    const FilterResult minutes = FilterSensorsByDate(*conn, base - 1, base + 5);
    ASSERT_TRUE(minutes.ok) << minutes.status.toStdString();
    EXPECT_EQ(minutes.rows.size(), 5u);
    const FilterResult hours = FilterSensorsByDate(*conn, base - 1, base + 29);
    ASSERT_TRUE(hours.ok) << hours.status.toStdString();
    EXPECT_EQ(hours.rows.size(), 4u);
    EXPECT_EQ(FilterSensorsByDate(*conn, base - 1, base + 100).rows.size(), 4u) << "MySQL has no day thinning";
}

TEST_F(MySqlRows, MinMaxAvgDateRangeAndDeletions)
{
    const SummaryResult c = MinMAxAVg(*conn, base - 1, base + 2, QStringLiteral("C"));
    ASSERT_TRUE(c.ok) << c.status.toStdString();
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(c.rows[0].average, 20.875);
    EXPECT_EQ(c.rows[0].minimum, 20.0);
    EXPECT_EQ(c.rows[0].maximum, 22.5);

    const DateRange range = MinMaxDate(*conn);
    ASSERT_TRUE(range.ok) << range.status.toStdString();
    EXPECT_EQ(range.FMaxDate, base + 1 + 0.2 / 1440);

    add("B", "C", 20.0, base + 3.0 / 1440);
    EXPECT_EQ(DeleteMinMaxValue(*conn, QStringLiteral("B"), 20.0, QStringLiteral("F")), QString());
    EXPECT_EQ(count(QStringLiteral("id_sensors='B'")), 2) << "70 F and the Celsius 20.0 stay";
    EXPECT_EQ(DeleteMinMaxValue(*conn, QStringLiteral("A"), c.rows[0].minimum, QStringLiteral("C")), QString());
    EXPECT_EQ(count(QStringLiteral("id_sensors='A'")), 2) << "both 20.0 readings of A, at any time";
    EXPECT_EQ(DeleteSensor(*conn, QStringLiteral("A")), QString());
    EXPECT_EQ(count(QStringLiteral("1")), 2);
}

TEST_F(MySqlRows, ChartSeriesUnderOnlyFullGroupBy)
{
    const ChartSeries chart = chartSeries(*conn, base - 1, base + 5);
    ASSERT_TRUE(chart.ok) << chart.status.toStdString();
    EXPECT_EQ(chart.sensors, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(chart.points.size(), 5u);
    for (const ChartPoint& p : chart.points) {
        EXPECT_EQ(p.javascriptMs, std::llround((p.dateTime - 25569.0) * 86400) * 1000);
        EXPECT_FALSE(p.unit.isEmpty());
    }
    EXPECT_EQ(chart.points[0].javascriptMs, qint64(1773482406000));
}

// The same chart statement on a session that keeps the server's sql_mode.
TEST_F(MySqlRows, PlainSessionRejectsTheGroupedStatements)
{
    const testing::MariaDb s = server;
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("raw"));
    raw.setHostName(QStringLiteral("127.0.0.1"));
    raw.setPort(s.port());
    raw.setUserName(QStringLiteral("ha_test"));
    raw.setPassword(s.password());
    {
        ASSERT_TRUE(raw.open()) << raw.lastError().text().toStdString();
        for (Statement st : {Statement::ChartMinutes, Statement::FilterMinutes}) {
            QSqlQuery q(raw);
            bool ok = q.prepare(statementText(DatabaseBackend::MySQL, st)); // the server checks at prepare time
            if (ok) {
                q.bindValue(QStringLiteral(":mindate"), base - 1);
                q.bindValue(QStringLiteral(":maxdate"), base + 5);
                ok = q.exec();
            }
            EXPECT_FALSE(ok);
            EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("GROUP BY"))) << q.lastError().text().toStdString();
        }
    }
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

} // namespace
} // namespace ha
