// The wizard's opening and closing, its page flow and its Finish.
#include "authoring/wizard_flow.h"

#include "engine/relay_object.h"
#include "engine/timer_state.h"

#include <algorithm>

namespace ha {

namespace {

// The table is indexed by WizardPage's value, so the entries follow the enum's order; canNext
// reads the next flag and back reads the back flag of these entries.
constexpr WizardPageInfo kPages[kWizardPageCount] = {
    {"pgTip", "Function of Relay", false, true, true, false},
    {"pgSwitch", "On or OFF mode", true, true, true, false},
    {"pgSwitchUslovi", "Switch mode - define conditions", true, false, true, false},
    {"pgFinish", "Finish creating the relay conditions", false, false, false, true},
    {"pgtermostat", "Relay as normal thermostat", true, false, true, false},
    {"pgtimertip", "Timer mode", true, true, true, false},
    {"pgPulse", "Pulse mode", true, false, true, false},
    {"pgWeekly", "Daily (weekly) timer", true, false, true, false},
    {"pgdelaytimer", "ON-OFF delay timer", true, false, true, false},
    {"pgchosetermostat", "Define type of thermostat", true, true, true, false},
    {"pgdifferential", "Differential thermostat", true, false, true, false},
    {"pgsinglepulse", "Single pulse", true, false, true, false},
    {"pgavaregethermostat", "Average temperature thermostat", true, false, true, false},
};

void sortByNumber(QList<RelayRef>& relays)
{
    // A stable sort keeps the given order among relays with the same number.
    std::stable_sort(relays.begin(), relays.end(),
                     [](const RelayRef& a, const RelayRef& b) { return a.number < b.number; });
}

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

namespace wizard_texts {

QString functionText(ConditionFunction function)
{
    switch (function) {
    case ConditionFunction::Switch:
        return QStringLiteral("Standard function of relay as simple switch, but other relays statuses can affect "
                              "on status of selected relay. ");
    case ConditionFunction::Thermostat:
        return QStringLiteral("In combination with 1-wire sensors, each relay can be set to work in thermostat mode.");
    case ConditionFunction::Timer:
        return QStringLiteral("Timer mode gives you ability to set different time conditions to change relay "
                              "statuses. ");
    case ConditionFunction::None: break;
    }
    return {};
}

QString thermostatTypeText(ThermostatType type)
{
    switch (type) {
    case ThermostatType::Normal:
        return QStringLiteral("Normal mode - you can define up and down sensors temperature limits for switching OFF "
                              "or ON selected relay.");
    case ThermostatType::Differential:
        return QStringLiteral("Differential thermostat - switch OFF or ON selected relay if sensor temperature(T1) "
                              "is greater or less from sensor temperature (T2) regardless of current temperatures. "
                              "Next conditions are examples: T1>T2, T1<T2, (T1>T2)AND(T1>80), etc... ");
    case ThermostatType::Average:
        return QStringLiteral("Turn On\\Off Relay depending on the average temperature of two or more temperature "
                              "sensors");
    case ThermostatType::None: break;
    }
    return {};
}

} // namespace wizard_texts

const WizardPageInfo& wizardPageInfo(WizardPage page)
{
    // An out-of-range page reads the first or last entry instead of reading past the table.
    return kPages[std::clamp(static_cast<int>(page), 0, kWizardPageCount - 1)];
}

bool WizardFlow::confirm(const QString& question) const
{
    // Without a confirm callback every question counts as yes, so Back and Finish go ahead;
    // without a message callback, messages are dropped.
    return prompts_.confirm ? prompts_.confirm(question) : true;
}

void WizardFlow::message(MessageKind kind, const QString& text) const
{
    if (prompts_.message)
        prompts_.message(kind, text);
}

void WizardFlow::rebuild()
{
    // The weekly page state and the selections are synced into state_ first, since the builder
    // reads only state_.
    state_.weekly = weekly_.state();
    syncSwitchSelection();
    syncNormalSelection();
    syncDifferentialSelection();
    syncLimits();
    description_ = builder_.build(state_);
}

QString WizardFlow::tick()
{
    // It rebuilds only while the timer runs, between open and Finish or close; otherwise the last
    // description is returned unchanged.
    if (timerRunning_)
        rebuild();
    return description_;
}

void WizardFlow::emptyWorkingRow()
{
    builder_.clear();
    description_.clear();
}

// ---------------------------------------------------------------- opening and closing

void WizardFlow::open(const WizardInputs& inputs)
{
    inputs_ = inputs;
    open_ = true;
    page_ = WizardPage::Tip;
    explanation_.clear();
    // open does not reset the thermostat type, so an earlier choice and its explanation are shown
    // again.
    thermostatExplanation_ = wizard_texts::thermostatTypeText(state_.thermostatType);
    conditionName_.clear();
    // Each open starts with an empty working row and description, and with the timer running so
    // tick rebuilds.
    emptyWorkingRow();
    state_.unit = inputs.unit;
    checkedCount_ = 0;
    averageText_ = QStringLiteral("0.0");
    timerRunning_ = true;

    state_.function = ConditionFunction::None;
    state_.relayType = OnOff::None;
    state_.relay.reset();
    relayTypeEnabled_ = true;
    // No relay is chosen until a preselection or chooseRelay sets one.
    relayIndex_ = -1;

    // Relays offered: those without a condition in any row, so that after Stop a
    // relay with a condition is still not offered (its section would be overwritten).
    relayList_.clear();
    resetRelays_.clear();
    resetRelayIndex_ = -1;
    state_.delay.resetRelay.reset();
    for (const RelayRef& r : inputs.relays) {
        // conditionRowOfRelay gives 0 when no row holds the relay; without a table, every relay is
        // offered.
        const bool hasCondition = inputs.table && conditionRowOfRelay(*inputs.table, r.number) != 0;
        if (!hasCondition)
            relayList_.append(r);
        // Relays whose cell 53 in the table holds "3" are collected for the reset list.
        if (inputs.table && inputs.table->cell(r.number, 53) == QLatin1String("3"))
            resetRelays_.append(r);
    }
    sortByNumber(relayList_);
    sortByNumber(resetRelays_);
    // The message comes only when there are relays and every one of them already has a condition.
    if (!inputs.relays.isEmpty() && relayList_.isEmpty())
        message(MessageKind::Plain, wizard_texts::kAllRelaysHaveConditions);

    clearSwitchPage();
    // The switch page offers every relay, with or without conditions; the configured relay is
    // taken out only when its conditions page is entered.
    switch_.available = inputs.relays;
    sortByNumber(switch_.available);
    switch_.used.clear();
    clearNormalPage();
    normal_.available.clear();
    normal_.used.clear();
    // Choices of an earlier use must not leak into this condition's row.
    clearDifferentialChoices();
    differential_.t1List.clear();
    differential_.t2List.clear();
    state_.average.rows.clear();

    // The weekly page, timer type and differential threshold start empty on every open.
    weekly_.reset();
    state_.timerType = TimerType::None;
    state_.differential.threshold = 0;

    if (!inputs.preselect.isEmpty()) {
        // When several relays match the preselected text the last one wins; no match leaves the
        // relay unchosen.
        for (int i = 0; i < relayList_.size(); ++i)
            if (relayList_[i].listText == inputs.preselect)
                relayIndex_ = i;
    }
    if (relayIndex_ >= 0)
        state_.relay = relayList_[relayIndex_];
    reevaluateNext();
}

void WizardFlow::close()
{
    // close stops the timer and empties the relay and sensor lists; the function and timer type
    // stay until the next open resets them.
    open_ = false;
    relayList_.clear();
    relayIndex_ = -1;
    state_.relay.reset();
    timerRunning_ = false;
    emptyWorkingRow();
    clearSwitchPage();
    switch_.available.clear();
    switch_.used.clear();
    clearNormalPage();
    normal_.available.clear();
    normal_.used.clear();
}

// ---------------------------------------------------------------- choices of the first pages

void WizardFlow::reevaluateNext()
{
    nextEnabled_[static_cast<int>(WizardPage::Tip)] = state_.function != ConditionFunction::None;
    // With the Timer function and a relay chosen, Switch's Next is open without a relay type,
    // since a timer never gets one.
    nextEnabled_[static_cast<int>(WizardPage::Switch)] =
        state_.relay && (state_.function == ConditionFunction::Timer || state_.relayType != OnOff::None);
    nextEnabled_[static_cast<int>(WizardPage::TimerType)] = state_.timerType != TimerType::None;
}

void WizardFlow::chooseFunction(ConditionFunction function)
{
    state_.function = function;
    explanation_ = wizard_texts::functionText(function);
    // The function is still stored and explained before the warning; the early return skips
    // reevaluateNext.
    if (function == ConditionFunction::Thermostat && !inputs_.sensorListVisible) {
        message(MessageKind::Information, wizard_texts::kSensorsNotIncluded);
        return; // the Next button keeps its state
    }
    reevaluateNext();
}

void WizardFlow::chooseRelay(int index)
{
    // Any index outside the list clears the chosen relay.
    relayIndex_ = index >= 0 && index < relayList_.size() ? index : -1;
    if (relayIndex_ >= 0)
        state_.relay = relayList_[relayIndex_];
    else
        state_.relay.reset();
    reevaluateNext();
}

void WizardFlow::chooseRelayType(OnOff type)
{
    // The type is ignored when the function is Timer, since leaving the Tip page enables it only
    // for Switch and Thermostat.
    if (!relayTypeEnabled_)
        return;
    state_.relayType = type;
    reevaluateNext();
}

void WizardFlow::chooseThermostatType(ThermostatType type)
{
    state_.thermostatType = type;
    // Choosing a thermostat type leaves the Next flags alone; canNext reads the type itself.
    thermostatExplanation_ = wizard_texts::thermostatTypeText(type);
}

void WizardFlow::chooseTimerType(TimerType type)
{
    // The timer type page's Next opens once any type is chosen.
    state_.timerType = type;
    reevaluateNext();
}

// ---------------------------------------------------------------- frame buttons

bool WizardFlow::canNext() const
{
    if (!wizardPageInfo(page_).next)
        return false;
    // The thermostat type page is judged directly from the type rather than from nextEnabled_,
    // which reevaluateNext does not set for it.
    if (page_ == WizardPage::ThermostatType)
        return state_.thermostatType != ThermostatType::None;
    return nextEnabled_[static_cast<int>(page_)];
}

void WizardFlow::next()
{
    if (!canNext())
        return;
    switch (page_) {
    case WizardPage::Tip:
        // Each pass through Tip clears the relay type, so a type chosen for an earlier function is
        // never carried over.
        state_.relayType = OnOff::None;
        relayTypeEnabled_ = state_.function == ConditionFunction::Switch
            || state_.function == ConditionFunction::Thermostat;
        reevaluateNext();
        toPage(WizardPage::Switch);
        return;
    case WizardPage::Switch:
        if (state_.function == ConditionFunction::Switch)
            enterSwitchConditions();
        else if (state_.function == ConditionFunction::Thermostat)
            enterThermostat();
        else if (state_.function == ConditionFunction::Timer)
            toPage(WizardPage::TimerType);
        return;
    case WizardPage::TimerType: enterTimer(); return;
    case WizardPage::ThermostatType:
        switch (state_.thermostatType) {
        case ThermostatType::Normal:
            // The normal page's available list is filled with every sensor.
            normal_.available = inputs_.sensors;
            toPage(WizardPage::NormalThermostat);
            return;
        case ThermostatType::Differential:
            // Both differential lists start with every sensor.
            differential_.t1List = inputs_.sensors;
            differential_.t2List = inputs_.sensors;
            resetDifferentialPage();
            toPage(WizardPage::Differential);
            return;
        case ThermostatType::Average:
            // An empty sensor list never gets here, because enterThermostat stops it; one sensor
            // cannot form an average.
            if (inputs_.sensors.size() == 1) {
                message(MessageKind::InformationCancel, wizard_texts::kOnlyOneSensor);
                return;
            }
            // Rows are built fresh and unchecked from the sensor list, and then the average is
            // recomputed.
            state_.average.rows.clear();
            for (const SensorListEntry& s : inputs_.sensors)
                state_.average.rows.append({s.id, s.name, s.temperature, false});
            recomputeAverage();
            toPage(WizardPage::Average);
            return;
        case ThermostatType::None: return;
        }
        return;
    default: return;
    }
}

void WizardFlow::enterSwitchConditions()
{
    switch_.used.clear();
    const int configured = relayNumber();
    // The relay being configured is removed so that it cannot be a condition of itself; Back
    // restores the full list.
    switch_.available.removeIf([configured](const RelayRef& r) { return r.number == configured; });
    // Nothing is selected on the conditions page when it opens.
    switch_.selected = -1;
    toPage(WizardPage::SwitchConditions);
}

void WizardFlow::enterThermostat()
{
    // Without sensors the wizard stays on the Switch page after the error.
    if (inputs_.sensors.isEmpty()) {
        message(MessageKind::ErrorCancel, wizard_texts::kSensorsNotDetected);
        return;
    }
    thermostatExplanation_ = wizard_texts::thermostatTypeText(state_.thermostatType);
    toPage(WizardPage::ThermostatType);
}

void WizardFlow::enterTimer()
{
    switch (state_.timerType) {
    case TimerType::Pulse: toPage(WizardPage::Pulse); return;
    case TimerType::Weekly: toPage(WizardPage::Weekly); return;
    case TimerType::Delay: toPage(WizardPage::Delay); return;
    case TimerType::SinglePulse: toPage(WizardPage::SinglePulse); return;
    // None cannot reach here, because canNext requires a timer type.
    case TimerType::None: return;
    }
}

void WizardFlow::back()
{
    if (!wizardPageInfo(page_).back)
        return;
    switch (page_) {
    case WizardPage::Switch: toPage(WizardPage::Tip); return;
    case WizardPage::SwitchConditions:
        // Only a page that already has conditions used asks before discarding.
        if (!switch_.used.isEmpty() && !confirm(wizard_texts::kDiscard))
            return;
        resetSwitchPage();
        emptyWorkingRow();
        // This restores every relay, including the configured one removed on the way in.
        switch_.available = inputs_.relays;
        sortByNumber(switch_.available);
        toPage(WizardPage::Switch);
        return;
    case WizardPage::ThermostatType: toPage(WizardPage::Switch); return;
    case WizardPage::NormalThermostat:
        if (!normal_.used.isEmpty() && !confirm(wizard_texts::kDiscard))
            return;
        resetNormalPage();
        emptyWorkingRow();
        normal_.available.clear();
        toPage(WizardPage::ThermostatType);
        return;
    case WizardPage::Differential:
        // The differential, pulse and weekly pages always ask before discarding.
        if (!confirm(wizard_texts::kDiscard))
            return;
        resetDifferentialPage();
        emptyWorkingRow();
        differential_.t1List.clear();
        differential_.t2List.clear();
        toPage(WizardPage::ThermostatType);
        return;
    case WizardPage::Average:
        // The average page leaves without asking.
        emptyWorkingRow();
        state_.average.rows.clear(); // refilled on the way in; no stale checks behind the page
        checkedCount_ = 0;
        averageText_ = QStringLiteral("0.0");
        toPage(WizardPage::ThermostatType);
        return;
    case WizardPage::TimerType: toPage(WizardPage::Switch); return;
    case WizardPage::Pulse:
        if (!confirm(wizard_texts::kDiscard))
            return;
        resetPulsePage();
        emptyWorkingRow();
        toPage(WizardPage::TimerType);
        return;
    case WizardPage::Weekly:
        if (!confirm(wizard_texts::kDiscard))
            return;
        weekly_.emptyFields();
        emptyWorkingRow();
        toPage(WizardPage::TimerType);
        return;
    case WizardPage::Delay:
        emptyWorkingRow();
        chooseResetRelay(-1);
        toPage(WizardPage::TimerType);
        return;
    case WizardPage::SinglePulse:
        emptyWorkingRow();
        toPage(WizardPage::TimerType);
        return;
    default: return;
    }
}

bool WizardFlow::canFinish() const
{
    switch (page_) {
    case WizardPage::SwitchConditions:
        // Finish needs at least one used condition, no open joiner, and the list of available
        // items disabled.
        return !switch_.used.isEmpty() && state_.switchPage.joiner == Joiner::None && !switch_.availableEnabled;
    case WizardPage::NormalThermostat:
        return !normal_.used.isEmpty() && state_.normal.sensorJoiner == Joiner::None && !normal_.availableEnabled;
    case WizardPage::Differential: return differentialControls().finish;
    // An average needs two or more checked sensors.
    case WizardPage::Average: return checkedCount_ > 1;
    case WizardPage::Pulse:
    case WizardPage::Weekly:
    case WizardPage::Delay:
    case WizardPage::SinglePulse: return true;
    default: return false;
    }
}

void WizardFlow::finishPage()
{
    if (!canFinish())
        return;
    rebuild(); // the last change of the page counts, even within the timer's 200 ms
    // Declining keeps the page open, showing the rebuilt description.
    if (!confirm(wizard_texts::kFinishQuestion))
        return;
    // Only the pulse and weekly pages pass through the builder's extra confirmation.
    if (page_ == WizardPage::Pulse || page_ == WizardPage::Weekly)
        builder_.confirmTimerPageFinish(state_);
    // Stopping the timer freezes the description at what was confirmed; the condition name is read
    // from cell 39 of the built row.
    timerRunning_ = false;
    conditionName_ = builder_.row()[39];
    toPage(WizardPage::Finish);
}

QString WizardFlow::problemBeforeWrite(const ConditionTable& table) const
{
    const int relay = relayNumber();
    // A zero relay number, or a built row whose cell 1 names a different relay, means no relay for
    // this row: relay 5 with an empty cell 1 fails here.
    if (relay == 0 || builder_.row()[1] != QString::number(relay))
        return QStringLiteral("No relay is chosen for the condition.");
    // A relay that already has a row in the table is refused, and the message names it by its list
    // text.
    if (conditionRowOfRelay(table, relay) != 0)
        return wizard_texts::kAlreadyHasCondition.arg(state_.relay->listText);
    return {};
}

// ---------------------------------------------------------------- the relay object after Finish

void applyFinishedCondition(RelayObject& relay, ConditionFunction function, const ConditionRow& row,
                            DelayTimerState& delay)
{
    // Sets the relay's type and timer text from the finished condition's function; only a timer
    // reads the row.
    switch (function) {
    case ConditionFunction::Switch:
        relay.SetTipRelea(TtipRelea::rtSwitch);
        relay.SetTajmerTekst(QStringLiteral("Switch"));
        return;
    case ConditionFunction::Thermostat:
        relay.SetTipRelea(TtipRelea::rtThermostat);
        relay.SetTajmerTekst(QStringLiteral("Thermostat"));
        return;
    case ConditionFunction::Timer:
        relay.SetTipRelea(TtipRelea::rtTimer);
        relay.SetTajmerTekst(QStringLiteral("00:00:00"));
        // Cell 12 becomes the relay's Interval when it holds a whole number.
        if (const auto interval = wholeNumber(row[12]))
            relay.Interval = *interval;
        // Cell 53 chooses the timer text: "3" shows cell 31 in milliseconds, e.g. "250msec"; "2"
        // starts the delay countdown from cell 30 and shows "00:00"; other values keep "00:00:00".
        if (row[53] == QLatin1String("3")) {
            relay.SetTajmerTekst(row[31] + QStringLiteral("msec"));
        } else if (row[53] == QLatin1String("2")) {
            if (const auto seconds = wholeNumber(row[30]))
                delay.Remaining = *seconds;
            delay.Running = 1;
            relay.SetTajmerTekst(QStringLiteral("00:00"));
        }
        return;
    case ConditionFunction::None: return;
    }
}

void applyFailedCondition(RelayObject& relay)
{
    // The relay falls back to a switch with an empty timer text.
    relay.SetTipRelea(TtipRelea::rtSwitch);
    relay.SetTajmerTekst(QString());
}

} // namespace ha
