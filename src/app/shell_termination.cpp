#include "app/shell_termination.h"

#include "app/app_shell.h"
#include "gui/mainwindow/main_window.h"
#include "runtime/termination.h"

namespace ha {

void closeOnTermination(TerminationSignals& termination, AppShell& shell, QTextStream& out)
{
    closeOnTermination(termination, out, [&shell] { shell.window().close(); });
}

} // namespace ha
