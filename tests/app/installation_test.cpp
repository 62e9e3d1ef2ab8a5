// `cmake --install` into a temporary prefix: the installed program finds its
// shared files and runs the demo; the unit passes systemd's own check and the
// desktop entry the freedesktop validator.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_BUILD_DIR
#error HA_BUILD_DIR and HA_CMAKE_COMMAND must name the build tree and cmake
#endif

namespace {

// Holds the outcome of one child process. exitCode stays -1 unless the process ended normally.
struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program without a display, since DISPLAY and WAYLAND_DISPLAY are removed from the
// environment. A start failure or a timeout returns early with only err set and exitCode -1.
ProcessRun runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProcessRun r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("cannot start ") + program;
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // After the kill, this wait reaps the process so no zombie is left before returning.
        p.waitForFinished();
        r.err = QStringLiteral("timed out: ") + program;
        return r;
    }
    // A crash gives -1 instead of whatever exitCode reports for an abnormal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The install runs once for the whole suite into a temporary prefix. Every test then checks files
// under that prefix through path().
class Installation : public ::testing::Test {
protected:
    // The members are static raw pointers because gtest's suite hooks are static; they live until
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        prefix_ = new QTemporaryDir;
        installed_ = new ProcessRun(runProcess(QStringLiteral(HA_CMAKE_COMMAND),
                                 {QStringLiteral("--install"), QStringLiteral(HA_BUILD_DIR), QStringLiteral("--prefix"),
                                  prefix_->path()}));
    }
    static void TearDownTestSuite()
    {
        delete installed_;
        // Deleting the QTemporaryDir removes the whole installed tree.
        delete prefix_;
    }

    void SetUp() override
    {
        // When the install failed, every test stops here with cmake's output instead of reporting
        // each missing file separately.
        ASSERT_EQ(installed_->exitCode, 0) << installed_->out.toStdString() << installed_->err.toStdString();
    }

    // path("bin/homeautomation") gives the prefix followed by "/bin/homeautomation".
    static QString path(const QString& relative) { return prefix_->path() + u'/' + relative; }

    static QTemporaryDir* prefix_;
    static ProcessRun* installed_;
};

QTemporaryDir* Installation::prefix_ = nullptr;
ProcessRun* Installation::installed_ = nullptr;

TEST_F(Installation, PutsEveryFileInItsPlace)
{
    for (const char* file :
         {"bin/homeautomation", "share/home-automation/DB/SQL/mysql_statement.sql",
          "share/home-automation/DB/SQL/mssql_statement.sql", "share/home-automation/DB/SQL/sqlite_statement.sql",
          "share/home-automation/web/tpl/notfoundhtml.html", "share/applications/home-automation.desktop",
          "share/icons/hicolor/scalable/apps/home-automation.svg", "lib/systemd/system/home-automation.service",
          "lib/udev/rules.d/70-home-automation.rules", "lib/sysusers.d/home-automation.conf",
          "share/doc/home-automation/README.md", "share/man/man1/homeautomation.1"})
        EXPECT_TRUE(QFile::exists(path(QString::fromLatin1(file)))) << file;
    QFile unit(path(QStringLiteral("lib/systemd/system/home-automation.service")));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    // The unit's ExecStart must name the binary under this prefix, so the install rewrites the
    // path for the chosen prefix.
    EXPECT_TRUE(text.contains(QStringLiteral("ExecStart=") + path(QStringLiteral("bin/homeautomation"))
                              + QStringLiteral(" --headless --data-dir /var/lib/home-automation")))
        << text.toStdString();
}

TEST_F(Installation, InstalledProgramFindsItsFilesAndRunsTheDemoHeadless)
{
    const QString program = path(QStringLiteral("bin/homeautomation"));
    // --paths reports where the installed program looks for its shared files. These must resolve
    // inside the prefix, with nothing reported missing.
    const ProcessRun paths = runProcess(program, {QStringLiteral("--paths")});
    EXPECT_EQ(paths.exitCode, 0) << paths.out.toStdString() << paths.err.toStdString();
    EXPECT_TRUE(paths.out.contains(QStringLiteral("Shared files: ") + path(QStringLiteral("share/home-automation"))))
        << paths.out.toStdString();
    EXPECT_FALSE(paths.out.contains(QStringLiteral("missing"))) << paths.out.toStdString();

    QTemporaryDir data;
    // Web port 0 and a fresh data folder keep the demo run apart from any other instance and its
    // data.
    const ProcessRun demo = runProcess(program, {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                                 QStringLiteral("--data-dir"), data.path(), QStringLiteral("--web-port"),
                                                 QStringLiteral("0"), QStringLiteral("--quit-after"),
                                                 QStringLiteral("2000")});
    EXPECT_EQ(demo.exitCode, 0) << demo.out.toStdString() << demo.err.toStdString();
    EXPECT_TRUE(demo.out.contains(QStringLiteral("state: running"))) << demo.out.toStdString();
    EXPECT_FALSE(demo.out.contains(QStringLiteral("Shared files missing"))) << demo.out.toStdString();
}

TEST_F(Installation, UnitPassesSystemdAnalyzeVerify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // When the tool is absent, the test fails instead of being skipped.
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze is missing (scripts/install-deps.sh installs systemd)";
    const QString unit = path(QStringLiteral("lib/systemd/system/home-automation.service"));
    const ProcessRun verify = runProcess(analyze, {QStringLiteral("verify"), unit});
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    // Unknown or misspelt settings are only warnings: there must be none for this unit.
    EXPECT_FALSE((verify.out + verify.err).contains(QStringLiteral("home-automation.service")))
        << (verify.out + verify.err).toStdString();
}

TEST_F(Installation, DesktopEntryIsValid)
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate is missing (desktop-file-utils)";
    const ProcessRun checked = runProcess(validate, {path(QStringLiteral("share/applications/home-automation.desktop"))});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
    // The validator prints nothing for a clean file, so warnings fail the test even when the exit
    // code is 0.
    EXPECT_TRUE(checked.out.trimmed().isEmpty()) << checked.out.toStdString();
}

} // namespace
