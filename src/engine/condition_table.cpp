#include "engine/condition_table.h"

namespace ha {

namespace {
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

void ConditionTable::clearAll()
{
    for (int r = 0; r < kConditionRows; ++r)
        clearRow(r);
}

} // namespace ha
