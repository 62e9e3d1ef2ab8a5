// The SQL Server back-end's ODBC path through the real unixODBC driver
// manager: FreeTDS against closed and listening ports (not connected, and what
// a hostile login could do to the connection string), and the SQLite ODBC
// driver for the plumbing and the bound parameters.
#include "hourly_checks.h"
#include "storage_test_support.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace ha {
namespace {

ConnectionSettings freeTds(int port, const QString& user, const QString& password)
{
    ConnectionSettings s;
    s.backend = DatabaseBackend::MSSQL;
    s.odbcDriver = QStringLiteral("FreeTDS");
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.tcp = true;
    s.user = user;
    s.password = password;
    s.timeoutSeconds = 2;
    return s;
}

TEST(OdbcFreeTds, ClosedPortIsNotConnected)
{
    QTemporaryDir dir;
    auto trace = std::make_shared<SqlTrace>(dir.filePath(QStringLiteral("log.txt")));
    DbConnection conn(freeTds(testing::closedPort(), QStringLiteral("sa"), QStringLiteral("Secret;1")), trace);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(conn.SessionConnect(), kNotConnected);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(conn.isConnected());
    EXPECT_TRUE(conn.lastError().contains(QStringLiteral("connect"), Qt::CaseInsensitive))
        << conn.lastError().toStdString();
    EXPECT_EQ(InsertRecord(conn, "A", "C", 1, 1).status, kNotConnectedText);
    QFile log(trace->file());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "the trace is written after a failed connect";
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Driver={FreeTDS};Server=127.0.0.1,")) << text.toStdString();
    EXPECT_TRUE(text.contains("PWD=***;"));
    EXPECT_FALSE(text.contains("Secret"));
}

// FreeTDS honours a "Port" attribute: a login that smuggles one in would send
// the connection (and the password) to another port.
TEST(OdbcFreeTds, HostileLoginCannotRedirectTheConnection)
{
    testing::Listener elsewhere;
    const QString smuggled = QStringLiteral(";Port=%1").arg(elsewhere.port());
    const int closed = testing::closedPort();
    for (const auto& [user, password] : {std::pair{QStringLiteral("sa") + smuggled, QStringLiteral("x")},
                                         std::pair{QStringLiteral("sa"), QStringLiteral("{x") + smuggled},
                                         std::pair{QStringLiteral("sa"), QStringLiteral("x") + smuggled + '='}}) {
        DbConnection conn(freeTds(closed, user, password));
        EXPECT_EQ(conn.SessionConnect(), kNotConnected);
    }
    EXPECT_EQ(elsewhere.accepted(), 0);
    // FreeTDS ends a braced value at the first "}" whatever follows, so a "}"
    // cannot be passed to it safely: refused before anything is sent.
    DbConnection brace(freeTds(closed, QStringLiteral("sa"), QStringLiteral("x}") + smuggled));
    EXPECT_EQ(brace.SessionConnect(), kNotConnected);
    EXPECT_TRUE(brace.lastError().contains(QStringLiteral("password contains"))) << brace.lastError().toStdString();
    EXPECT_EQ(elsewhere.accepted(), 0);

    // The same values pasted in unquoted do reach the other port.
    const ConnectionSettings s = freeTds(closed, QStringLiteral("sa"), QStringLiteral("x") + smuggled);
    QSqlDatabase naive = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("naive"));
    naive.setDatabaseName(QStringLiteral("Driver={FreeTDS};Server=127.0.0.1,%1;Database=master;UID=sa;PWD=%2;")
                              .arg(closed)
                              .arg(s.password));
    naive.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=2"));
    EXPECT_FALSE(naive.open());
    naive = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("naive"));
    EXPECT_GE(elsewhere.accepted(), 1);
}

