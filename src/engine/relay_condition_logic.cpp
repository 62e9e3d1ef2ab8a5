/*
 * Forwards each per-relay call of the tick either to the free timer functions or to the
 * ConditionEvaluator, which is given settings_.
 */
#include "engine/relay_condition_logic.h"

#include "engine/relay_timers.h"

namespace ha {

RelayConditionLogic::RelayConditionLogic(expr::TExpressionParser& parser, const SensorReadings* sensors)
    : evaluator_(parser, sensors, settings_)
{
}

void RelayConditionLogic::ReadTDelayTimer(AutomationEngine& engine, RelayObject& relay, int row)
{
    // The ha:: prefix reaches the free function; unqualified, the name would find this member and
    // recurse.
    ha::ReadTDelayTimer(engine, relay, row);
}

void RelayConditionLogic::ReadTimerweeklyStatuses(AutomationEngine& engine, RelayObject& relay, int row)
{
    ha::ReadTimerweeklyStatuses(engine, relay, row);
}

void RelayConditionLogic::ReadTimerPulseStatuses(AutomationEngine& engine, RelayObject& relay, int row)
{
    ha::ReadTimerPulseStatuses(engine, relay, row);
}

void RelayConditionLogic::ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row,
                                        RelayOutputDriver::Handle handle)
{
    evaluator_.ProveriUslove(engine, relay, row, handle);
}

void RelayConditionLogic::ReadSinglePulse(AutomationEngine& engine, RelayObject& relay, int row)
{
    ha::ReadSinglePulse(engine, relay, row);
}

} // namespace ha
