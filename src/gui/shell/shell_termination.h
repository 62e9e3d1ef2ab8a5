#pragma once

// A termination signal with windows: the main window closes first, running
// the shell's closing steps, then the runtime's closing order follows
// (runtime/termination.h).

class QTextStream;

namespace ha {

class AppShell;
class TerminationSignals;

void closeOnTermination(TerminationSignals& termination, AppShell& shell, QTextStream& out);

} // namespace ha