// The SQLite ODBC driver stands in for a server: the connection string with
// quoted values, Qt's named parameters turned into ODBC's positional ones, and
// numbers and texts both ways. The SQL Server statements run with their
// database and schema prefix removed.
class OdbcPlumbing : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path())); // the driver opens "Database=master" here
        ConnectionSettings s;
        s.backend = DatabaseBackend::MSSQL;
        s.odbcDriver = QStringLiteral("SQLite3");
        s.host = QStringLiteral("127.0.0.1");
        s.user = QStringLiteral("sa");
        s.password = QStringLiteral("p;w=d"); // travels braced
        conn = std::make_unique<DbConnection>(s);
        ASSERT_EQ(conn->SessionConnect(), kConnected) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->execText(QStringLiteral(
            "CREATE TABLE temp_sensors (id_sensors VARCHAR(20), date_time DOUBLE, temperature DOUBLE, unit VARCHAR(5))")));
    }
    void TearDown() override
    {
        conn.reset();
        QDir::setCurrent(previous);
    }

    static QString local(Statement st)
    {
        QString text = statementText(DatabaseBackend::MSSQL, st);
        text.replace(QStringLiteral("[cvhomeautomation].[dbo]."), QString());
        text.replace(QStringLiteral("cvhomeautomation.dbo."), QString());
        return text;
    }

    QSqlQuery* run(Statement st, const SqlParams& params)
    {
        QSqlQuery* q = conn->runText(local(st), params);
        EXPECT_TRUE(q) << conn->lastError().toStdString();
        return q;
    }

    void insert(const char* id, double when, double t, const char* unit)
    {
        ASSERT_TRUE(run(Statement::Insert, {{QStringLiteral("idsensors"), QString::fromLatin1(id)},
                                            {QStringLiteral("datetimes"), when},
                                            {QStringLiteral("temperature"), t},
                                            {QStringLiteral("unit"), QString::fromLatin1(unit)}}));
    }

    QTemporaryDir dir;
    QString previous;
    std::unique_ptr<DbConnection> conn;
};

TEST_F(OdbcPlumbing, BoundParametersTravelBothWays)
{
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("master")})
        << "the driver read Database=master after the braced password";
    EXPECT_TRUE(conn->serverVersion().isEmpty()) << "no server version from this driver";
    insert("A", 46095.25, -5.4, "C");
    insert("A", 46095.5, 21.5, "C");
    insert("A", 46095.75, 21.5, "F");
    insert("B", 46096.0, 70.125, "F");

    QSqlQuery* q = run(Statement::FilterMinutes, {{QStringLiteral("mindate"), 46095.25}, {QStringLiteral("maxdate"), 46096.0}});
    ASSERT_TRUE(q);
    QStringList rows;
    while (q->next())
        rows << QStringList{q->value(0).toString(), QString::number(q->value(1).toDouble(), 'g', 17),
                            QString::number(q->value(2).toDouble(), 'g', 17), q->value(3).toString()}
                    .join(u' ');
    EXPECT_EQ(rows, QStringList({QStringLiteral("A 21.5 46095.5 C"), QStringLiteral("A 21.5 46095.75 F")}))
        << "bounds are exclusive";

    q = run(Statement::MinMaxAvg, {{QStringLiteral("mindate"), 46095.0}, {QStringLiteral("maxdate"), 46097.0},
                                   {QStringLiteral("unit"), QStringLiteral("C")}});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(q->value(1).toDouble(), 8.05);
    EXPECT_DOUBLE_EQ(q->value(2).toDouble(), -5.4);
    EXPECT_DOUBLE_EQ(q->value(3).toDouble(), 21.5);
    EXPECT_FALSE(q->next());

    q = run(Statement::ChartSensors, {{QStringLiteral("mindate"), 46096.0}, {QStringLiteral("maxdate"), 46096.0}});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("B"));
    q->finish();

    ASSERT_TRUE(run(Statement::DeleteMinMaxValue, {{QStringLiteral("value"), 21.5}, {QStringLiteral("sensor"), QStringLiteral("A")},
                                                   {QStringLiteral("unit"), QStringLiteral("F")}}));
    ASSERT_TRUE(run(Statement::DeleteSensor, {{QStringLiteral("sensor"), QStringLiteral("B")}}));
    q = run(Statement::MinMaxDate, {});
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toDouble(), 46095.5) << "A's Celsius 21.5 is left";
    EXPECT_EQ(q->value(1).toDouble(), 46095.25);
}

