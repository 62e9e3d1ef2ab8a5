// SIGTERM and SIGINT run the normal closing order: in this process, on the
// runtime with simulated boards, and on the real program as a service stop
// would send it.

#include "app/app_shell.h"
#include "app/main_window.h"
#include "app/runtime.h"
#include "app/termination.h"
#include "config/ini_file.h"
#include "platform/termination_signals.h"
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
using ha::testing::waitFor;

namespace {

TEST(TerminationSignals, ArriveInTheEventLoopOnceThenTheDefaultComesBack)
{
    std::vector<int> received;
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.installed());
        TerminationSignals second;
        EXPECT_FALSE(second.installed()) << "one handler at a time";
        QObject::connect(&termination, &TerminationSignals::received, [&](int s) { received.push_back(s); });
        std::raise(SIGINT);
        EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
        ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int>{SIGINT});
        struct sigaction now {};
        ::sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second Ctrl+C while closing ends the program";
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// A runtime on the simulated boards, running, with every relay on.
class RunningCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = ApplicationMode::RelaysOnly;
        runtime = std::make_unique<Runtime>(options);
    }

    void startWithRelaysOn()
    {
        AutomationEngine& engine = runtime->engine();
        engine.acStartExecute();
        ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }, 5000));
        engine.SverelejiON1Click();
        ASSERT_TRUE(waitFor([&] { return runtime->simulated()->pins("HA000001").value_or(0) != 0; }, 5000));
    }

    // SIGTERM arrives while the event loop runs; the loop must end by itself.
    void terminateAndRunTheLoop(AppShell* shell)
    {
        TerminationSignals termination;
        QTextStream out(&printed);
        closeOnTermination(termination, shell, out);
        QTimer::singleShot(100, [] { std::raise(SIGTERM); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        runtime->close();
    }

    void expectClosingState()
    {
        EXPECT_FALSE(runtime->engine().isRunning());
        for (const char* serial : {"HA000001", "HA000002"}) {
            EXPECT_EQ(runtime->simulated()->pins(serial).value_or(0xFF), 0) << serial << ": relays off";
            EXPECT_FALSE(runtime->simulated()->isOpen(serial)) << serial << ": board closed";
        }
        EXPECT_TRUE(printed.contains(QStringLiteral("SIGTERM received: closing"))) << printed.toStdString();
    }

    QTemporaryDir dir;
    RuntimeOptions options;
    std::unique_ptr<Runtime> runtime;
    QString printed;
};

TEST_F(RunningCycle, SigtermWithoutWindowsClosesInOrder)
{
    startWithRelaysOn();
    terminateAndRunTheLoop(nullptr);
    expectClosingState();
    IniFile settings(runtime->paths().settingsIni());
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Program"), QStringLiteral("Path")));
}

TEST_F(RunningCycle, SigtermWithWindowsRunsTheShellsClosingSteps)
{
    AppShell shell(*runtime);
    shell.openSettingsModal = [](SettingsWindow::Page) {};
    shell.show();
    startWithRelaysOn();
    terminateAndRunTheLoop(&shell);
    expectClosingState();
    EXPECT_EQ(shell.window().windowTitle(), QStringLiteral("Closing application.."));
    // The shell's writeSettings step: the "W" keys, First off.
    IniFile settings(runtime->paths().settingsIni());
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Form"), QStringLiteral("Width")));
    EXPECT_EQ(settings.readString(QStringLiteral("Application"), QStringLiteral("First")), QStringLiteral("0"));
}

TEST(TerminationSignals, RealProgramStopsCleanlyOnSigterm)
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
            p.waitForReadyRead(20);
            out += QString::fromUtf8(p.readAll());
            return out.contains(QStringLiteral("Relay1 (Boiler): ON")) || out.contains(QStringLiteral("state: running"));
        },
        20000))
        << out.toStdString();
    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(20000)) << out.toStdString();
    out += QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    const auto received = out.indexOf(QStringLiteral("SIGTERM received: closing"));
    ASSERT_GE(received, 0) << out.toStdString();
    const QString closing = out.mid(received);
    EXPECT_TRUE(closing.contains(QStringLiteral("state: stopped"))) << out.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("Relay1 (Boiler): stopped"))) << out.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("Relay12 (Doorbell): stopped"))) << out.toStdString();

    // The files are whole and readable.
    IniFile settings(dir.path() + QStringLiteral("/Data/settings.ini"));
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Program"), QStringLiteral("Path")));
    IniFile devices(dir.path() + QStringLiteral("/Data/devices.ini"));
    ASSERT_TRUE(devices.load());
    EXPECT_TRUE(devices.sectionExists(QStringLiteral("HA000001")));
}

} // namespace
