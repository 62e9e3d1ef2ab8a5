// The local database on a temporary file: connecting, the table script, and
// every statement of the table on real rows.
#include "storage_test_support.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <thread>

namespace ha {
namespace {

using testing::sqlFolder;

class SqliteStorage : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("cvhomeautomation.s3db"));
    std::shared_ptr<SqlTrace> trace = std::make_shared<SqlTrace>(dir.filePath(QStringLiteral("log.txt")));

    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        s.backend = DatabaseBackend::Local;
        s.sqliteFile = file;
        s.timeoutSeconds = 2;
        return s;
    }

    // A connected database with the table.
    std::unique_ptr<DbConnection> open()
    {
        auto conn = std::make_unique<DbConnection>(settings(), trace);
        EXPECT_EQ(conn->SessionConnect(), kConnected) << conn->lastError().toStdString();
        const CreateTableResult created = createDatabaseAndTable(*conn, sqlFolder());
        EXPECT_TRUE(created.ok) << created.status.toStdString();
        return conn;
    }

    static QVariant scalar(DbConnection& conn, const QString& sql)
    {
        QSqlQuery q(conn.database());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
};

TEST_F(SqliteStorage, ConnectCreatesTheFileInWalMode)
{
    DbConnection conn(settings(), trace);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
    EXPECT_TRUE(conn.isConnected());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(conn.lastError().isEmpty());
    EXPECT_TRUE(conn.serverVersion().isEmpty());
    EXPECT_EQ(scalar(conn, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(conn, QStringLiteral("PRAGMA busy_timeout")).toInt(), 2000);
    // Connecting again disconnects first and keeps working.
    EXPECT_EQ(conn.SessionConnect(), kConnected);
}

TEST_F(SqliteStorage, DamagedFileIsNotConnectedAndSaysWhy)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    DbConnection conn(settings(), trace);
    EXPECT_EQ(conn.SessionConnect(), kNotConnected);
    EXPECT_FALSE(conn.isConnected());
    EXPECT_TRUE(conn.lastError().contains(QStringLiteral("not a database"))) << conn.lastError().toStdString();
    // The trace went to the file with the reason.
    QFile log(trace->file());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("not a database"));
    // Nothing runs on it.
    EXPECT_EQ(InsertRecord(conn, "A", "C", 1.0, 45000.0).status, kNotConnectedText);
}

TEST_F(SqliteStorage, MissingFolderIsNotConnected)
{
    ConnectionSettings s = settings();
    s.sqliteFile = dir.filePath(QStringLiteral("no/such/folder/x.s3db"));
    DbConnection conn(s, trace);
    EXPECT_EQ(conn.SessionConnect(), kNotConnected);
    EXPECT_FALSE(conn.lastError().isEmpty());
}

TEST_F(SqliteStorage, TableScriptMakesTheTableAndTheTimeIndex)
{
    auto conn = open();
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='tempindex'")).toString(),
              QStringLiteral("CREATE INDEX [tempindex] ON [temp_sensors]([datetimes] ASC)"));
    // Again on an existing table: still ready.
    const CreateTableResult again = createDatabaseAndTable(*conn, sqlFolder());
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.status, QStringLiteral("Database and table are ready to use!"));
    EXPECT_TRUE(again.databaseError.isEmpty());
}

TEST_F(SqliteStorage, MissingScriptIsAClearError)
{
    DbConnection conn(settings(), trace);
    ASSERT_EQ(conn.SessionConnect(), kConnected);
    const CreateTableResult created = createDatabaseAndTable(conn, dir.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(created.ok);
    EXPECT_TRUE(created.status.contains(QStringLiteral("sqlite_statement.sql"))) << created.status.toStdString();
}

TEST_F(SqliteStorage, InsertStoresNumbersAndSaysWhere)
{
    auto conn = open();
    const InsertResult r = InsertRecord(*conn, QStringLiteral("7C000005124AFF28"), QStringLiteral("C"), -5.4, 46095.5);
    ASSERT_TRUE(r.ok) << r.status.toStdString();
    EXPECT_TRUE(r.status.startsWith(QStringLiteral("Inserted temperature measurement to: Local database at ")));
    EXPECT_EQ(r.status.size(), QStringLiteral("Inserted temperature measurement to: Local database at 12:00:00").size());
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT idsensors, typeof(datetimes), datetimes, typeof(temperature), temperature, "
                                      "unit FROM temp_sensors")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("7C000005124AFF28"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("real"));
    EXPECT_EQ(q.value(2).toDouble(), 46095.5);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("real"));
    EXPECT_EQ(q.value(4).toDouble(), -5.4);
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("C"));
}

