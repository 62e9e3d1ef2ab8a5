#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace ha {

// Relay numbers run 1..96; row 0 is the loader's scratch row.
inline constexpr int kMaxRelays = 96;
inline constexpr int kConditionRows = kMaxRelays + 1;
inline constexpr int kConditionCells = 151;

inline constexpr bool isRelayNumber(int n) { return n >= 1 && n <= kMaxRelays; }
inline constexpr bool isConditionRow(int row) { return row >= 0 && row < kConditionRows; }
inline constexpr bool isConditionCell(int cell) { return cell >= 0 && cell < kConditionCells; }

using ConditionRow = std::array<QString, kConditionCells>;

// The table of every relay's condition, one row of 151 text cells per relay.
// Every access is bounds-checked: an out-of-range read gives an empty text and
// an out-of-range write is ignored, so a bad number from a file can never index
// past the table.
class ConditionTable {
public:
    const QString& cell(int row, int cell) const;
    void setCell(int row, int cell, const QString& value);

    const ConditionRow& row(int row) const;
    void setRow(int row, const ConditionRow& values);
    void clearRow(int row);
    void clearAll();

    // A row has a condition when its cell 3 (condition type) is not empty.
    bool hasCondition(int row) const { return !cell(row, 3).isEmpty(); }

private:
    std::array<ConditionRow, kConditionRows> rows_{};
};

// A relay number as component names and cell 1 spell it ("7", not "07" or
// "+7"); 0 when the text is no relay number 1..96.
int relayNumberOfText(QStringView digits);

// The first row 1..96 whose cell 1 names `relay`: the relay "has a condition".
// All 96 rows are looked at, not only those of the running boards, so the
// answer is the same after Stop. 0 when there is none.
int conditionRowOfRelay(const ConditionTable& table, int relay);

} // namespace ha
