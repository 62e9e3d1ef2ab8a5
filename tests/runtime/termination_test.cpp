// SIGTERM and SIGINT run the normal closing order: in this process, on the
// runtime with simulated boards, and on the real program as a service stop
// would send it. With windows: tests/gui/shell/shell_termination_test.cpp.

#include "config/ini_file.h"
#include "platform/termination_signals.h"
#include "runtime/running_cycle.h"
#include "runtime/runtime.h"
#include "runtime/termination.h"
#include "support/wait_for.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

using namespace ha;
using ha::testing::RunningCycle;
using ha::testing::waitFor;

namespace {

// Only the first live TerminationSignals installs handlers. A raised signal reaches the received
// slot later, from the event loop, not within the raise. After one delivery, SIGINT is back to its
// default, and after both objects are gone, SIGTERM is too.
TEST(TerminationSignals, ArriveInTheEventLoopOnceThenTheDefaultComesBack)
{
    std::vector<int> received;
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.installed());
        TerminationSignals second;
        EXPECT_FALSE(second.installed()) << "one handler at a time";
        QObject::connect(&termination, &TerminationSignals::received, [&](int s) { received.push_back(s); });
        // std::raise runs the handler on this thread before it returns. So an empty list right
        // afterwards shows that the slot was not called from inside the handler.
        std::raise(SIGINT);
        EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
        ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int>{SIGINT});
        // A null new action makes sigaction only read the current disposition.
        struct sigaction now {};
        ::sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second Ctrl+C while closing ends the program";
    }
    // Both objects have been destroyed by this point.
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// After the closing order wired by closeOnTermination runs, settings.ini holds Program/Path. That
// shows the settings were saved as part of closing.
TEST_F(RunningCycle, SigtermWithoutWindowsClosesInOrder)
{
    startWithRelaysOn();
    terminateAndRunTheLoop(
        [](TerminationSignals& termination, QTextStream& out) { closeOnTermination(termination, out); });
    expectClosingState();
    IniFile settings(runtime->paths().settingsIni());
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Program"), QStringLiteral("Path")));
}

// Runs the built program as a child process in demo, headless mode, with a temporary data folder
// and web port 0. It sends SIGTERM once output shows the program running, and expects a normal
// exit with code 0.
TEST(TerminationSignals, RealProgramStopsCleanlyOnSigterm)
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing both display variables leaves the child no display to reach.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HA_PROGRAM_PATH), {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                              QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--web-port"),
                                              QStringLiteral("0")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QString out;
    ASSERT_TRUE(waitFor(
        [&] {
            // Short reads are collected into out, because a line may arrive split across several
            // reads.
            p.waitForReadyRead(20);
            out += QString::fromUtf8(p.readAll());
            return out.contains(QStringLiteral("Relay1 (Boiler): ON")) || out.contains(QStringLiteral("state: running"));
        },
        20000))
        << out.toStdString();
    // On Unix, QProcess::terminate sends SIGTERM.
    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(20000)) << out.toStdString();
    out += QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    const auto received = out.indexOf(QStringLiteral("SIGTERM received: closing"));
    ASSERT_GE(received, 0) << out.toStdString();
    // Only the text after the "received" line is searched. So the stopped lines must come from the
    // closing order, not from earlier output.
    const QString closing = out.mid(received);
    EXPECT_TRUE(closing.contains(QStringLiteral("state: stopped"))) << out.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("Relay1 (Boiler): stopped"))) << out.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("Relay12 (Doorbell): stopped"))) << out.toStdString();

    // The files are whole and readable.
    IniFile settings(dir.path() + QStringLiteral("/Data/settings.ini"));
    // Loading succeeds only if the file the child wrote is complete enough to parse.
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Program"), QStringLiteral("Path")));
    IniFile devices(dir.path() + QStringLiteral("/Data/devices.ini"));
    ASSERT_TRUE(devices.load());
    EXPECT_TRUE(devices.sectionExists(QStringLiteral("HA000001")));
}

} // namespace
