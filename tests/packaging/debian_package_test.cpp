// The Debian package that scripts/package.sh built from the build tree (the
// ctest fixture packaging_build_debian_package runs it first): its fields
// and files, lintian's verdict, the packaged program run from the extracted
// package, and the maintainer script creating the user in a separate root.

#include "process_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_BUILD_DIR
#error HA_SOURCE_DIR and HA_BUILD_DIR must name the source and build trees
#endif

namespace ha {
namespace {

using test::ProcessRun;
using test::runProcess;

// Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, so it
// compares as empty instead of stopping the test.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every test in the suite checks the same package file, whose path is computed once per suite in
// SetUpTestSuite.
class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The trimmed output of dpkg --print-architecture, e.g. "amd64", names the file
        // home-automation_<HA_PACKAGE_VERSION>_amd64.deb in the build tree. If dpkg cannot run,
        // the output is empty, the name ends in "_.deb", and SetUp then fails every test.
        const QString arch = runProcess(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
        deb_ = new QString(QStringLiteral(HA_BUILD_DIR "/home-automation_" HA_PACKAGE_VERSION "_") + arch
                           + QStringLiteral(".deb"));
    }
    // deb_ is created in SetUpTestSuite and freed here, so it is valid only while the suite's
    // tests run.
    static void TearDownTestSuite() { delete deb_; }
    void SetUp() override
    {
        // Stops each test at once when the package is absent, naming the test that builds it,
        // instead of failing on every dpkg-deb call that follows.
        ASSERT_TRUE(QFileInfo(*deb_).isFile()) << deb_->toStdString() << " (made by the test packaging_build_debian_package)";
    }

    // dpkg-deb -f prints the named control field. The result is trimmed and is empty when the
    // field is missing or dpkg-deb fails.
    static QString field(const QString& name)
    {
        return runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), *deb_, name}).out.trimmed();
    }

    static QString* deb_;
};

QString* DebianPackage::deb_ = nullptr;

TEST_F(DebianPackage, IsNamedAfterVersionAndArchitectureWithTheLibrariesAsDependencies)
{
    // The expected name is rebuilt from the package's own Version field rather than from
    // HA_PACKAGE_VERSION, so the control file and the file name must agree.
    const QString arch = runProcess(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
    EXPECT_EQ(QFileInfo(*deb_).fileName(),
              QStringLiteral("home-automation_%1_%2.deb").arg(field(QStringLiteral("Version")), arch));
    // Both sides go through QDir's absolutePath, so a relative or slash-ended build directory
    // still compares equal.
    EXPECT_EQ(QFileInfo(*deb_).absolutePath(), QDir(QStringLiteral(HA_BUILD_DIR)).absolutePath());
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("home-automation"));
    EXPECT_EQ(field(QStringLiteral("Architecture")), arch);
    // Each library must start the list or follow ", ", and must carry a versioned constraint. For
    // example, "libc6 (>= 2.34)" matches but a bare "libc6" does not, while a suffixed name such
    // as "libcurl4t64 (>= 7.16)" also matches because [^,]* lets it through.
    const QString depends = field(QStringLiteral("Depends"));
    // dpkg-shlibdeps's names, with versions, for what the program links.
    for (const char* library : {"libqt6core6", "libqt6widgets6", "libftdi1-2", "libudev1", "libcurl4", "libc6"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|, )%1[^,]*\\(>= ").arg(QLatin1String(library)))
                        .match(depends)
                        .hasMatch())
            << library << " in " << depends.toStdString();
    // Only the name is required for the SQLite driver, with no version constraint.
    EXPECT_TRUE(depends.contains(QStringLiteral("libqt6sql6-sqlite"))) << "the local database's driver";
}

TEST_F(DebianPackage, HoldsEveryFileInItsPlaceOwnedByRoot)
{
    // dpkg-deb -c prints a tar-style listing: mode, owner/group, size, date, time, then the path.
    const ProcessRun listing = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), *deb_});
    ASSERT_EQ(listing.exitCode, 0);
    QStringList files;
    for (const QString& line : listing.out.split(u'\n', Qt::SkipEmptyParts)) {
        // Columns are split on runs of spaces, so columns[1] is owner/group and columns[5] is the
        // path. A path containing a space would be cut at its first space.
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        // Stops at the first line with fewer than six columns, before columns[5] is read.
        ASSERT_GE(columns.size(), 6);
        EXPECT_EQ(columns[1], QStringLiteral("root/root")) << line.toStdString();
        files << columns[5];
    }
    // Listed paths start with "./" exactly as dpkg-deb prints them. Only these files are required;
    // further entries are allowed.
    for (const char* file :
         {"./usr/bin/homeautomation", "./usr/share/home-automation/DB/SQL/sqlite_statement.sql",
          "./usr/share/applications/home-automation.desktop", "./usr/share/icons/hicolor/scalable/apps/home-automation.svg",
          "./usr/share/man/man1/homeautomation.1.gz", "./usr/share/doc/home-automation/README.md",
          "./usr/share/doc/home-automation/copyright", "./usr/share/doc/home-automation/changelog.gz",
          "./lib/systemd/system/home-automation.service", "./lib/udev/rules.d/70-home-automation.rules",
          "./usr/lib/sysusers.d/home-automation.conf"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(file))) << file;
}

