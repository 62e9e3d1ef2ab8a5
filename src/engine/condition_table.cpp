/*
 * Bounds-checked storage of the condition rows, and the lookup from a relay number to the row that
 * holds its condition.
 */
#include "engine/condition_table.h"

namespace ha {

namespace {
// Shared empty values, returned by reference for out-of-range reads, so callers always get a
// reference that stays valid.
const QString kEmpty;
const ConditionRow kEmptyRow{};
} // namespace

const QString& ConditionTable::cell(int row, int c) const
{
    if (!isConditionRow(row) || !isConditionCell(c))
        return kEmpty;
    return rows_[row][c];
}

void ConditionTable::setCell(int row, int c, const QString& value)
{
    if (!isConditionRow(row) || !isConditionCell(c))
        return;
    rows_[row][c] = value;
}

const ConditionRow& ConditionTable::row(int row) const
{
    if (!isConditionRow(row))
        return kEmptyRow;
    return rows_[row];
}

void ConditionTable::setRow(int row, const ConditionRow& values)
{
    if (!isConditionRow(row))
        return;
    rows_[row] = values;
}

void ConditionTable::clearRow(int row)
{
    if (!isConditionRow(row))
        return;
    for (auto& c : rows_[row])
        c.clear();
}

int relayNumberOfText(QStringView digits)
{
    // "0" also starts with '0' and so gives 0, matching the range 1..96.
    if (digits.isEmpty() || digits.startsWith(u'0') || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && isRelayNumber(n) ? n : 0;
}

int conditionRowOfRelay(const ConditionTable& table, int relay)
{
    if (!isRelayNumber(relay))
        return 0;
    // The first matching row wins; a later row naming the same relay is never found.
    for (int row = 1; row <= kMaxRelays; ++row)
        if (relayNumberOfText(table.cell(row, 1)) == relay)
            return row;
    return 0;
}

void ConditionTable::clearAll()
{
    // Row 0, the scratch row, is cleared too.
    for (int r = 0; r < kConditionRows; ++r)
        clearRow(r);
}

} // namespace ha
