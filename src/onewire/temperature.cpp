#include "onewire/temperature.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ha {

QString degreesText(TDegrees degrees)
{
    return degrees == dgFahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
}

QString unitLetter(TDegrees degrees)
{
    return degrees == dgFahrenheit ? QStringLiteral("F") : QStringLiteral("C");
}

double celsiusToUnit(double celsius, TDegrees degrees)
{
    return degrees == dgFahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

namespace {

// Adds one to a string of decimal digits.
void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

QString formatDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(0, decimals);

    // 15 significant digits, as the value was meant, before rounding.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    const int exponent = std::stoi(text.substr(ePos + 1));

    // value = digits x 10^(exponent - 14); scale to units of 10^-decimals.
    const int shift = exponent - 14 + decimals;
    std::string scaled;
    if (shift >= 0) {
        scaled = digits + std::string(static_cast<std::size_t>(shift), '0');
    } else {
        const auto drop = static_cast<std::size_t>(-shift);
        if (drop > digits.size()) {
            scaled = "0";
        } else {
            const bool roundUp = digits[digits.size() - drop] >= '5';
            scaled = digits.substr(0, digits.size() - drop);
            if (scaled.empty())
                scaled = "0";
            if (roundUp)
                incrementDigits(scaled);
        }
    }
    while (scaled.size() > 1 && scaled.front() == '0')
        scaled.erase(scaled.begin());
    if (scaled.size() < static_cast<std::size_t>(decimals) + 1)
        scaled.insert(scaled.begin(), static_cast<std::size_t>(decimals) + 1 - scaled.size(), '0');

    std::string out = scaled.substr(0, scaled.size() - decimals);
    if (decimals > 0)
        out += "." + scaled.substr(scaled.size() - decimals);
    const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

double roundHalfAwayFromZero(double value, int decimals)
{
    return formatDecimal(value, decimals).toDouble();
}

QString temperatureText(double value, int decimals, TDegrees degrees)
{
    return formatDecimal(value, decimals) + degreesText(degrees);
}

std::optional<double> readingNumber(const QString& valueText)
{
    if (valueText.size() < 3)
        return std::nullopt;
    bool ok = false;
    const double number = valueText.chopped(2).toDouble(&ok);  // QString::toDouble is locale-independent
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace ha
