#pragma once

namespace ha {

// The two settings that shape the thermostats' timer texts.
struct ConditionSettings {
    bool showThermostatType = false;  // "Show thermostat type"
    bool showUndefinedStatus = false; // "Show undefined status"
};

} // namespace ha
