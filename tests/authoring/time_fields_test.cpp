/*
 * Checks the time-field and temperature helpers against tables of typed input and expected result.
 * clampTimeText repairs typed "hh:mm:ss" text and checkLeftTimeField judges a day's ON/OFF order
 * when a field is left. WeeklyDays ties each day's checkboxes to which fields are enabled, empties
 * a refused field and clears or resets days. tenthsOf reads stored temperatures as whole tenths,
 * and decimalsText formats them back.
 */
#include "authoring/tenths.h"
#include "authoring/time_fields.h"
#include "authoring/weekly_days.h"

#include <gtest/gtest.h>

using namespace ha;

namespace {

TEST(TimeFields, DigitClampTable)
{
    // Each pair is the typed text and the shown text. An hour above 23 becomes 23 ("39", "24"),
    // and a minute or second tens digit above 5 becomes 5 ("99" to "59", "60" to "50"). A blank
    // after a digit becomes 0 ("1 " to "10"), and text with no digit at all is emptied.
    const std::pair<const char*, const char*> cases[] = {
        {"12:34:56", "12:34:56"}, {"39:00:00", "23:00:00"}, {"29:00:00", "23:00:00"}, {"19:00:00", "19:00:00"},
        {"00:99:99", "00:59:59"}, {"1 :  :  ", "10:00:00"}, {"  :3 :  ", "00:30:00"}, {"2", "20:00:00"},
        {"  :  :  ", ""},         {"::", ""},               {"", ""},                 {"23:59:59", "23:59:59"},
        {"24:60:60", "23:50:50"},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(clampTimeText(typed), shown) << typed;
}

TEST(TimeFields, MaskIsQtsSpellingOfTheTimePattern)
{
    EXPECT_EQ(kTimeInputMask, "09:99:99");
}

struct OrderCase {
    const char* label;
    WeeklyDayState day;
    TimeField field;
    bool keep;
    QString message;
};

TEST(TimeFields, OrderChecksOnLeavingAField)
{
    // Both day checkboxes are on, and the second interval defaults to empty times.
    const auto day = [](const char* on1, const char* off1, const char* on2 = "", const char* off2 = "") {
        return WeeklyDayState{true, on1, off1, true, on2, off2};
    };
    // An OFF left empty behind a valid ON is refused without a message, while an OFF with no ON is
    // not checked at all.
    const OrderCase cases[] = {
        {"first ON is never checked", day("23:00:00", "01:00:00"), TimeField::FirstOn, true, {}},
        {"OFF before ON", day("08:00:00", "07:00:00"), TimeField::FirstOff, false, kOffBeforeOnMessage},
        {"equal times pass", day("08:00:00", "08:00:00"), TimeField::FirstOff, true, {}},
        {"OFF without a time behind a valid ON", day("08:00:00", ""), TimeField::FirstOff, false, {}},
        {"OFF with no ON given is not checked", day("", "01:00:00"), TimeField::FirstOff, true, {}},
        {"second ON before first OFF", day("08:00:00", "12:00:00", "11:00:00"), TimeField::SecondOn, false,
         kOnBeforePreviousOffMessage},
        {"second ON after first OFF", day("08:00:00", "12:00:00", "13:00:00"), TimeField::SecondOn, true, {}},
        {"second OFF before second ON", day("08:00:00", "12:00:00", "13:00:00", "12:30:00"), TimeField::SecondOff,
         false, kOffBeforeOnMessage},
        {"second OFF fine", day("08:00:00", "12:00:00", "13:00:00", "14:00:00"), TimeField::SecondOff, true, {}},
    };
    for (const OrderCase& c : cases) {
        // Only the field being left is judged against the field before it in the day's order.
        const TimeFieldCheck check = checkLeftTimeField(c.day, c.field);
        EXPECT_EQ(check.keep, c.keep) << c.label;
        EXPECT_EQ(check.message, c.message) << c.label;
    }
}

TEST(TimeFields, WeeklyDaysOpenAndCloseTheirFields)
{
    WeeklyDays week;
    week.setSecondChecked(2, true);
    EXPECT_FALSE(week.controls(2).secondEnabled) << "no first interval yet";
    week.setDayChecked(2, true);
    EXPECT_TRUE(week.controls(2).firstEnabled);
    EXPECT_TRUE(week.controls(2).secondEnabled) << "the checked second box opens behind the first interval";
    EXPECT_EQ(week.day(2).secondOn, "00:00:00");
    // Checking the day filled the times with "00:00:00", so these edits overwrite real values.
    week.editField(2, TimeField::FirstOn, "09:00:00");
    week.editField(2, TimeField::FirstOff, "08:00:00");
    const TimeFieldCheck check = week.leaveField(2, TimeField::FirstOff);
    EXPECT_EQ(check.message, kOffBeforeOnMessage);
    EXPECT_TRUE(week.day(2).firstOff.isEmpty()) << "a refused field is emptied";
    // Moving ON past OFF says nothing until OFF is left again.
    week.editField(2, TimeField::FirstOff, "10:00:00");
    week.editField(2, TimeField::FirstOn, "11:00:00");
    EXPECT_TRUE(week.leaveField(2, TimeField::FirstOn).keep);
    EXPECT_FALSE(week.leaveField(2, TimeField::FirstOff).keep);
    week.clearDay(2);
    EXPECT_TRUE(week.day(2).firstOn.isEmpty());
    EXPECT_TRUE(week.day(2).checked);
    week.setDayChecked(2, false);
    EXPECT_FALSE(week.controls(2).firstEnabled);
    EXPECT_FALSE(week.controls(2).secondEnabled);
    week.reset();
    EXPECT_FALSE(week.day(2).secondChecked);
}

// tenthsOf accepts a dot or a comma and rounds half away from zero, so "-0.05" gives -1. Empty or
// non-numeric text gives an empty result.
TEST(Tenths, ReadStoredTemperatures)
{
    EXPECT_EQ(tenthsOf("20.5"), 205);
    EXPECT_EQ(tenthsOf("24,5"), 245) << "a comma decimal is still read";
    EXPECT_EQ(tenthsOf("-3,5"), -35);
    EXPECT_EQ(tenthsOf("-0.05"), -1) << "half away from zero";
    EXPECT_EQ(tenthsOf("19"), 190);
    EXPECT_FALSE(tenthsOf(""));
    EXPECT_FALSE(tenthsOf("warm"));
    // 21.25 with one decimal rounds to "21.3", and zero still prints its decimals.
    EXPECT_EQ(decimalsText(21.25, 1), "21.3");
    EXPECT_EQ(decimalsText(21.25, 2), "21.25");
    EXPECT_EQ(decimalsText(21.25, 3), "21.250");
    EXPECT_EQ(decimalsText(0, 1), "0.0");
}

} // namespace
