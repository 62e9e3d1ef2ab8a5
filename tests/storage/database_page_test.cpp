// The "Data storage" page's control states for each back-end, and the host list.
#include "storage_test_support.h"

#include <QTemporaryDir>

namespace ha {
namespace {

// Both server sections get distinct values, so each test can tell which one fed the controls.
Settings savedServers()
{
    Settings s;
    s.mysql = {QStringLiteral("db.lan"), 3307, QStringLiteral("me"), QStringLiteral("pw"), false};
    s.mssql = {QStringLiteral("sql.lan"), 1444, QStringLiteral("sa"), QStringLiteral("pw2"), false};
    return s;
}

// The arguments are back-end, settings, TCP box and Windows box. MySQL overrides both boxes,
// turning TCP on and Windows off even though this call passes false and true. Comparing the whole
// struct means every field not set here must equal a default DatabaseControls.
TEST(DatabaseControls, MySqlEnablesTheLoginAndForcesTcp)
{
    const DatabaseControls c = Updatedatabasecontrols(DatabaseBackend::MySQL, savedServers(), false, true);
    DatabaseControls expected;
    expected.hostLabel = QStringLiteral("Hostname / IP:");
    expected.hostEnabled = expected.portEnabled = expected.userEnabled = expected.passwordEnabled = true;
    expected.host = QStringLiteral("db.lan");
    expected.port = 3307;
    expected.user = QStringLiteral("me");
    expected.password = QStringLiteral("pw");
    expected.tcp = true;
    expected.windows = false;
    EXPECT_EQ(c, expected);
}

// One combination of the two check boxes, with the enabled states and the user name expected from
// it.
struct MssqlCase {
    bool tcp, windows;
    bool portEnabled, loginEnabled;
    const char* user;
};

// The port field follows the TCP box, and the login fields follow the inverse of the Windows box.
// With Windows on, the user and password are emptied, yet host and port still show the saved 1444.
TEST(DatabaseControls, MssqlFollowsTheTwoCheckBoxes)
{
    for (const MssqlCase& m : {MssqlCase{false, false, false, true, "sa"}, MssqlCase{true, false, true, true, "sa"},
                               MssqlCase{false, true, false, false, ""}, MssqlCase{true, true, true, false, ""}}) {
        SCOPED_TRACE(::testing::Message() << "tcp " << m.tcp << " windows " << m.windows);
        const DatabaseControls c = Updatedatabasecontrols(DatabaseBackend::MSSQL, savedServers(), m.tcp, m.windows);
        EXPECT_EQ(c.hostLabel, QStringLiteral("Server:"));
        EXPECT_TRUE(c.hostEnabled);
        EXPECT_TRUE(c.tcpEnabled);
        EXPECT_TRUE(c.windowsEnabled);
        EXPECT_EQ(c.portEnabled, m.portEnabled);
        EXPECT_EQ(c.userEnabled, m.loginEnabled);
        EXPECT_EQ(c.passwordEnabled, m.loginEnabled);
        EXPECT_EQ(c.user, QString::fromLatin1(m.user));
        EXPECT_EQ(c.password.isEmpty(), m.windows);
        EXPECT_EQ(c.host, QStringLiteral("sql.lan"));
        EXPECT_EQ(c.port, 1444);
    }
}

// Both boxes are passed as true, and still everything is emptied and disabled, the port becoming
// 0.
TEST(DatabaseControls, LocalDatabaseEmptiesAndDisablesEverything)
{
    const DatabaseControls c = Updatedatabasecontrols(DatabaseBackend::Local, savedServers(), true, true);
    EXPECT_FALSE(c.hostEnabled || c.portEnabled || c.userEnabled || c.passwordEnabled || c.windowsEnabled
                 || c.tcpEnabled);
    EXPECT_TRUE(c.host.isEmpty() && c.user.isEmpty() && c.password.isEmpty());
    EXPECT_EQ(c.port, 0);
    EXPECT_FALSE(c.windows);
}

// A fresh Settings yields 3306 for MySQL, 1433 for SQL Server and 0 for the local file.
TEST(DatabaseControls, DefaultPorts)
{
    Settings s; // a fresh profile
    EXPECT_EQ(Updatedatabasecontrols(DatabaseBackend::MySQL, s, false, false).port, 3306);
    EXPECT_EQ(Updatedatabasecontrols(DatabaseBackend::MSSQL, s, false, false).port, 1433);
    EXPECT_EQ(Updatedatabasecontrols(DatabaseBackend::Local, s, false, false).port, 0);
}

// add() returns false for a repeated name, an empty one and one made only of blanks. Insertion
// order survives save and load.
TEST(HostList, AddsNewNamesAndSurvivesARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hosts.txt"));
    HostList hosts(file);
    EXPECT_TRUE(hosts.load()) << "a missing file is an empty list";
    EXPECT_TRUE(hosts.hosts().isEmpty());
    EXPECT_TRUE(hosts.add(QStringLiteral("db.lan")));
    EXPECT_FALSE(hosts.add(QStringLiteral("db.lan")));
    EXPECT_FALSE(hosts.add(QString()));
    EXPECT_FALSE(hosts.add(QStringLiteral("  ")));
    EXPECT_TRUE(hosts.add(QStringLiteral("10.0.0.5")));
    ASSERT_TRUE(hosts.save());

    HostList again(file);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.hosts(), QStringList({QStringLiteral("db.lan"), QStringLiteral("10.0.0.5")}));
}

// A directory cannot be read as the host file, so load() fails and fills the error text.
TEST(HostList, UnreadableFileIsAnError)
{
    QTemporaryDir dir;
    HostList hosts(dir.path()); // a folder
    QString error;
    EXPECT_FALSE(hosts.load(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace ha
