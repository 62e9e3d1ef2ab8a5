#pragma once

// ProveriUslove: decides one relay's output on one tick. Switch and thermostat
// rows become expression texts that the evaluator decides; timer rows are
// written from the state the relay timers keep. Also answers a pending web
// request for the relay and drives its single pulse.

#include "boards/relay_output_driver.h"
#include "engine/condition_settings.h"

namespace ha {

namespace expr {
class TExpressionParser;
}

class AutomationEngine;
class RelayObject;
class SensorReadings;

class ConditionEvaluator {
public:
    // `sensors` may be null: thermostats then wait like before the first
    // reading round. The parser, the readings and the settings must outlive
    // the evaluator.
    ConditionEvaluator(expr::TExpressionParser& parser, const SensorReadings* sensors,
                       const ConditionSettings& settings);

    void setSensorReadings(const SensorReadings* sensors) { sensors_ = sensors; }

    void ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row, RelayOutputDriver::Handle handle);

private:
    bool thermostatsRun() const;

    expr::TExpressionParser& parser_;
    const SensorReadings* sensors_;
    const ConditionSettings& settings_;
};

} // namespace ha
