#pragma once

#include "authoring/wizard_state.h"

#include <QString>

#include <optional>

// Number and time texts shared by the row builder and the wizard's labels.
namespace ha {

// A pulse duration's label: "(hh:nn:ss)" for the refresh time 1000, "(" +
// duration x 100 + " msec.)" for 100.
QString pulseDurationLabel(int duration, int refreshMs);

// A delay in seconds as "nn:ss": minutes within the hour and seconds (3600 gives "00:00").
QString delayMinutesSeconds(int seconds);

// A checked day as descriptions list it: "Monday, " .. "Saturday, ", "Sunday"
// (day 0 is Monday).
QString weekDayListText(int day);

// Whole degrees and one decimal digit as the differential page writes them: 20 and 5 give "20.5".
QString degreesText(int degrees, int decimal);

// The shortest decimal text of at most 15 significant digits, with a point.
QString shortestDecimal(double value);

// A temperature text read as a number; a comma is taken as the decimal separator too.
std::optional<double> readDecimal(const QString& text);

// "hh:mm:ss" holding a valid time of day.
bool isValidTimeText(const QString& text);

// The average page's reading: checked rows whose temperature (without its
// two-character unit) reads as a number, and their average (0 when none). A text
// without the unit, such as "-100er" of a sensor that did not answer, does not count.
struct CheckedAverage {
    int count = 0; // FCheckedlwCount
    double average = 0;
};
CheckedAverage averageOfChecked(const QList<AverageRow>& rows);

} // namespace ha
