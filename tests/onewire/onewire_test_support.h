#pragma once

// Shared helpers of the 1-Wire tests: a Qt application for posted events, a
// receiver that records readings, and polling with a real-time limit.

#include "onewire/sensor_reading.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <ostream>
#include <mutex>
#include <thread>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ha::test {

inline QCoreApplication& coreApp()
{
    static int argc = 1;
    static char name[] = "onewire_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

class ReadingRecorder : public QObject {
public:
    std::vector<SensorReading> readings;

    // Delivers the events posted to this receiver so far.
    const std::vector<SensorReading>& deliver()
    {
        QCoreApplication::sendPostedEvents(this);
        return readings;
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == SensorReadingEvent::eventType())
            readings.push_back(static_cast<SensorReadingEvent*>(event)->reading());
    }
};

// Polls `done` until it holds or `limit` of real time has passed.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace ha::test
