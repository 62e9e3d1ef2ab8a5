#pragma once

// The seven days of a weekly timer as the wizard's page and the weekly editor
// show them: day boxes, second-interval boxes, the four time fields of each day
// and which of them are open for input.

#include "authoring/time_fields.h"
#include "authoring/wizard_state.h"

#include <QDateTime>

#include <array>

namespace ha {

struct WeeklyDayControls {
    bool firstEnabled = false;  // the day's first ON and OFF fields
    bool secondEnabled = false; // its second ON and OFF fields
};

class WeeklyDays {
public:
    const WeeklyPageState& state() const { return state_; }
    const WeeklyDayState& day(int day) const { return state_.days.at(day); }
    const WeeklyDayControls& controls(int day) const { return controls_.at(day); }

    // Checking a day opens its first interval and puts "00:00:00" into each of
    // its fields that holds no valid time; unchecking closes both intervals.
    void setDayChecked(int day, bool checked);
    // The second box opens the second interval the same way, but only behind a
    // first interval of two valid times.
    void setSecondChecked(int day, bool checked);
    // A user's edit of a field: stored clamped; returns the field's new text.
    QString editField(int day, TimeField field, const QString& text);
    // Sets a field as loaded from a row, unchanged.
    void setField(int day, TimeField field, const QString& text);
    // The order checks on leaving a field; a refused field is emptied here.
    TimeFieldCheck leaveField(int day, TimeField field);
    // "Clear": empties the day's four fields.
    void clearDay(int day);
    // Every field emptied, the boxes keep their state.
    void emptyFields();
    // Every field emptied and closed, every box unchecked.
    void reset();

private:
    WeeklyPageState state_;
    std::array<WeeklyDayControls, 7> controls_{};
};

// "Today: " + the weekday's name + ", " + the date and time.
QString weeklyTodayText(const QDateTime& now);

} // namespace ha
