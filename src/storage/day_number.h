#pragma once

// Dates in the measurement table are day numbers: days since 1899-12-30 00:00
// local time, the fraction being the time of day (25569 is 1970-01-01).

#include <QDateTime>

namespace ha {

inline constexpr double kUnixEpochDayNumber = 25569.0;

double toDayNumber(const QDateTime& when);
// Local date and time of a day number, to the millisecond.
QDateTime fromDayNumber(double dayNumber);

// Whole days between two day numbers (the larger minus the smaller, the
// fraction dropped); half a millisecond of float error still counts a day.
int wholeDaysBetween(double a, double b);

} // namespace ha
