#pragma once

// One device found by the acquisition thread, carried by value in the sensor
// message so that a late receiver never mixes it up with a later device.

#include "onewire/temperature.h"

#include <QEvent>
#include <QString>

#include <cstdint>

namespace ha {

// The sensor message number; the event type is this number when Qt has it free.
inline constexpr int kSensorMessage = 1032;

struct SensorReading {
    std::uint64_t threadId = 0;   // the posting thread; stale threads are ignored
    QString romId;                // 16 hex digits, ROM byte 7 first, family code last
    std::uint8_t family = 0;
    QString description;          // family description, empty for an unknown family
    bool isThermometer = false;   // DS18B20 / DS18S20; others carry no temperature
    double temperature = 0.0;     // in `degrees`; only meaningful for a thermometer
    TDegrees degrees = dgCelsius;
    bool failed = false;          // the read failed (-100 °C / -148 °F)
    bool powerOn = false;         // the 85 °C power-on value
    int pass = 0;                 // completed passes (`Brojmerenja`) when posted

    // Only a sound reading of a thermometer may be stored or used by a thermostat.
    bool storable() const { return isThermometer && !failed && !powerOn; }
};

class SensorReadingEvent : public QEvent {
public:
    explicit SensorReadingEvent(SensorReading reading);
    static QEvent::Type eventType();
    const SensorReading& reading() const { return reading_; }

private:
    SensorReading reading_;
};

} // namespace ha
