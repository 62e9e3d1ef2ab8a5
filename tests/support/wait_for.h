#pragma once

// Runs the event loop until `done` holds or the time is up; returns `done()`.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ha::testing {

template <typename Pred>
bool waitFor(Pred done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace ha::testing
