#include "app/termination.h"

#include "app/app_shell.h"
#include "app/main_window.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

namespace ha {

void closeOnTermination(TerminationSignals& termination, AppShell* shell, QTextStream& out)
{
    QObject::connect(&termination, &TerminationSignals::received, &termination, [shell, &out](int signalNumber) {
        out << (signalNumber == SIGINT ? "SIGINT" : "SIGTERM") << " received: closing" << Qt::endl;
        if (shell)
            shell->window().close();
        QCoreApplication::quit();
    });
}

} // namespace ha