// Rows at known minutes: sensor A twice in one minute, once an hour later and
// once a day later; sensor B in Fahrenheit at the same time as A's first.
class SqliteRows : public SqliteStorage {
protected:
    void SetUp() override
    {
        conn = open();
        const double minute = 1.0 / 1440;
        // The statements turn day numbers into UTC times; base is 10:00 UTC.
        base = 46095.0 + 10.0 / 24;
        add("A", "C", 20.0, base + 0.1 * minute);
        add("A", "C", 21.0, base + 0.5 * minute);
        add("A", "C", 22.5, base + 60 * minute);
        add("A", "C", 20.0, base + 1 + 0.2 * minute);
        add("B", "F", 20.0, base + 0.3 * minute);
        add("B", "F", 70.0, base + 2 * minute);
    }
    void add(const char* id, const char* unit, double t, double when)
    {
        const InsertResult r = InsertRecord(*conn, QString::fromLatin1(id), QString::fromLatin1(unit), t, when);
        ASSERT_TRUE(r.ok) << r.status.toStdString();
    }
    int count(const QString& where = QStringLiteral("1"))
    {
        return scalar(*conn, QStringLiteral("SELECT COUNT(*) FROM temp_sensors WHERE ") + where).toInt();
    }

    std::unique_ptr<DbConnection> conn;
    double base = 0;
};

TEST_F(SqliteRows, FilterThinsToMinutesHoursAndDays)
{
    // Up to 29 days: one row per sensor and minute (A's first minute has two).
    FilterResult minutes = FilterSensorsByDate(*conn, base - 1, base + 5);
    ASSERT_TRUE(minutes.ok) << minutes.status.toStdString();
    EXPECT_EQ(minutes.rows.size(), 5u);
    EXPECT_EQ(minutes.status, QStringLiteral("5"));
    for (size_t i = 1; i < minutes.rows.size(); ++i)
        EXPECT_LE(minutes.rows[i - 1].dateTime, minutes.rows[i].dateTime) << "ordered by time";
    // 30 days: one per sensor and hour (A at 10:00 and 11:00 and the next day, B at 10:00).
    EXPECT_EQ(FilterSensorsByDate(*conn, base - 1, base + 29).rows.size(), 4u);
    // 90 days: one per sensor and day.
    const FilterResult days = FilterSensorsByDate(*conn, base - 1, base + 89);
    ASSERT_TRUE(days.ok);
    EXPECT_EQ(days.rows.size(), 3u);
    // Bounds are inclusive.
    EXPECT_EQ(FilterSensorsByDate(*conn, base + 60.0 / 1440, base + 60.0 / 1440).rows.size(), 1u);
    const MeasurementRow& b = minutes.rows[1];
    EXPECT_EQ(b.sensor, QStringLiteral("B"));
    EXPECT_EQ(b.unit, QStringLiteral("F"));
    EXPECT_EQ(b.temperature, 20.0);
}

TEST_F(SqliteRows, MinMaxAvgCountsOneUnitInsideTheBounds)
{
    SummaryResult c = MinMAxAVg(*conn, base - 1, base + 2, QStringLiteral("C"));
    ASSERT_TRUE(c.ok) << c.status.toStdString();
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].sensor, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(c.rows[0].average, (20.0 + 21.0 + 22.5 + 20.0) / 4);
    EXPECT_EQ(c.rows[0].minimum, 20.0);
    EXPECT_EQ(c.rows[0].maximum, 22.5);
    // Exclusive bounds: the first row sits exactly on the lower bound.
    c = MinMAxAVg(*conn, base + 0.1 / 1440, base + 2, QStringLiteral("C"));
    EXPECT_EQ(c.rows[0].minimum, 20.0) << "the next day's 20.0 still counts";
    EXPECT_DOUBLE_EQ(c.rows[0].average, (21.0 + 22.5 + 20.0) / 3);
    const SummaryResult f = MinMAxAVg(*conn, base - 1, base + 2, QStringLiteral("F"));
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0].sensor, QStringLiteral("B"));
    EXPECT_EQ(f.rows[0].maximum, 70.0);
}

TEST_F(SqliteRows, DateRangeAndAnEmptyTable)
{
    DateRange r = MinMaxDate(*conn);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.FMinDate, base + 0.1 / 1440);
    EXPECT_EQ(r.FMaxDate, base + 1 + 0.2 / 1440);
    ASSERT_TRUE(conn->execText(QStringLiteral("DELETE FROM temp_sensors")));
    r = MinMaxDate(*conn);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.FMinDate.has_value()) << "NULL keeps the caller's old value";
    EXPECT_FALSE(r.FMaxDate.has_value());
}

