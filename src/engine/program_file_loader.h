#pragma once

#include "engine/condition_table.h"
#include "engine/program_file.h"
#include "engine/relay_object.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ha {

// One entry of the condition manager's list: the condition's name (cell 39) and
// the relay number it belongs to.
struct ConditionListItem {
    QString name;
    int relay = 0;

    bool operator==(const ConditionListItem&) const = default;
};

// How a relay object shows the condition that was loaded for it; the main
// window applies it to the relay object named "Relay" + relay while relays are shown.
struct RelayAppearance {
    int relay = 0;
    TtipRelea function = TtipRelea::rtSwitch;
    QString timerText;
    std::optional<int> interval; // the relay's timer step, set for timers only

    bool operator==(const RelayAppearance&) const = default;
};

struct ProgramLoadResult {
    QList<ConditionListItem> conditions; // the manager's list, unique names, file order
    QList<RelayAppearance> relays;       // relays with a condition, file order
    QStringList log;                     // cells that were replaced by their default
};

// Fills the ConditionTable from the program's rows: rows 1..96 are emptied first,
// so no row of an earlier program survives; each row passes through the scratch
// row 0. An empty cell 29 becomes "0". Cells the loader reads as numbers (3, 12,
// 29) that do not read are replaced by their default and logged, instead of
// stopping the load: cell 3 by empty (the row is then no condition), cell 12 by
// "10", cell 29 by "0".
ProgramLoadResult loadProgramRows(ConditionTable& table, const QList<ProgramRow>& rows);

// Gives a relay object the function, timer text and (for timers) interval of its loaded condition.
void applyRelayAppearance(RelayObject& relay, const RelayAppearance& appearance);
// A relay whose condition is gone: a plain switch with an empty timer text.
void applyNoCondition(RelayObject& relay);

} // namespace ha
