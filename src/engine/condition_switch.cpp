/*
 * Builds the switch condition text that the evaluator reads. Each named watched relay becomes "1"
 * or "0" from the state callback, and the operator cells between the relays are copied only when
 * they are known operators. The result is wrapped in the enable term. A named relay that the
 * callback does not know sets switchError and is then left out, like an empty cell.
 */
#include "engine/condition_switch.h"

#include "engine/condition_numbers.h"

namespace ha {

namespace {

void append(std::string& out, const QString& ascii)
{
    out += ascii.toStdString();
}

} // namespace

bool isSwitchOperator(const QString& text)
{
    return text == QLatin1String("OR") || text == QLatin1String("AND") || text == QLatin1String("NOT")
        || text == QLatin1String("AND NOT") || text == QLatin1String("OR NOT");
}

bool isJoinOperator(const QString& text)
{
    return text == QLatin1String("OR") || text == QLatin1String("AND");
}

const char* enableTerm(const ConditionRow& row)
{
    const bool actionKnown = row[2] == QLatin1String("0") || row[2] == QLatin1String("1");
    return row[0] == QLatin1String("0") && actionKnown ? "1" : "0";
}

std::string enabledExpression(const ConditionRow& row, const std::string& built)
{
    std::string text = enableTerm(row);
    text += " AND (";
    text += built;
    text += ')';
    return text;
}

SwitchExpression buildSwitchExpression(const ConditionRow& row, const WatchedRelayState& state)
{
    SwitchExpression result;
    std::optional<bool> watched[4];
    static constexpr int kRelayCells[4] = {5, 7, 9, 11};
    for (int k = 0; k < 4; ++k) {
        const QString& name = row[kRelayCells[k]];
        if (name.isEmpty())
            continue;
        watched[k] = state(name);
        if (!watched[k])
            result.switchError = true;
    }

    // Operators are appended only when they are operators of the language, so
    // no other text of the row reaches the evaluator.
    std::string x = "0";
    // Cell 4 only negates the first term; the cell after each term (6, 8, 10) is the operator
    // joining it to the next, so term 3 has none after it.
    if (watched[0]) {
        std::string t = truthText(*watched[0]);
        if (row[4] == QLatin1String("NOT"))
            t = "NOT " + t;
        if (isSwitchOperator(row[6])) {
            x = t + " ";
            append(x, row[6]);
            x += ' ';
        } else {
            x = t;
        }
    }
    static constexpr int kJoinCells[2] = {8, 10};
    for (int k = 1; k <= 2; ++k) {
        if (!watched[k])
            continue;
        x += ' ';
        x += truthText(*watched[k]);
        if (isSwitchOperator(row[kJoinCells[k - 1]])) {
            x += ' ';
            append(x, row[kJoinCells[k - 1]]);
            x += ' ';
        }
    }
    if (watched[3]) {
        x += ' ';
        x += truthText(*watched[3]);
    }
    // Example: relays in cells 5 and 7 ON and OFF, cell 4 "NOT" and cell 6 "AND" give "NOT 1 AND
    // 0", then "1 AND (NOT 1 AND  0)" when cells 0 and 2 enable the row.
    result.text = enabledExpression(row, x);
    return result;
}

} // namespace ha
