/*
 * Runs the shared parts of RowBuilder. build() first writes the cells common to every condition
 * (function code, action, relay), then each term or timer step the wizard state selects. It then
 * stores the joined description in cell 40 and returns it. The working row and fragments persist
 * between runs. The reset methods clear page-specific ranges and clear() empties everything.
 * finishedRow() copies the working row and adds the name and a single-line description.
 */
#include "authoring/row_builder.h"

#include "authoring/condition_formats.h"

namespace ha {

namespace {
// A static empty string lets fragment() return a reference even for an invalid index.
const QString kNoText;
} // namespace

const QString& RowBuilder::fragment(int index) const
{
    // Indices outside 0..50 give empty text instead of reading past the array.
    return index >= 0 && index < kFragmentCount ? fragments_[index] : kNoText;
}

QString RowBuilder::description() const
{
    QString text;
    for (int i = 0; i < kDescriptionFragments; ++i)
        text += fragments_[i];
    return text;
}

QString RowBuilder::nameFieldText() const
{
    return QStringLiteral("Condition for ") + row_[39];
}

void RowBuilder::clearFragments(int first, int last)
{
    for (int i = first; i <= last; ++i)
        fragments_[i].clear();
}

void RowBuilder::clearCells(int first, int last)
{
    for (int i = first; i <= last; ++i)
        row_[i].clear();
}

void RowBuilder::clear()
{
    clearCells(0, kConditionCells - 1);
    clearFragments(0, kFragmentCount - 1);
}

void RowBuilder::resetSwitchPage()
{
    clearFragments(0, 11);
    clearCells(0, 11);
}

void RowBuilder::resetNormalThermostatPage()
{
    clearFragments(0, 11);
    clearCells(0, 25);
}

void RowBuilder::resetDifferentialPage()
{
    clearFragments(0, 11);
    clearCells(118, 140);
}

void RowBuilder::confirmTimerPageFinish(const WizardState& state)
{
    if (state.function == ConditionFunction::Timer
        && (state.timerType == TimerType::Pulse || state.timerType == TimerType::Weekly))
        setCell(2, QStringLiteral("1"));
}

ConditionRow RowBuilder::finishedRow(const QString& conditionName) const
{
    ConditionRow row = row_;
    row[39] = conditionName;
    // "Turn ON ...\r\nTurn OFF ..." becomes the single line "Turn ON ..., Turn OFF ...".
    row[40] = description().replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return row;
}

QString RowBuilder::secondLineOpening(const WizardState& s) const
{
    QString opening;
    // With no relay type chosen, there is no opening and only fragment 1 is returned.
    if (s.relayType == OnOff::Off)
        opening = QStringLiteral("\r\nTurn ON ");
    else if (s.relayType == OnOff::On)
        opening = QStringLiteral("\r\nTurn OFF ");
    return opening + fragments_[1];
}

void RowBuilder::buildCommon(const WizardState& s)
{
    // Cell 3 codes the function: "0" switch, "1" thermostat, "2" timer, empty for none. Cell 12
    // gets "10" here, which buildPulse later overwrites in the same run.
    setCell(0, QStringLiteral("0"));
    switch (s.function) {
    case ConditionFunction::Switch: setCell(3, QStringLiteral("0")); break;
    case ConditionFunction::Thermostat: setCell(3, QStringLiteral("1")); break;
    case ConditionFunction::Timer: setCell(3, QStringLiteral("2")); break;
    case ConditionFunction::None: setCell(3, QString()); break;
    }
    setCell(12, QStringLiteral("10"));
    setCell(39, s.relay ? s.relay->listText : QString());
    // Cell 2 is "0" for OFF and "1" for ON. With no type chosen, both cell 2 and fragment 0 keep
    // their previous values.
    if (s.relayType == OnOff::Off) {
        setCell(2, QStringLiteral("0"));
        setFragment(0, QStringLiteral("Turn OFF "));
    } else if (s.relayType == OnOff::On) {
        setCell(2, QStringLiteral("1"));
        setFragment(0, QStringLiteral("Turn ON "));
    }
    if (s.relay) {
        setCell(1, QString::number(s.relay->number));
        setFragment(1, s.relay->listText + QStringLiteral(" if "));
    }
}

QString RowBuilder::build(const WizardState& s)
{
    buildCommon(s);
    // Timer steps run last because they replace buildCommon's fragments: pulse rewrites 0 and 1,
    // while weekly, delay and single pulse clear all fragments.
    if (s.switchPage.selected)
        buildSwitchTerm(s);
    if (s.thermostatType == ThermostatType::Normal && s.normal.selected)
        buildNormalThermostatTerm(s);
    if (s.thermostatType == ThermostatType::Differential && s.differential.t1)
        buildDifferentialTerm(s);
    if (s.thermostatType == ThermostatType::Average && averageOfChecked(s.average.rows).count > 0)
        buildAverage(s);
    if (s.function == ConditionFunction::Timer) {
        switch (s.timerType) {
        case TimerType::Pulse: buildPulse(s); break;
        case TimerType::Weekly: buildWeekly(s); break;
        case TimerType::Delay: buildDelay(s); break;
        case TimerType::SinglePulse: buildSinglePulse(s); break;
        case TimerType::None: break;
        }
    }
    // The description is read only after every step, so cell 40 reflects all of them.
    const QString text = description();
    setCell(40, text);
    return text;
}

} // namespace ha
