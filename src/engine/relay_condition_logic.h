#pragma once

// The per-relay work of the tick: the four relay timers and the evaluation of
// switch, thermostat and timer conditions.

#include "engine/condition_evaluator.h"
#include "engine/condition_logic.h"
#include "engine/condition_settings.h"

namespace ha {

class RelayConditionLogic final : public ConditionLogic {
public:
    // The program's one expression parser; the sensor readings may be null
    // (no 1-Wire side: thermostats are not evaluated).
    RelayConditionLogic(expr::TExpressionParser& parser, const SensorReadings* sensors);

    // "Show thermostat type" and "Show undefined status", read on every tick.
    ConditionSettings& settings() { return settings_; }
    void setSensorReadings(const SensorReadings* sensors) { evaluator_.setSensorReadings(sensors); }

    void ReadTDelayTimer(AutomationEngine& engine, RelayObject& relay, int row) override;
    void ReadTimerweeklyStatuses(AutomationEngine& engine, RelayObject& relay, int row) override;
    void ReadTimerPulseStatuses(AutomationEngine& engine, RelayObject& relay, int row) override;
    void ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row,
                       RelayOutputDriver::Handle handle) override;
    void ReadSinglePulse(AutomationEngine& engine, RelayObject& relay, int row) override;

private:
    ConditionSettings settings_;
    ConditionEvaluator evaluator_;
};

} // namespace ha
