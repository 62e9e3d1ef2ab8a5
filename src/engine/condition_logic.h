#pragma once

// The per-relay work of a tick: the relay timers and the evaluation of the
// relay's condition. The engine calls these in the cycle's order.

#include "boards/relay_output_driver.h"

namespace ha {

class AutomationEngine;
class RelayObject;

class ConditionLogic {
public:
    virtual ~ConditionLogic() = default;
    virtual void ReadTDelayTimer(AutomationEngine& engine, RelayObject& relay, int row) = 0;
    virtual void ReadTimerweeklyStatuses(AutomationEngine& engine, RelayObject& relay, int row) = 0;
    virtual void ReadTimerPulseStatuses(AutomationEngine& engine, RelayObject& relay, int row) = 0;
    virtual void ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row,
                               RelayOutputDriver::Handle handle) = 0;
    // Opens a single pulse's window after a hand toggle.
    virtual void ReadSinglePulse(AutomationEngine& engine, RelayObject& relay, int row) = 0;
};

// Answers web requests for relays with a condition and does nothing else;
// stands in until conditions are evaluated.
class PassiveConditionLogic final : public ConditionLogic {
public:
    void ReadTDelayTimer(AutomationEngine&, RelayObject&, int) override {}
    void ReadTimerweeklyStatuses(AutomationEngine&, RelayObject&, int) override {}
    void ReadTimerPulseStatuses(AutomationEngine&, RelayObject&, int) override {}
    void ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row,
                       RelayOutputDriver::Handle handle) override;
    void ReadSinglePulse(AutomationEngine&, RelayObject&, int) override {}
};

} // namespace ha
