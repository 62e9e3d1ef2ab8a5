#pragma once

// A service stop (SIGTERM) or Ctrl+C (SIGINT) runs the program's closing
// order: with windows, the main window closes, which runs the shell's closing
// steps (lifecycle.h); then the event loop ends, and the caller runs the
// runtime's closing (Runtime::close), which is all there is without windows.

class QTextStream;

namespace ha {

class AppShell;
class TerminationSignals;

void closeOnTermination(TerminationSignals& termination, AppShell* shell, QTextStream& out);

} // namespace ha
