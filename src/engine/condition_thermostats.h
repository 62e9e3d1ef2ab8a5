#pragma once

// The High and Low expression texts of the three thermostat kinds. High is the
// condition to act as cell 2 says, Low the condition to act the other way.
// The builders write the default cells back into the row (cells 24, 25, 118,
// 119 "OR"; hysteresis cells 125, 132, 139 "1") so that a later save keeps them.
// Cells and readings that cannot be converted throw std::runtime_error.

#include "engine/condition_table.h"
#include "engine/sensor_readings.h"

#include <string>

namespace ha {

struct ThermostatExpressions {
    std::string high;
    std::string low;
    bool sensorMissing = false; // "Sensor N/A": both texts are "1 AND 1"
};

// Cell 29: "0" normal, "1" differential, "2" average.
ThermostatExpressions buildNormalThermostat(ConditionTable& table, int row, const SensorReadings& sensors);
ThermostatExpressions buildDifferentialThermostat(ConditionTable& table, int row, const SensorReadings& sensors);
ThermostatExpressions buildAverageThermostat(ConditionTable& table, int row, const SensorReadings& sensors);

} // namespace ha
