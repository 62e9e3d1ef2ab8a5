/*
 * Closes the shell's main window as the close action of the runtime's termination handling.
 */
#include "gui/shell/shell_termination.h"

#include "gui/mainwindow/main_window.h"
#include "gui/shell/app_shell.h"
#include "runtime/termination.h"

namespace ha {

void closeOnTermination(TerminationSignals& termination, AppShell& shell, QTextStream& out)
{
    closeOnTermination(termination, out, [&shell] { shell.window().close(); });
}

} // namespace ha
