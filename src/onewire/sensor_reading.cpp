#include "onewire/sensor_reading.h"

#include <utility>

namespace ha {

SensorReadingEvent::SensorReadingEvent(SensorReading reading)
    : QEvent(eventType()), reading_(std::move(reading))
{
}

QEvent::Type SensorReadingEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(kSensorMessage));
    return type;
}

} // namespace ha
