#pragma once

// The expression text of a switch condition: up to four watched relays joined
// by the operators of the row, exactly as the row spells them.

#include "engine/condition_table.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace ha {

// The enable term E: "1" when cell 0 is "0" and cell 2 is "0" or "1".
const char* enableTerm(const ConditionRow& row);

// Wraps a built text as every condition expression is registered: E AND (text).
std::string enabledExpression(const ConditionRow& row, const std::string& built);

// The present output of a watched relay named by a cell; nullopt when the
// name is no relay object.
using WatchedRelayState = std::function<std::optional<bool>(const QString& relayName)>;

struct SwitchExpression {
    std::string text;         // E AND (X)
    bool switchError = false; // a watched-relay cell names no relay: "Switch-Error"
};

SwitchExpression buildSwitchExpression(const ConditionRow& row, const WatchedRelayState& state);

// "OR", "AND", "NOT", "AND NOT", "OR NOT", spelled exactly.
bool isSwitchOperator(const QString& text);
// "OR", "AND".
bool isJoinOperator(const QString& text);

} // namespace ha
