#pragma once

// Number texts of condition rows: temperatures and whole numbers as the
// program writes them (decimal point), and rows written under a comma
// convention.

#include "engine/condition_table.h"

#include <QString>

#include <optional>

namespace ha {

// A copy of `text` with one non-digit character replaced by the decimal point:
// the last distinct non-digit character of the text decides, and only its
// first occurrence is replaced ("24,5" -> "24.5", "-3,5" -> "-3.5").
QString ReplaceSeparator(const QString& text);

// A finite decimal number with a point; surrounding blanks are allowed,
// thousands separators are not.
std::optional<double> parseDecimal(const QString& text);

// A temperature cell: parsed as written first, and only when that fails after
// ReplaceSeparator, so "-3" stays -3. Throws std::runtime_error with the
// conversion message when neither parses.
double parseTemperatureCell(const QString& text);

// parseTemperatureCell of a table cell; the message names the row and cell.
double temperatureCell(const ConditionTable& table, int row, int cell);

// Throws std::runtime_error "Row R, cell C: " + message.
[[noreturn]] void throwCellError(int row, int cell, const QString& message);

// A whole decimal number (surrounding blanks allowed).
std::optional<int> parseWholeNumber(const QString& text);

// The truth texts of the expressions.
inline const char* truthText(bool value) { return value ? "1" : "0"; }

} // namespace ha