TEST_F(DebianPackage, LintianFindsNoError)
{
    // findExecutable searches PATH and returns an empty string when lintian is not there.
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    ASSERT_FALSE(lintian.isEmpty()) << "lintian is missing (scripts/install-deps.sh installs it with the test servers)";
    // With --fail-on error, lintian exits nonzero only for error tags, so warnings pass. It gets a
    // 300000 ms (5 minute) limit because a full check is slow.
    const ProcessRun checked = runProcess(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error"), *deb_}, 300000);
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    // As a second check, no output line may begin with "E: ". MultilineOption makes ^ match at
    // every line start.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption).match(checked.out).hasMatch())
        << checked.out.toStdString();
}

TEST_F(DebianPackage, ExtractedProgramFindsItsFilesAndRunsTheDemoHeadless)
{
    QTemporaryDir root;
    // dpkg-deb -x unpacks only the data files into the temporary root, which is removed when root
    // goes out of scope.
    ASSERT_EQ(runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), *deb_, root.path()}).exitCode, 0);
    const QString program = root.path() + QStringLiteral("/usr/bin/homeautomation");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY and WAYLAND_DISPLAY removed, the program sees no display and must still run.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ProcessRun paths = runProcess(program, {QStringLiteral("--paths")}, 60000, env);
    EXPECT_EQ(paths.exitCode, 0) << paths.out.toStdString() << paths.err.toStdString();
    // The shared folder must be reported under the temporary root, so the program finds its data
    // from where it was unpacked rather than from a fixed /usr.
    EXPECT_TRUE(paths.out.contains(QStringLiteral("Shared files: ") + root.path() + QStringLiteral("/usr/share/home-automation")))
        << paths.out.toStdString();

    QTemporaryDir data;
    // A fresh data directory keeps the demo from touching any earlier data. The run must end on
    // its own within the 60000 ms limit.
    const ProcessRun demo =
        runProcess(program, {QStringLiteral("--demo"), QStringLiteral("--headless"), QStringLiteral("--data-dir"), data.path(),
                             QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--quit-after"),
                             QStringLiteral("2000")},
                   60000, env);
    EXPECT_EQ(demo.exitCode, 0) << demo.out.toStdString() << demo.err.toStdString();
    // The demo's output must report the running state and list an entry starting "Relay1 (".
    EXPECT_TRUE(demo.out.contains(QStringLiteral("state: running"))) << demo.out.toStdString();
    EXPECT_TRUE(demo.out.contains(QStringLiteral("Relay1 ("))) << demo.out.toStdString();
}

// The maintainer script in a separate root (DPKG_ROOT): the user is created
// there, in dialout, and nothing of this machine is touched.
TEST_F(DebianPackage, PostinstCreatesTheUserAndEnablesNothing)
{
    QTemporaryDir root;
    // dpkg-deb -R unpacks the data files and also the control files into DEBIAN/, which is where
    // the maintainer scripts are read from below.
    ASSERT_EQ(runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-R"), *deb_, root.path()}).exitCode, 0);
    // The script edits the copies of the user and group files under root/etc, which start out the
    // same as this machine's.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("etc")));
    for (const char* file : {"passwd", "group", "shadow", "gshadow"})
        QFile::copy(QStringLiteral("/etc/") + QLatin1String(file), root.path() + QStringLiteral("/etc/") + QLatin1String(file));
    // Saved before postinst runs, so the host's passwd can be compared afterwards.
    const QString hostPasswd = readText(QStringLiteral("/etc/passwd"));

    // sh -n parses each script without running it, so a syntax error in prerm or postrm is caught
    // even though only postinst is run.
    for (const char* script : {"postinst", "prerm", "postrm"})
        EXPECT_EQ(runProcess(QStringLiteral("sh"), {QStringLiteral("-n"), root.path() + QStringLiteral("/DEBIAN/")
                                                                           + QLatin1String(script)})
                      .exitCode,
                  0)
            << script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DPKG_ROOT points the script's changes at the temporary root.
    env.insert(QStringLiteral("DPKG_ROOT"), root.path());
    const ProcessRun configured =
        runProcess(QStringLiteral("sh"), {root.path() + QStringLiteral("/DEBIAN/postinst"), QStringLiteral("configure")},
                   60000, env);
    // The later checks read files postinst should have written, so they are pointless after a
    // failed run.
    ASSERT_EQ(configured.exitCode, 0) << configured.out.toStdString() << configured.err.toStdString();

    const QString passwd = readText(root.path() + QStringLiteral("/etc/passwd"));
    // Requires a home-automation line in the root's passwd with numeric user and group ids, any
    // comment field, and /var/lib/home-automation as its home.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^home-automation:x:\\d+:\\d+:[^:]*:/var/lib/home-automation:"),
                                   QRegularExpression::MultilineOption)
                    .match(passwd)
                    .hasMatch())
        << passwd.toStdString();
    // The dialout line's member list must name home-automation as a whole word, so a name such as
    // "xhome-automation" would not count.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dialout:x:\\d+:.*\\bhome-automation\\b"), QRegularExpression::MultilineOption)
                    .match(readText(root.path() + QStringLiteral("/etc/group")))
                    .hasMatch());
    // Compares with the text saved before the run, so any write to the host's /etc/passwd fails
    // here.
    EXPECT_EQ(readText(QStringLiteral("/etc/passwd")), hostPasswd) << "the machine's own users stay as they were";

    // Nothing is enabled: no link into a target's wants, no systemctl enable.
    const QString scripts = readText(root.path() + QStringLiteral("/DEBIAN/postinst"));
    // Looks for systemctl or deb-systemd-helper followed by "enable" or "start" on the same line;
    // [^\n]* stops the match from crossing into the next line.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("(systemctl|deb-systemd-helper)[^\n]*\\b(enable|start)\\b"))
                     .match(scripts)
                     .hasMatch())
        << scripts.toStdString();
    // An enabled unit would leave a wants link under etc/systemd in the root, so that folder must
    // not exist at all.
    EXPECT_FALSE(QDir(root.path() + QStringLiteral("/etc/systemd")).exists());
}

} // namespace
} // namespace ha
