#pragma once

#include "authoring/wizard_state.h"
#include "engine/condition_table.h"

#include <QString>

#include <array>

namespace ha {

// Turns the condition wizard's page state into the cells of a condition row and
// the condition's description (KreirajSpecifikacijuIUslove).
//
// The builder keeps a working row and 51 description fragments between runs: a
// run rewrites only the cells and fragments of the steps that apply to the
// state, so a term whose selection the wizard has cleared (after ">>" or
// "Next>>") keeps what it was last given. The description is fragments 0..13 joined.
class RowBuilder {
public:
    static constexpr int kFragmentCount = 51;
    static constexpr int kDescriptionFragments = 14;

    // Runs every step that applies to `state`; returns the description.
    QString build(const WizardState& state);

    const ConditionRow& row() const { return row_; }
    const QString& fragment(int index) const;
    QString description() const;
    // The name field's text after a run: "Condition for " + cell 39.
    QString nameFieldText() const;

    // Discarding Back and closing the wizard: empties the row and all fragments.
    void clear();
    // "Reset" of the switch page: fragments 0..11 and cells 0..11.
    void resetSwitchPage();
    // "Reset" of the normal-thermostat page: fragments 0..11 and cells 0..25.
    void resetNormalThermostatPage();
    // "Reset" of the differential page: fragments 0..11 and cells 118..140.
    void resetDifferentialPage();
    // A confirmed Finish on the pulse or weekly page sets cell 2 to "1".
    void confirmTimerPageFinish(const WizardState& state);

    // The row the final Finish writes: cell 39 = the condition's name, cell 40 =
    // the description with every "\r\n" replaced by ", ".
    ConditionRow finishedRow(const QString& conditionName) const;

private:
    void setCell(int cell, const QString& value) { row_[cell] = value; }
    void setFragment(int index, const QString& value) { fragments_[index] = value; }
    void clearFragments(int first, int last);
    void clearCells(int first, int last);

    void buildCommon(const WizardState& s);
    void buildSwitchTerm(const WizardState& s);
    void buildNormalThermostatTerm(const WizardState& s);
    void buildDifferentialTerm(const WizardState& s);
    void buildAverage(const WizardState& s);
    void buildPulse(const WizardState& s);
    void buildWeekly(const WizardState& s);
    void buildDelay(const WizardState& s);
    void buildSinglePulse(const WizardState& s);

    // "\r\nTurn ON " (type OFF) or "\r\nTurn OFF " (type ON), then fragment 1.
    QString secondLineOpening(const WizardState& s) const;

    ConditionRow row_{};
    std::array<QString, kFragmentCount> fragments_{};
};

} // namespace ha
