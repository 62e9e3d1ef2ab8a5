// SIGTERM with windows: the main window closes first and runs the shell's
// closing steps, then the runtime's closing order follows.

#include "config/ini_file.h"
#include "gui/mainwindow/main_window.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/shell_termination.h"
#include "runtime/running_cycle.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::RunningCycle;

namespace {

TEST_F(RunningCycle, SigtermWithWindowsRunsTheShellsClosingSteps)
{
    AppShell shell(*runtime);
    shell.openSettingsModal = [](SettingsWindow::Page) {};
    shell.show();
    startWithRelaysOn();
    terminateAndRunTheLoop(
        [&shell](TerminationSignals& termination, QTextStream& out) { closeOnTermination(termination, shell, out); });
    expectClosingState();
    EXPECT_EQ(shell.window().windowTitle(), QStringLiteral("Closing application.."));
    // The shell's writeSettings step: the "W" keys, First off.
    IniFile settings(runtime->paths().settingsIni());
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.valueExists(QStringLiteral("Form"), QStringLiteral("Width")));
    EXPECT_EQ(settings.readString(QStringLiteral("Application"), QStringLiteral("First")), QStringLiteral("0"));
}

} // namespace
