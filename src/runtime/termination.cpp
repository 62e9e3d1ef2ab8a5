/*
 * Turns SIGINT or SIGTERM, received through TerminationSignals, into a console line, the optional
 * window closing and the end of the Qt event loop.
 */
#include "runtime/termination.h"

#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

namespace ha {

void closeOnTermination(TerminationSignals& termination, QTextStream& out, std::function<void()> closeWindows)
{
    QObject::connect(&termination, &TerminationSignals::received, &termination,
                     [closeWindows = std::move(closeWindows), &out](int signalNumber) {
                         out << (signalNumber == SIGINT ? "SIGINT" : "SIGTERM") << " received: closing" << Qt::endl;
                         if (closeWindows)
                             closeWindows();
                         QCoreApplication::quit();
                     });
}

} // namespace ha
