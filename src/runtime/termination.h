#pragma once

// A service stop (SIGTERM) or Ctrl+C (SIGINT) runs the program's closing
// order: with windows, `closeWindows` closes the main window, which runs the
// shell's closing steps (lifecycle.h; gui/shell/shell_termination.h passes
// it); then the event loop ends, and the caller runs the runtime's closing
// (Runtime::close), which is all there is without windows.

#include <functional>

class QTextStream;

namespace ha {

class TerminationSignals;

void closeOnTermination(TerminationSignals& termination, QTextStream& out, std::function<void()> closeWindows = {});

} // namespace ha
