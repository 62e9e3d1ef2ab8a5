// The wizard's switch and thermostat pages.
#include "authoring/condition_formats.h"
#include "authoring/wizard_flow.h"

#include <algorithm>

namespace ha {

namespace {

// Copies only the id and the name of a sensor list entry into the reference that the wizard state
// keeps.
SensorRef sensorRef(const SensorListEntry& s)
{
    return {s.id, s.name};
}

// True only for 0 to size-1, so the -1 that means "no selection", and an index left stale by a
// takeAt, both fail without any special case.
template <typename List>
bool validIndex(const List& list, int index)
{
    return index >= 0 && index < list.size();
}

} // namespace

// Copies the view's selected index into the state as a relay reference. An index out of range
// resets the optional instead, and usedCount always follows the used list.
void WizardFlow::syncSwitchSelection()
{
    SwitchPageState& page = state_.switchPage;
    if (validIndex(switch_.available, switch_.selected))
        page.selected = switch_.available[switch_.selected];
    else
        page.selected.reset();
    page.usedCount = static_cast<int>(switch_.used.size());
}

void WizardFlow::syncNormalSelection()
{
    NormalThermostatPageState& page = state_.normal;
    if (validIndex(normal_.available, normal_.selected))
        page.selected = sensorRef(normal_.available[normal_.selected]);
    else
        page.selected.reset();
    page.usedCount = static_cast<int>(normal_.used.size());
}

// T1 and T2 are resolved separately, so one can hold a sensor while the other is reset.
void WizardFlow::syncDifferentialSelection()
{
    DifferentialPageState& page = state_.differential;
    if (validIndex(differential_.t1List, differential_.t1))
        page.t1 = sensorRef(differential_.t1List[differential_.t1]);
    else
        page.t1.reset();
    if (validIndex(differential_.t2List, differential_.t2))
        page.t2 = sensorRef(differential_.t2List[differential_.t2]);
    else
        page.t2.reset();
}

// The state receives the limit texts exactly as shown, not the tenths counters behind them.
void WizardFlow::syncLimits()
{
    state_.normal.high = normal_.highText;
    state_.normal.low = normal_.lowText;
    state_.average.temperature = averageTemperatureText_;
    state_.average.hysteresis = averageHysteresisText_;
}

// ---------------------------------------------------------------- switch page

void WizardFlow::clearSwitchPage()
{
    // Leaves both relay lists untouched and returns the controls to their first-term state: list
    // and On/Off enabled, joiner disabled, page state defaulted.
    switch_.selected = -1;
    switch_.availableEnabled = true;
    switch_.stateEnabled = true;
    switch_.joinerEnabled = false;
    state_.switchPage = {};
}

// Ignored while the list is disabled, which lasts from a move until "Next >>". An out-of-range
// index clears the selection.
void WizardFlow::selectSwitchRelay(int index)
{
    if (switch_.availableEnabled)
        switch_.selected = validIndex(switch_.available, index) ? index : -1;
}

void WizardFlow::chooseSwitchState(OnOff state)
{
    if (switch_.stateEnabled)
        state_.switchPage.state = state;
}

void WizardFlow::chooseSwitchJoiner(Joiner joiner)
{
    if (switch_.joinerEnabled)
        state_.switchPage.joiner = joiner;
}

// A move needs the list enabled, a valid selection and an On/Off state chosen.
bool WizardFlow::canMoveSwitchRelay() const
{
    return switch_.availableEnabled && validIndex(switch_.available, switch_.selected)
        && state_.switchPage.state != OnOff::None;
}

void WizardFlow::moveSwitchRelay()
{
    if (!canMoveSwitchRelay())
        return;
    rebuild(); // the term is written while its relay is still selected
    // takeAt shifts the later entries, which is why the selection is reset to -1 right after.
    const RelayRef moved = switch_.available.takeAt(switch_.selected);
    // A relay whose list text is already in `used` is not appended twice, but it still leaves
    // `available`.
    const bool listed = std::any_of(switch_.used.cbegin(), switch_.used.cend(),
                                    [&](const RelayRef& r) { return r.listText == moved.listText; });
    if (!listed)
        switch_.used.append(moved);
    switch_.selected = -1;
    switch_.availableEnabled = false;
    state_.switchPage.state = OnOff::None;
    switch_.stateEnabled = false;
    state_.switchPage.joiner = Joiner::None;
    // With four relays used the joiner stays disabled. canNextSwitchTerm also needs at most three,
    // so after the fourth move no further term can start.
    switch_.joinerEnabled = switch_.used.size() < 4; // no fifth term
    syncSwitchSelection();
}

bool WizardFlow::canNextSwitchTerm() const
{
    // Enabled only right after a move (list disabled), with a joiner chosen and at most three
    // relays used.
    return state_.switchPage.joiner != Joiner::None && switch_.used.size() <= 3 && !switch_.availableEnabled;
}

void WizardFlow::nextSwitchTerm()
{
    if (!canNextSwitchTerm())
        return;
    switch_.joinerEnabled = false; // keeps its choice: it joins the next term
    switch_.availableEnabled = true;
    switch_.selected = -1;
    switch_.stateEnabled = true;
    // The state is cleared, so the next move needs a fresh On/Off choice.
    state_.switchPage.state = OnOff::None;
}

void WizardFlow::resetSwitchPage()
{
    // Every used relay goes back to `available`, sorted by relay number. stable_sort keeps entries
    // with equal numbers in their current order.
    switch_.available.append(switch_.used);
    switch_.used.clear();
    std::stable_sort(switch_.available.begin(), switch_.available.end(),
                     [](const RelayRef& a, const RelayRef& b) { return a.number < b.number; });
    clearSwitchPage();
    // The builder is reset too, dropping the terms already written for this page.
    builder_.resetSwitchPage();
}

// ---------------------------------------------------------------- normal thermostat page

void WizardFlow::clearNormalPage()
{
    // Leaves the off joiner, the limits and both sensor lists as they are.
    normal_.selected = -1;
    normal_.availableEnabled = true;
    normal_.sensorJoinerEnabled = false;
    state_.normal.selected.reset();
    state_.normal.usedCount = 0;
    state_.normal.sensorJoiner = Joiner::None;
}

void WizardFlow::selectNormalSensor(int index)
{
    if (normal_.availableEnabled)
        normal_.selected = validIndex(normal_.available, index) ? index : -1;
}

void WizardFlow::chooseSensorJoiner(Joiner joiner)
{
    if (normal_.sensorJoinerEnabled)
        state_.normal.sensorJoiner = joiner;
}

bool WizardFlow::normalOffJoinerEnabled() const
{
    // The off joiner is enabled only when at least one sensor is used and a sensor is selected in
    // `available`.
    return !normal_.used.isEmpty() && validIndex(normal_.available, normal_.selected);
}

void WizardFlow::chooseNormalOffJoiner(Joiner joiner)
{
    if (normalOffJoinerEnabled())
        state_.normal.offJoiner = joiner;
}

bool WizardFlow::canMoveNormalSensor() const
{
    // At most three sensors can be moved across.
    return normal_.availableEnabled && validIndex(normal_.available, normal_.selected) && normal_.used.size() < 3;
}

void WizardFlow::moveNormalSensor()
{
    if (!canMoveNormalSensor())
        return;
    // Runs before takeAt, while the selected sensor is still resolvable, as on the switch page.
    rebuild();
    const SensorListEntry moved = normal_.available.takeAt(normal_.selected);
    const bool listed = std::any_of(normal_.used.cbegin(), normal_.used.cend(),
                                    [&](const SensorListEntry& s) { return s.id == moved.id; });
    if (!listed)
        normal_.used.append(moved);
    normal_.selected = -1;
    normal_.availableEnabled = false;
    state_.normal.sensorJoiner = Joiner::None;
    // After the third sensor the joiner is disabled, and canNextNormalTerm also refuses, so the
    // page stops at three terms.
    normal_.sensorJoinerEnabled = normal_.used.size() <= 2;
    syncNormalSelection();
}

bool WizardFlow::canNextNormalTerm() const
{
    const auto used = normal_.used.size();
    // Next needs one or two sensors used, a sensor joiner chosen and the list locked by a move.
    return used >= 1 && used <= 2 && state_.normal.sensorJoiner != Joiner::None && !normal_.availableEnabled;
}

void WizardFlow::nextNormalTerm()
{
    if (!canNextNormalTerm())
        return;
    normal_.availableEnabled = true;
    normal_.selected = -1;
    normal_.sensorJoinerEnabled = false; // keeps its choice for the next term
}

void WizardFlow::resetNormalPage()
{
    normal_.available.append(normal_.used);
    normal_.used.clear();
    // Unlike the switch page, sensors are re-sorted by their list text, not by id.
    std::stable_sort(normal_.available.begin(), normal_.available.end(),
                     [](const SensorListEntry& a, const SensorListEntry& b) { return a.listText() < b.listText(); });
    clearNormalPage();
    builder_.resetNormalThermostatPage();
}

void WizardFlow::highUp() { stepLimits(&LimitPair::highUp); }
void WizardFlow::highDown() { stepLimits(&LimitPair::highDown); }
void WizardFlow::lowUp() { stepLimits(&LimitPair::lowUp); }
void WizardFlow::lowDown() { stepLimits(&LimitPair::lowDown); }

// Applies one stepping member of LimitPair, then rewrites both texts, whichever limit the step
// changed.
void WizardFlow::stepLimits(void (LimitPair::*step)())
{
    (normal_.limits.*step)();
    normal_.highText = tenthsText(normal_.limits.high);
    normal_.lowText = tenthsText(normal_.limits.low);
}

// ---------------------------------------------------------------- differential page

DifferentialControls WizardFlow::differentialControls() const
{
    // Computed fresh from the state on each call. Every differential setter checks it first, so a
    // disabled control changes nothing.
    const DifferentialPageState& d = state_.differential;
    const bool t1Selected = validIndex(differential_.t1List, differential_.t1);
    const bool t2Selected = validIndex(differential_.t2List, differential_.t2);
    // A term is complete with a fixed temperature as reference, or with a sensor reference once T2
    // is selected.
    const bool complete = d.reference == ReferenceKind::Temperature || (d.reference == ReferenceKind::Sensor && t2Selected);

    DifferentialControls c;
    // T1 can still be chosen on terms 1 to 3. The counter reaching 4 locks the page.
    c.t1List = d.term < 4;
    c.comparison = t1Selected && c.t1List && !differential_.t1List.isEmpty();
    c.reference = c.comparison && d.comparison != Comparison::None;
    c.temperature = d.reference == ReferenceKind::Temperature;
    c.hysteresis = d.reference != ReferenceKind::None;
    c.t2List = d.reference == ReferenceKind::Sensor;
    // The term joiner exists only on terms 1 and 2, so term 3 is the last. For example, a complete
    // term 3 has no joiner and no Next, but Finish is enabled because the joiner was cleared on
    // advancing.
    c.termJoiner = d.term <= 2 && complete;
    c.next = c.termJoiner && d.termJoiner != Joiner::None;
    c.finish = d.termJoiner == Joiner::None && complete;
    // The threshold applies only to the first term and only when it compares against a selected T2
    // sensor.
    c.threshold = d.term == 1 && d.reference == ReferenceKind::Sensor && t2Selected;
    c.offJoiner = (d.term == 1 || d.term == 2) && t1Selected;
    return c;
}

// Clears the choices of one term. The term counter, the off joiner and the numeric fields are
// kept.
void WizardFlow::clearDifferentialChoices()
{
    DifferentialPageState& d = state_.differential;
    d.termJoiner = Joiner::None;
    d.reference = ReferenceKind::None;
    d.comparison = Comparison::None;
    d.t1.reset();
    d.t2.reset();
    differential_.t1 = -1;
    differential_.t2 = -1;
}

void WizardFlow::selectT1(int index)
{
    if (differentialControls().t1List)
        differential_.t1 = validIndex(differential_.t1List, index) ? index : -1;
}

void WizardFlow::selectT2(int index)
{
    if (!differentialControls().t2List)
        return;
    differential_.t2 = validIndex(differential_.t2List, index) ? index : -1;
    // Ids are compared, so the same sensor at different positions in the two lists is still
    // caught.
    if (differential_.t2 >= 0 && validIndex(differential_.t1List, differential_.t1)
        && differential_.t2List[differential_.t2].id == differential_.t1List[differential_.t1].id)
        message(MessageKind::ErrorCancel, wizard_texts::kSameSensor); // a warning: the selection stays
}

void WizardFlow::chooseComparison(Comparison comparison)
{
    if (differentialControls().comparison)
        state_.differential.comparison = comparison;
}

void WizardFlow::chooseReference(ReferenceKind reference)
{
    if (!differentialControls().reference)
        return;
    state_.differential.reference = reference;
    // Dropping the T2 index makes completeness depend on the temperature alone. Switching back to
    // Sensor needs a new T2 pick.
    if (reference == ReferenceKind::Temperature)
        differential_.t2 = -1;
}

void WizardFlow::setDifferentialTemperature(int degrees, int decimal)
{
    // Out-of-range input is pinned, not rejected: degrees 300 become 257, and decimal 12 becomes
    // 9.
    state_.differential.temperatureDegrees = std::clamp(degrees, -67, 257);
    state_.differential.temperatureDecimal = std::clamp(decimal, 0, 9);
}

void WizardFlow::setDifferentialHysteresis(int degrees, int decimal)
{
    state_.differential.hysteresisDegrees = std::clamp(degrees, 0, 50);
    state_.differential.hysteresisDecimal = std::clamp(decimal, 0, 9);
}

void WizardFlow::setThreshold(int threshold)
{
    // Pinned to -10..10; for example, 15 is stored as 10.
    state_.differential.threshold = std::clamp(threshold, -10, 10);
}

void WizardFlow::chooseTermJoiner(Joiner joiner)
{
    if (differentialControls().termJoiner)
        state_.differential.termJoiner = joiner;
}

void WizardFlow::chooseDifferentialOffJoiner(Joiner joiner)
{
    if (differentialControls().offJoiner)
        state_.differential.offJoiner = joiner;
}

void WizardFlow::nextDifferentialTerm()
{
    if (!differentialControls().next)
        return;
    // Writes the finished term before its choices are cleared and the counter advances. Reversed,
    // the builder would see an empty term.
    rebuild();
    clearDifferentialChoices();
    ++state_.differential.term;
}

void WizardFlow::resetDifferentialPage()
{
    clearDifferentialChoices();
    // Back to the first term, with the builder's differential terms discarded.
    state_.differential.term = 1;
    builder_.resetDifferentialPage();
}

// ---------------------------------------------------------------- average page

void WizardFlow::recomputeAverage()
{
    // Count and average cover only checked rows. The text uses the main window's "Decimals"
    // setting.
    const CheckedAverage average = averageOfChecked(state_.average.rows);
    checkedCount_ = average.count;
    averageText_ = decimalsText(average.average, inputs_.decimals);
}

void WizardFlow::setAverageChecked(int row, bool checked)
{
    // A click outside the rows is ignored, leaving the count and average as they were.
    if (!validIndex(state_.average.rows, row))
        return;
    state_.average.rows[row].checked = checked;
    recomputeAverage();
}

void WizardFlow::stepAverageTemperature(int tenths)
{
    // No bounds are applied: each call just adds its signed tenths to the running value before the
    // text is rebuilt.
    averageTemperature_ += tenths;
    averageTemperatureText_ = tenthsText(averageTemperature_);
}

void WizardFlow::stepAverageHysteresis(int tenths)
{
    averageHysteresis_ += tenths;
    averageHysteresisText_ = tenthsText(averageHysteresis_);
}

} // namespace ha