TEST_F(SqliteRows, DeletingAValueKeepsTheOtherUnitsRows)
{
    // Sensor B also has a Celsius row of 20.0 (stored before a unit change).
    add("B", "C", 20.0, base + 3.0 / 1440);
    EXPECT_EQ(DeleteMinMaxValue(*conn, QStringLiteral("B"), 20.0, QStringLiteral("F")), QString());
    EXPECT_EQ(count(QStringLiteral("idsensors='B' AND unit='F'")), 1) << "70 F stays";
    EXPECT_EQ(count(QStringLiteral("idsensors='B' AND unit='C'")), 1) << "the Celsius 20.0 is another measurement";
    // Every occurrence of that value for that sensor and unit goes, at any time.
    EXPECT_EQ(DeleteMinMaxValue(*conn, QStringLiteral("A"), 20.0, QStringLiteral("C")), QString());
    EXPECT_EQ(count(QStringLiteral("idsensors='A'")), 2);
    EXPECT_EQ(DeleteSensor(*conn, QStringLiteral("A")), QString());
    EXPECT_EQ(count(QStringLiteral("idsensors='A'")), 0);
    EXPECT_EQ(count(), 2);
}

TEST_F(SqliteRows, ChartSeriesCarryMillisecondsAndUnits)
{
    ChartSeries chart = chartSeries(*conn, base - 1, base + 5);
    ASSERT_TRUE(chart.ok) << chart.status.toStdString();
    EXPECT_EQ(chart.sensors, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(chart.points.size(), 5u);
    const ChartPoint& first = chart.points[0];
    EXPECT_EQ(first.sensor, QStringLiteral("A"));
    EXPECT_EQ(first.unit, QStringLiteral("C"));
    EXPECT_EQ(first.javascriptMs, qint64(1773482406000)); // 10:00:06 UTC
    for (const ChartPoint& p : chart.points)
        EXPECT_EQ(p.javascriptMs, std::llround((p.dateTime - 25569.0) * 86400) * 1000);
    // 31 to 89 days: by hour, without a minute column; the unit and time are still found by name.
    chart = chartSeries(*conn, base - 1, base + 40);
    ASSERT_TRUE(chart.ok);
    EXPECT_EQ(chart.points.size(), 4u);
    EXPECT_EQ(chart.points.back().unit, QStringLiteral("C"));
    EXPECT_EQ(chart.points.back().dateTime, base + 1 + 0.2 / 1440);
    // A period without rows.
    chart = chartSeries(*conn, base + 10, base + 11);
    EXPECT_TRUE(chart.ok);
    EXPECT_TRUE(chart.points.empty());
    EXPECT_EQ(chart.status, QStringLiteral("0"));
}

TEST_F(SqliteRows, QueriesWhileDisconnectedReturnAtOnce)
{
    conn->disconnect();
    EXPECT_FALSE(FilterSensorsByDate(*conn, 0, 1e6).ok);
    EXPECT_FALSE(MinMAxAVg(*conn, 0, 1e6, QStringLiteral("C")).ok);
    EXPECT_FALSE(chartSeries(*conn, 0, 1e6).ok);
    EXPECT_EQ(DeleteSensor(*conn, QStringLiteral("A")), QString());
    EXPECT_EQ(InsertRecord(*conn, "A", "C", 1, 1).status, QStringLiteral("NOT connected to database"));
}

// The web chart's own connection reading while the recorder writes: with WAL a
// reader never makes an insert fail, and a writer that holds the lock briefly
// is waited for instead of losing the reading.
TEST_F(SqliteRows, AnotherConnectionNeverMakesAnInsertFail)
{
    DbConnection chart(settings(), trace);
    ASSERT_EQ(chart.SessionConnect(), kConnected);
    QSqlQuery reading(chart.database());
    ASSERT_TRUE(reading.exec(QStringLiteral("SELECT * FROM temp_sensors")));
    ASSERT_TRUE(reading.next()); // a read transaction stays open
    QElapsedTimer t;
    t.start();
    add("C", "C", 1.0, base);
    EXPECT_LT(t.elapsed(), 1000) << "the reader did not make the writer wait";
    reading.finish();

    std::atomic<bool> locked{false};
    std::thread writer([&] {
        DbConnection other(settings(), trace);
        ASSERT_EQ(other.SessionConnect(), kConnected);
        ASSERT_TRUE(other.execText(QStringLiteral("BEGIN IMMEDIATE")));
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(other.execText(QStringLiteral("COMMIT")));
    });
    while (!locked)
        std::this_thread::yield();
    add("C", "C", 2.0, base);
    writer.join();
    EXPECT_EQ(count(QStringLiteral("idsensors='C'")), 2);
}

} // namespace
} // namespace ha
