#pragma once

// The program starting itself again after a persistent hardware failure: the
// new copy is started by the executable's absolute path with the current
// arguments and "--wait-for-pid <pid>", and waits for the old copy to end
// before it touches the boards.

#include <QString>
#include <QStringList>

#include <chrono>

namespace ha {

inline constexpr const char* kWaitForPidOption = "--wait-for-pid";

// The arguments for the new copy: `current` (without the program name) less
// any earlier --wait-for-pid, then --wait-for-pid `pid`.
QStringList relaunchArguments(const QStringList& current, qint64 pid);

// The pid after --wait-for-pid in `arguments`, 0 when there is none.
qint64 waitForPidArgument(const QStringList& arguments);

// Starts `program` (an absolute path) detached with `arguments`.
bool startDetachedProgram(const QString& program, const QStringList& arguments, QString* error);

// Starts this program again (QCoreApplication's path and arguments).
bool relaunchSelf(QString* error);

// Waits until process `pid` has ended, at most `timeout`; true when it has.
// Used once at start-up, before any window exists.
bool waitForProcessExit(qint64 pid, std::chrono::milliseconds timeout);

// At start-up: when `arguments` carry --wait-for-pid, waits for that copy to
// end. False when it is still running after `timeout`.
bool waitForPreviousCopy(const QStringList& arguments,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

} // namespace ha
