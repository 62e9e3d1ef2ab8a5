#pragma once

// Wizard states as the user reaches them page by page, for the builder tests
// and the demo program.
#include "authoring/row_builder.h"
#include "authoring/wizard_state.h"

#include <functional>
#include <vector>

namespace ha::replay {

using Step = std::function<void(WizardState&)>;

inline RelayRef relay(int number, const QString& name)
{
    return {number, QStringLiteral("Relay%1 (%2)").arg(number).arg(name)};
}

inline WizardState start(ConditionFunction function, const RelayRef& r, OnOff type = OnOff::None)
{
    WizardState s;
    s.function = function;
    s.relay = r;
    s.relayType = type;
    return s;
}

inline WizardState thermostat(const RelayRef& r, OnOff type, ThermostatType kind)
{
    WizardState s = start(ConditionFunction::Thermostat, r, type);
    s.thermostatType = kind;
    return s;
}

inline WizardState timer(const RelayRef& r, TimerType kind)
{
    WizardState s = start(ConditionFunction::Timer, r);
    s.timerType = kind;
    return s;
}

// Runs the builder after the first state and after every step, as the
// wizard's description timer does while the user works.
inline QString play(RowBuilder& builder, WizardState state, const std::vector<Step>& steps)
{
    QString description = builder.build(state);
    for (const Step& step : steps) {
        step(state);
        description = builder.build(state);
    }
    return description;
}

// Switch page: pick a relay and its state, then ">>".
inline std::vector<Step> switchTerm(const RelayRef& watched, OnOff state, Joiner joinerBefore = Joiner::None)
{
    return {
        [=](WizardState& s) {
            s.switchPage.joiner = joinerBefore; // chosen before "Next >>", kept while disabled
            s.switchPage.selected = watched;
            s.switchPage.state = state;
        },
        [](WizardState& s) { // ">>"
            s.switchPage.selected.reset();
            s.switchPage.state = OnOff::None;
            s.switchPage.joiner = Joiner::None;
            ++s.switchPage.usedCount;
        },
    };
}

// Normal thermostat page: set the limits, pick a sensor, then ">>".
inline std::vector<Step> normalTerm(const SensorRef& sensor, const QString& high, const QString& low,
                                    Joiner sensorJoinerBefore = Joiner::None)
{
    return {
        [=](WizardState& s) {
            s.normal.sensorJoiner = sensorJoinerBefore;
            s.normal.high = high;
            s.normal.low = low;
            s.normal.selected = sensor;
        },
        [](WizardState& s) { // ">>"
            s.normal.selected.reset();
            s.normal.sensorJoiner = Joiner::None;
            ++s.normal.usedCount;
        },
    };
}

// Differential page "Next>>": clears the term's choices and moves to the next term.
inline Step nextDifferentialTerm()
{
    return [](WizardState& s) {
        DifferentialPageState& d = s.differential;
        d.termJoiner = Joiner::None;
        d.reference = ReferenceKind::None;
        d.comparison = Comparison::None;
        d.t1.reset();
        d.t2.reset();
        ++d.term;
    };
}

inline std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace ha::replay
