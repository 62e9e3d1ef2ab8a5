/*
 * Converts between whole tenths and their text: the sign and the magnitude are written apart, and
 * stored text is read through parseTemperatureCell and then rounded.
 */
#include "authoring/tenths.h"

#include "engine/condition_numbers.h"
#include "onewire/temperature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace ha {

QString tenthsText(int tenths)
{
    // The sign is kept apart because -5 / 10 is 0 in C++, which would drop it from "-0.5".
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int magnitude = std::abs(tenths);
    return sign + QString::number(magnitude / 10) + u'.' + QString::number(magnitude % 10);
}

std::optional<int> tenthsOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        const double value = parseTemperatureCell(text);
        // Limiting values to 1e8 keeps value times ten, at most 1e9, inside an int.
        if (std::abs(value) > 1e8)
            return std::nullopt;
        return static_cast<int>(std::lround(value * 10));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

QString decimalsText(double value, int decimals)
{
    return formatDecimal(value, std::clamp(decimals, 1, 3));
}

} // namespace ha
