#pragma once

// What the thermostats read of the 1-Wire side: the sensor list's reading for a
// sensor identifier and whether acquisition has completed a round. The runtime
// adapts the sensor list to this; tests use a plain map.

#include <QString>

#include <optional>

namespace ha {

struct SensorValue {
    QString valueText;            // as the list shows it: "21.5°C", "-100er"
    std::optional<double> number; // the number in the value text
    bool failed = false;          // the thread's failed reading (-100 °C / -148 °F)
    bool powerOn = false;         // the DS18B20 power-on value (85 °C / 185 °F)
    bool missing = false;         // did not answer in the last completed pass
    bool notThermometer = false;  // a device without a temperature

    // Failed and power-on readings are decided by the flags, never by the
    // number, so a real 85.0 °F is a temperature and a failed -148 °F is not.
    bool failedValue() const { return failed || powerOn; }
    bool absent() const { return missing || valueText == QLatin1String("-100er"); }
    bool usable() const { return number.has_value() && !failedValue() && !absent() && !notThermometer; }
};

class SensorReadings {
public:
    virtual ~SensorReadings() = default;
    // The sensor list row whose caption is `id`; nullopt when there is none.
    virtual std::optional<SensorValue> find(const QString& id) const = 0;
    // The acquisition thread exists and has completed at least one round;
    // thermostats are neither evaluated nor written before that.
    virtual bool roundCompleted() const = 0;
};

} // namespace ha
