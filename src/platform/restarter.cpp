/*
 * Lets the program start a new copy of itself and lets that copy wait for the old one to end.
 * relaunchSelf() builds the arguments with relaunchArguments() and starts the executable detached.
 * At start-up, waitForPreviousCopy() reads the old pid back with waitForPidArgument() and polls
 * until that process has gone.
 */
#include "platform/restarter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <thread>

namespace ha {

QStringList relaunchArguments(const QStringList& current, qint64 pid)
{
    QStringList out;
    const QString option = QLatin1String(kWaitForPidOption);
    // Example: ["-v", "--wait-for-pid", "123"] with pid 456 becomes ["-v", "--wait-for-pid",
    // "456"]. The "=123" form is dropped too, so repeated restarts never pile up the option.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i] == option) {
            ++i; // and its value
            continue;
        }
        if (current[i].startsWith(option + u'='))
            continue;
        out << current[i];
    }
    out << option << QString::number(pid);
    return out;
}

qint64 waitForPidArgument(const QStringList& arguments)
{
    const QString option = QLatin1String(kWaitForPidOption);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString value;
        // The first occurrence decides. A bare option as the last argument is skipped, and a value
        // that is not a positive number gives 0.
        if (arguments[i] == option && i + 1 < arguments.size())
            value = arguments[i + 1];
        else if (arguments[i].startsWith(option + u'='))
            value = arguments[i].mid(option.size() + 1);
        else
            continue;
        bool ok = false;
        const qint64 pid = value.toLongLong(&ok);
        return ok && pid > 0 ? pid : 0;
    }
    return 0;
}

bool startDetachedProgram(const QString& program, const QStringList& arguments, QString* error)
{
    // Only an absolute path is started; anything else is refused with a message in `error`.
    if (!QFileInfo(program).isAbsolute()) {
        if (error)
            *error = QStringLiteral("%1 is not an absolute path").arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) {
        if (error)
            *error = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    return true;
}

bool relaunchSelf(QString* error)
{
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, which relaunchArguments does not expect.
    if (!args.isEmpty())
        args.removeFirst();
    return startDetachedProgram(QCoreApplication::applicationFilePath(),
                                relaunchArguments(args, QCoreApplication::applicationPid()), error);
}

bool waitForProcessExit(qint64 pid, std::chrono::milliseconds timeout)
{
    // A pid of 0 or less would make kill() address a process group or every process, so it is
    // treated as nothing to wait for.
    if (pid <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Only ESRCH means the process is gone. EPERM means it exists under another user, so the loop
    // keeps polling every 50 ms until the deadline.
    for (;;) {
        // Signal 0 only asks whether the process is still there.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool waitForPreviousCopy(const QStringList& arguments, std::chrono::milliseconds timeout)
{
    const qint64 pid = waitForPidArgument(arguments);
    // Without the option there is nothing to wait for, which counts as success.
    return pid == 0 || waitForProcessExit(pid, timeout);
}

} // namespace ha
