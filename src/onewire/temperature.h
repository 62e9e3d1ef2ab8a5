#pragma once

// Temperature units and the value texts the sensor list, the thermostats and the
// web share. Numbers are always written with a decimal point, whatever the
// user's locale, and rounded half away from zero.

#include <QString>

#include <optional>

namespace ha {

enum TDegrees { dgCelsius, dgFahrenheit };

inline constexpr double kFailedReadingCelsius = -100.0;
inline constexpr double kPowerOnCelsius = 85.0;
// Value text of a sensor that did not answer in the last completed pass.
inline const QString kMissingSensorText = QStringLiteral("-100er");

// "°C" / "°F": the two-character unit after every value text.
QString degreesText(TDegrees degrees);
// "C" / "F": the unit letter handed to the measurement database.
QString unitLetter(TDegrees degrees);

double celsiusToUnit(double celsius, TDegrees degrees);

// `value` with exactly `decimals` decimals (0 to 3 are used), rounded half away
// from zero on the value's 15 significant digits, e.g. 21.55 -> "21.6".
QString formatDecimal(double value, int decimals);
double roundHalfAwayFromZero(double value, int decimals);

// The sensor list's value text: the number with the "Decimals" setting and the unit.
QString temperatureText(double value, int decimals, TDegrees degrees);

// The number in a value text (its last two characters dropped); "-100er" gives -100.
std::optional<double> readingNumber(const QString& valueText);

} // namespace ha
