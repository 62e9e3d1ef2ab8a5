/*
 * Converts the number texts of condition cells. parseDecimal accepts only plain point notation,
 * and parseTemperatureCell falls back to ReplaceSeparator for rows written with commas.
 * temperatureCell and throwCellError turn a failure into an exception that names the row and cell.
 */
#include "engine/condition_numbers.h"

#include <cmath>
#include <stdexcept>

namespace ha {

QString ReplaceSeparator(const QString& text)
{
    QString result = text;
    // Each non-digit restarts from the untouched text, so only the first occurrence of the last
    // non-digit is changed; a text of digits alone comes back unchanged.
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            continue;
        result = text;
        result[text.indexOf(c)] = u'.';
    }
    return result;
}

std::optional<double> parseDecimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only digits, one sign, a point and an exponent: keeps "inf", "nan" and
    // hexadecimal forms out.
    for (const QChar c : trimmed) {
        // Malformed texts such as "1-2" or ".." pass this character check; the conversion below
        // rejects them.
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
            || c == u'E';
        if (!allowed)
            return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double parseTemperatureCell(const QString& text)
{
    if (const auto value = parseDecimal(text))
        return *value;
    if (const auto value = parseDecimal(ReplaceSeparator(text)))
        return *value;
    throw std::runtime_error(("'" + text + "' is not a valid floating point value").toStdString());
}

double temperatureCell(const ConditionTable& table, int row, int cell)
{
    // throwCellError is [[noreturn]], so the catch never falls through to the end of this function
    // without a value.
    try {
        return parseTemperatureCell(table.cell(row, cell));
    } catch (const std::runtime_error& e) {
        throwCellError(row, cell, QString::fromStdString(e.what()));
    }
}

void throwCellError(int row, int cell, const QString& message)
{
    throw std::runtime_error(
        (QStringLiteral("Row %1, cell %2: ").arg(row).arg(cell) + message).toStdString());
}

std::optional<int> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace ha
