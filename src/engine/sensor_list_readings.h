#pragma once

// The thermostats' view of the 1-Wire sensor list: each sensor's value text,
// number and flags by identifier.

#include "engine/sensor_readings.h"
#include "onewire/sensor_list_model.h"

#include <functional>

namespace ha {

class SensorListReadings final : public SensorReadings {
public:
    SensorListReadings(const SensorListModel& list, std::function<bool()> roundCompleted)
        : list_(list), roundCompleted_(std::move(roundCompleted))
    {
    }

    std::optional<SensorValue> find(const QString& id) const override
    {
        const auto row = list_.lookup(id);
        if (!row)
            return std::nullopt;
        SensorValue r;
        r.valueText = row->valueText;
        r.number = row->value;
        r.failed = row->failed;
        r.powerOn = row->powerOn;
        r.missing = row->missing;
        r.notThermometer = row->notThermometer;
        return r;
    }

    bool roundCompleted() const override { return roundCompleted_ && roundCompleted_(); }

private:
    const SensorListModel& list_;
    std::function<bool()> roundCompleted_;
};

} // namespace ha
