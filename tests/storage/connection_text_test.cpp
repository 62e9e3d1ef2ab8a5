// The SQL Server connection string with hostile values, the settings a
// connection is built from, and the SQL trace that must never hold a password.
#include "storage_test_support.h"

#include <QTemporaryDir>

namespace ha {
namespace {

// Builds SQL Server settings from only the fields the connection string uses; everything else
// keeps its default. The port is expected only when tcp is set: "Plain" passes the default 1433
// yet expects bare "Server=srv".
ConnectionSettings mssql(const QString& host, const QString& user, const QString& password, bool tcp = false,
                         int port = 1433)
{
    ConnectionSettings s;
    s.backend = DatabaseBackend::MSSQL;
    s.host = host;
    s.user = user;
    s.password = password;
    s.tcp = tcp;
    s.port = port;
    return s;
}

// One row of the table: `name` is what gtest prints for the row through PrintTo, `expected` is the
// exact string wanted.
struct OdbcCase {
    const char* name;
    ConnectionSettings settings;
    const char* expected;
};
void PrintTo(const OdbcCase& c, std::ostream* os) { *os << c.name; }

class OdbcStrings : public ::testing::TestWithParam<OdbcCase> {};

// The whole string is compared exactly, so a change in key order, driver name or the fixed
// "Database=master" breaks every row.
TEST_P(OdbcStrings, QuoteWhatWouldChangeTheString)
{
    EXPECT_EQ(odbcConnectionString(GetParam().settings), QString::fromUtf8(GetParam().expected));
}

// The rows pin down the quoting: a value holding ';' or '=', a leading or trailing blank, or
// starting with '{' goes in braces, and a '}' inside is doubled ("a}b;c" becomes "{a}}b;c}"). Host
// and port are joined with a comma before quoting ("{srv;Port=1,1444}"). A backslash and an empty
// value stay bare ("UID=;").
INSTANTIATE_TEST_SUITE_P(
    Table, OdbcStrings,
    ::testing::Values(
        OdbcCase{"Plain", mssql("srv", "sa", "secret"),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=sa;PWD=secret;"},
        OdbcCase{"TcpPortJoinsTheServer", mssql("srv", "sa", "pw", true, 1444),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv,1444;Database=master;UID=sa;PWD=pw;"},
        OdbcCase{"HostileHostWithPort", mssql("srv;Port=1", "sa", "pw", true, 1444),
                 "Driver={ODBC Driver 17 for SQL Server};Server={srv;Port=1,1444};Database=master;UID=sa;PWD=pw;"},
        OdbcCase{"InstanceName", mssql("srv\\SQLEXPRESS", "sa", "pw"),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv\\SQLEXPRESS;Database=master;UID=sa;PWD=pw;"},
        OdbcCase{"SemicolonInPassword", mssql("srv", "sa", "x;Server=evil"),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=sa;PWD={x;Server=evil};"},
        OdbcCase{"ClosingBraceIsDoubled", mssql("srv", "sa", "a}b;c"),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=sa;PWD={a}}b;c};"},
        OdbcCase{"BracedPasswordStaysAValue", mssql("srv", "sa", "{x};Port=1"),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=sa;PWD={{x}};Port=1};"},
        OdbcCase{"HostileUserAndHost", mssql("h;Database=other", "u=1", "p"),
                 "Driver={ODBC Driver 17 for SQL Server};Server={h;Database=other};Database=master;UID={u=1};PWD=p;"},
        OdbcCase{"BlanksAtTheEnds", mssql("srv", " sa", "pw "),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID={ sa};PWD={pw };"},
        OdbcCase{"EmptyLogin", mssql("srv", "", ""),
                 "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=;PWD=;"}));

// With Windows authentication, UID and PWD give way to Trusted_Connection=yes, while a hostile
// host is still put in braces.
TEST(OdbcStrings, WindowsAuthenticationUsesTheIntegratedLogin)
{
    ConnectionSettings s = mssql("srv;x", "sa", "pw", true, 1444);
    s.windowsAuthentication = true;
    EXPECT_EQ(odbcConnectionString(s),
              QStringLiteral("Driver={ODBC Driver 17 for SQL Server};Server={srv;x};Database=master;Trusted_Connection=yes;"));
}

// The second argument asks for the redacted form: the password becomes a bare *** even when the
// real value would have needed braces, and the rest of the string is unchanged.
TEST(OdbcStrings, RedactedForTheTrace)
{
    EXPECT_EQ(odbcConnectionString(mssql("srv", "sa", "a}b;c"), true),
              QStringLiteral("Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=master;UID=sa;PWD=***;"));
}

// A missing odbcinst.ini gives the default driver. A file with only SQLite3 and FreeTDS sections
// gives FreeTDS. Once the default driver's own section is added after them, the default wins, even
// though FreeTDS comes first.
TEST(OdbcStrings, DriverNameComesFromTheDriverManager)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("odbcinst.ini"));
    EXPECT_EQ(installedSqlServerDriver(ini), kDefaultSqlServerDriver) << "no file";
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SQLite3]\nDriver=libsqlite3odbc.so\n\n[FreeTDS]\nDriver=libtdsodbc.so\n");
    f.close();
    EXPECT_EQ(installedSqlServerDriver(ini), QStringLiteral("FreeTDS"));
    // Append mode keeps the first two sections, so the last check sees all three.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[ODBC Driver 17 for SQL Server]\nDriver=/opt/microsoft/msodbcsql17/lib64/libmsodbcsql-17.so\n");
    f.close();
    EXPECT_EQ(installedSqlServerDriver(ini), kDefaultSqlServerDriver);
}

// The section used follows s.database. For SQL Server, TCP and Windows login come from mssqlTcp
// and mssqlWindows: the section's own flag is true here, yet windowsAuthentication must come out
// false.
TEST(ConnectionFromSettings, TakesTheSelectedBackEndsSection)
{
    Settings s;
    s.mysql = {QStringLiteral("db.lan"), 3307, QStringLiteral("me"), QStringLiteral("pw"), false};
    s.mssql = {QStringLiteral("sql.lan"), 1444, QStringLiteral("sa"), QStringLiteral("pw2"), true};
    s.mssqlWindows = false;
    s.mssqlTcp = true;

    s.database = DatabaseBackend::MySQL;
    ConnectionSettings c = ConnectionSettings::fromSettings(s, QStringLiteral("/d/x.s3db"));
    EXPECT_EQ(c.backend, DatabaseBackend::MySQL);
    EXPECT_EQ(c.host, QStringLiteral("db.lan"));
    EXPECT_EQ(c.port, 3307);
    EXPECT_EQ(c.user, QStringLiteral("me"));
    EXPECT_EQ(c.password, QStringLiteral("pw"));

    s.database = DatabaseBackend::MSSQL;
    c = ConnectionSettings::fromSettings(s, QStringLiteral("/d/x.s3db"));
    EXPECT_EQ(c.host, QStringLiteral("sql.lan"));
    EXPECT_TRUE(c.tcp);
    EXPECT_FALSE(c.windowsAuthentication) << "start-up reads Database/mssqlwindows, not MSSQL/UseWindows";

    // For the local back-end the file argument becomes sqliteFile, and the server fields stay
    // empty even though both sections are filled.
    s.database = DatabaseBackend::Local;
    c = ConnectionSettings::fromSettings(s, QStringLiteral("/d/x.s3db"));
    EXPECT_EQ(c.sqliteFile, QStringLiteral("/d/x.s3db"));
    EXPECT_TRUE(c.host.isEmpty());
    EXPECT_TRUE(c.password.isEmpty());
}

// After 1005 adds, only the newest 1000 stay: statements 0 to 4 are dropped. Entries are matched
// with endsWith because each one holds more than "kind: text" in front.
TEST(SqlTrace, KeepsTheLast1000Entries)
{
    SqlTrace trace;
    for (int i = 0; i < 1005; ++i)
        trace.add(QStringLiteral("execute"), QStringLiteral("statement %1").arg(i));
    const QStringList entries = trace.entries();
    ASSERT_EQ(entries.size(), 1000);
    EXPECT_TRUE(entries.first().endsWith(QStringLiteral("execute: statement 5")));
    EXPECT_TRUE(entries.last().endsWith(QStringLiteral("execute: statement 1004")));
}

// Three leaks must be masked in the written file. The first is the registered secret in its
// quoted, doubled form inside PWD={...}, with the braces replaced too. The second is the bare
// value. The third is a "Password = ..." pair whose value was never registered.
TEST(SqlTrace, NeverHoldsAPassword)
{
    QTemporaryDir dir;
    SqlTrace trace(dir.filePath(QStringLiteral("log.txt")));
    const QString password = QStringLiteral("s3cr}et;x");
    trace.addSecret(password);
    // What a driver might echo: the raw connection string, and the value alone.
    trace.add(QStringLiteral("error"), QStringLiteral("Driver={D};Server=s;UID=sa;PWD={s3cr}}et;x};: login failed"));
    trace.add(QStringLiteral("error"), QStringLiteral("Access denied (using password: ") + password + ')');
    trace.add(QStringLiteral("connect"), QStringLiteral("Password = hunter22;Server=s"));
    // write() puts the entries into the file given to the constructor, which file() returns.
    ASSERT_TRUE(trace.write());
    QFile f(trace.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("hunter22"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PWD=***;: login failed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Password = ***;Server=s"))) << text.toStdString();
    // The log file may be read by its owner alone, not by its group or others.
    EXPECT_EQ(QFile::permissions(trace.file()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

} // namespace
} // namespace ha
