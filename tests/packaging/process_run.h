/*
 * Starts a program, waits for it to end and returns its exit code together with its standard
 * output and error as UTF-8 text. A start that fails within 10 seconds, a crash, or a run past the
 * timeout each leave exitCode at -1, so a caller can test exitCode alone. In those cases err names
 * the cause.
 */
#pragma once

// Runs a program to its end and keeps what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ha::test {

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProcessRun runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                             const QString& workingDirectory = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    ProcessRun r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("cannot start ") + program;
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // A timed-out program is killed and reaped; whatever it printed is dropped, and only the
        // timeout message is kept in err.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out: ") + program;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace ha::test
