/*
 * Keeps the seven days' fields and boxes together with which fields are open, and every call
 * checks the day index first, ignoring any outside 0 to 6. Checking a box fills invalid times with
 * midnight and opens the fields. Typed text goes through clampTimeText, and leaving a field runs
 * checkLeftTimeField and empties any field it refuses.
 */
#include "authoring/weekly_days.h"

#include "authoring/condition_formats.h"
#include "engine/condition_layout.h"

#include <QLocale>

#include <algorithm>

namespace ha {

namespace {

QString validOrMidnight(const QString& text)
{
    return isValidTimeText(text) ? text : QStringLiteral("00:00:00");
}

// Returns a reference, so callers write the day's field in place; SecondOff ends at the final
// return so every path returns one.
QString& fieldOf(WeeklyDayState& day, TimeField field)
{
    switch (field) {
    case TimeField::FirstOn: return day.firstOn;
    case TimeField::FirstOff: return day.firstOff;
    case TimeField::SecondOn: return day.secondOn;
    case TimeField::SecondOff: break;
    }
    return day.secondOff;
}

bool validDay(int day)
{
    return day >= 0 && day < 7;
}

} // namespace

void WeeklyDays::setDayChecked(int day, bool checked)
{
    if (!validDay(day))
        return;
    WeeklyDayState& d = state_.days[day];
    d.checked = checked;
    controls_[day].firstEnabled = checked;
    if (checked) {
        d.firstOn = validOrMidnight(d.firstOn);
        d.firstOff = validOrMidnight(d.firstOff);
        // A second box that stayed checked reopens its interval now that the first times are
        // valid.
        if (d.secondChecked)
            setSecondChecked(day, true);
    } else {
        controls_[day].secondEnabled = false;
    }
}

void WeeklyDays::setSecondChecked(int day, bool checked)
{
    if (!validDay(day))
        return;
    WeeklyDayState& d = state_.days[day];
    d.secondChecked = checked;
    if (!checked) {
        controls_[day].secondEnabled = false;
        return;
    }
    // Without a checked day and two valid first times, the box stays checked but the second fields
    // stay closed.
    if (d.checked && isValidTimeText(d.firstOn) && isValidTimeText(d.firstOff)) {
        controls_[day].secondEnabled = true;
        d.secondOn = validOrMidnight(d.secondOn);
        d.secondOff = validOrMidnight(d.secondOff);
    }
}

QString WeeklyDays::editField(int day, TimeField field, const QString& text)
{
    if (!validDay(day))
        return {};
    QString& value = fieldOf(state_.days[day], field);
    value = clampTimeText(text);
    return value;
}

void WeeklyDays::setField(int day, TimeField field, const QString& text)
{
    if (validDay(day))
        fieldOf(state_.days[day], field) = text;
}

TimeFieldCheck WeeklyDays::leaveField(int day, TimeField field)
{
    if (!validDay(day))
        return {};
    WeeklyDayState& d = state_.days[day];
    const TimeFieldCheck check = checkLeftTimeField(d, field);
    if (!check.keep)
        fieldOf(d, field).clear();
    return check;
}

void WeeklyDays::clearDay(int day)
{
    if (!validDay(day))
        return;
    WeeklyDayState& d = state_.days[day];
    // Boxes and open fields are left as they were.
    d.firstOn = d.firstOff = d.secondOn = d.secondOff = QString();
}

void WeeklyDays::emptyFields()
{
    for (int day = 0; day < 7; ++day)
        clearDay(day);
}

void WeeklyDays::reset()
{
    state_ = {};
    controls_ = {};
}

QString weeklyTodayText(const QDateTime& now)
{
    // dayOfWeek is 0 for an invalid date, so the clamp keeps the index in range; Sunday, 7, reads
    // kWeekDays[6].
    const int dayOfWeek = std::clamp(now.date().dayOfWeek(), 1, 7); // Monday = 1
    const QLocale locale;
    return QStringLiteral("Today: ") + QLatin1String(cells::kWeekDays[dayOfWeek - 1].name) + QStringLiteral(", ")
        + locale.toString(now.date(), QLocale::ShortFormat) + u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace ha