// The hourly summaries with the SQL Server statements on the stand-in driver:
// the tables are made by hand (its CREATE is SQL Server's own), everything
// else runs as the program sends it, less the database prefix.
class OdbcHourly : public OdbcPlumbing {
protected:
    void SetUp() override
    {
        OdbcPlumbing::SetUp();
        // The stand-in's file need not survive a power cut.
        ASSERT_TRUE(conn->execText(QStringLiteral("PRAGMA synchronous=OFF")));
        ASSERT_TRUE(conn->execText(QStringLiteral(
            "CREATE TABLE temp_sensors_hourly (id_sensors VARCHAR(20) NOT NULL, unit VARCHAR(5) NOT NULL, "
            "hour_key BIGINT NOT NULL, readings BIGINT NOT NULL, total DOUBLE NOT NULL, minimum DOUBLE NOT NULL, "
            "maximum DOUBLE NOT NULL, first_time DOUBLE NOT NULL, last_time DOUBLE NOT NULL, "
            "PRIMARY KEY (hour_key, id_sensors, unit))")));
        ASSERT_TRUE(conn->execText(
            QStringLiteral("CREATE TABLE temp_sensors_hourly_state (layout_version INT NOT NULL, ready INT NOT NULL)")));
        conn->setStatementRewriter([](const QString& text) {
            if (text.contains(QStringLiteral("OBJECT_ID(")))
                return QStringLiteral("SELECT 1"); // the tables are there
            QString local = text;
            local.replace(QStringLiteral("[cvhomeautomation].[dbo]."), QString());
            local.replace(QStringLiteral("cvhomeautomation.dbo."), QString());
            return local;
        });
    }

    void rebuild()
    {
        HourlyRebuild r;
        if (r.start(*conn))
            while (r.step(*conn)) {
            }
        EXPECT_TRUE(r.error().isEmpty()) << r.error().toStdString();
        ASSERT_TRUE(hourlySummariesReady(*conn));
    }

    std::mt19937 rng{1433};
};

TEST_F(OdbcHourly, InsertsDeletionsAndRebuildMatchTheReadings)
{
    constexpr double start = 46100.0;
    // Readings of an older version first: the rebuild picks them up.
    insert("OLD", start + 0.5, 20.5, "C");
    insert("OLD", start + 0.52, 22.5, "C");
    EXPECT_TRUE(hourlyTablesPresent(*conn));
    rebuild();
    testing::expectSummariesMatchReadings(*conn, "after the rebuild");

    // This driver hands numbers back as text of 15 digits: no readings on
    // the very edge of an hour, which could come back in the next one.
    testing::record(*conn, testing::randomReadings(rng, 800, start, 5, false));
    testing::expectSummariesMatchReadings(*conn, "after inserts (UPDATE, then INSERT for a new hour)");

    const SummaryResult all = MinMAxAVg(*conn, start - 1, start + 6, QStringLiteral("C"));
    ASSERT_GE(all.rows.size(), 3u);
    EXPECT_EQ(DeleteMinMaxValue(*conn, all.rows[0].sensor, all.rows[0].minimum, QStringLiteral("C")), QString());
    EXPECT_EQ(DeleteSensor(*conn, all.rows[2].sensor), QString());
    testing::expectSummariesMatchReadings(*conn, "after deletions");

    testing::expectSummaryMatchesPlainStatement(*conn, rng, start, 5);
    testing::expectDecimationKeepsExtremes(*conn, start + 0.1, start + 4.9, 60);
    testing::expectShortSpanShowsEveryReading(*conn, start + 2, start + 2.2);
}

} // namespace
} // namespace ha
