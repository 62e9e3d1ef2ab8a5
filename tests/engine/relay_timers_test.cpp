// The four relay timers driven through the cycle on simulated boards with a
// manual clock: rhythms, texts and outputs over seconds, days and weeks.

#include "condition_test_support.h"

#include "engine/relay_timers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ha;
using namespace ha::testing;

namespace {

// ---------------------------------------------------------------- texts

TEST(RelayTimerTexts, Formats)
{
    // In clock form the count is whole seconds as hh:mm:ss, so 3725 is 1 h 2 min 5 s. In the other
    // form the count is tenths: 25 reads 2.50 s, and 12345 groups its thousands with a comma.
    EXPECT_EQ(pulseCountdownText(3, 10, true), QStringLiteral("00:00:03"));
    EXPECT_EQ(pulseCountdownText(3725, 10, true), QStringLiteral("01:02:05"));
    EXPECT_EQ(pulseCountdownText(25, 1, false), QStringLiteral("2.50 s"));
    EXPECT_EQ(pulseCountdownText(12345, 1, false), QStringLiteral("1,234.50 s"));
    EXPECT_EQ(pulseCountdownText(0, 1, false), QStringLiteral("0.00 s"));
    // delayText has no hour field, so 3600 s shows as 60:00.
    EXPECT_EQ(delayText(3), QStringLiteral("00:03"));
    EXPECT_EQ(delayText(75), QStringLiteral("01:15"));
    EXPECT_EQ(delayText(3600), QStringLiteral("60:00"));
    EXPECT_EQ(clockText(0), QStringLiteral("00:00:00"));
    // clockText takes milliseconds and drops the part below a second: 9,000,999 ms is 9000 s,
    // 02:30:00.
    EXPECT_EQ(clockText(9'000'999), QStringLiteral("02:30:00"));
}

TEST(RelayTimerTexts, TimesOfDayHaveOneFixedForm)
{
    // A time needs hours, minutes and seconds joined by colons, and a one-digit hour is accepted.
    // Missing seconds, hour 24, a suffix, dots or the underscore placeholder give nullopt.
    EXPECT_EQ(parseTimeOfDay(QStringLiteral("08:00:00")), QTime(8, 0));
    EXPECT_EQ(parseTimeOfDay(QStringLiteral("8:05:09")), QTime(8, 5, 9));
    EXPECT_EQ(parseTimeOfDay(QStringLiteral("23:59:59")), QTime(23, 59, 59));
    for (const char* bad : {"", "08.00.00", "8:00", "24:00:00", "08:00:00 PM", "__:__:__"})
        EXPECT_FALSE(parseTimeOfDay(QString::fromLatin1(bad)).has_value()) << bad;
}

// ---------------------------------------------------------------- pulse

struct Observed {
    // One sample of a relay, its output and display text, compared as a pair.
    bool output;
    QString text;
    bool operator==(const Observed&) const = default;
};

// Lets gtest print an Observed in failure messages as ON or OFF plus the text.
void PrintTo(const Observed& o, std::ostream* os)
{
    *os << (o.output ? "ON " : "OFF ") << o.text.toStdString();
}

// ON 3 s and OFF 2 s in one-second steps. Sampling once per second shows 3, 2, 1 while on and 2,
// 1, 0 while off, the extra 00:00:00 being the reload step. The period is six samples, so twelve
// seconds cover two.
TEST(PulseTimer, OneSecondStepsOnThreeOffTwo)
{
    ConditionRig rig;
    // Cell 52 "1" enables the timer, 53 "0" picks the pulse kind, and 41 and 42 are the first ON
    // and OFF lengths.
    rig.row(1, "2", "1", {{52, "1"}, {53, "0"}, {41, "3"}, {42, "2"}});
    rig.start();
    std::vector<Observed> seen;
    for (int second = 0; second < 12; ++second) {
        rig.untilSecond();
        seen.push_back({rig.output(1), rig.text(1)});
        // Between steps the output is written from the phase on every tick.
        rig.ticks(9);
        EXPECT_EQ(rig.output(1), seen.back().output);
    }
    const std::vector<Observed> period{{true, "00:00:03"},  {true, "00:00:02"},  {true, "00:00:01"},
                                       {false, "00:00:02"}, {false, "00:00:01"}, {false, "00:00:00"}};
    std::vector<Observed> expected = period;
    expected.insert(expected.end(), period.begin(), period.end());
    EXPECT_EQ(seen, expected);
}

TEST(PulseTimer, TenthOfASecondSteps)
{
    ConditionRig rig;
    // Cell 12 "1" makes the step a tenth of a second, so Interval is 1 and 25 ON steps show as
    // 2.50 s.
    rig.row(1, "2", "1", {{12, "1"}, {52, "1"}, {53, "0"}, {41, "25"}, {42, "5"}});
    rig.start();
    ASSERT_EQ(rig.relay(1).Interval, 1);
    rig.tick();
    EXPECT_EQ(rig.text(1), QStringLiteral("2.50 s"));
    rig.tick();
    EXPECT_EQ(rig.text(1), QStringLiteral("2.40 s"));
    // Two ON ticks have already been seen. Both loops stop at 100 ticks, so a timer that never
    // switches fails instead of hanging.
    int onTicks = 2;
    while (rig.output(1)) {
        rig.tick();
        onTicks += rig.output(1) ? 1 : 0;
        ASSERT_LT(onTicks, 100);
    }
    EXPECT_EQ(onTicks, 25);
    int offTicks = 0;
    while (!rig.output(1)) {
        rig.tick();
        ++offTicks;
        ASSERT_LT(offTicks, 100);
    }
    EXPECT_EQ(offTicks, 6); // OFF 5 steps and the reload step
}

TEST(PulseTimer, IntervalsFollowEachOther)
{
    ConditionRig rig;
    rig.row(1, "2", "1",
            {{52, "1"}, {53, "0"}, {41, "2"}, {42, "1"}, {43, "AND"}, {44, "1"}, {45, "2"}, {46, ""}, {47, "9"}});
    rig.start();
    std::vector<bool> outputs;
    for (int second = 0; second < 14; ++second) {
        rig.untilSecond();
        outputs.push_back(rig.output(1));
    }
    // The period is ON 2, OFF 1, ON 1, OFF 2, then the reload second: seven samples. The empty
    // connector in cell 46 ends the chain, so the 9 in cell 47 takes no part.
    const std::vector<bool> period{true, true, false, true, false, false, false};
    std::vector<bool> expected = period;
    expected.insert(expected.end(), period.begin(), period.end());
    EXPECT_EQ(outputs, expected);
}

TEST(PulseTimer, DisabledTimerDoesNothing)
{
    ConditionRig rig;
    // Cell 52 "0" disables the timer. After 30 ticks the output forced on stays on and the text
    // stays 00:00:00.
    rig.row(1, "2", "1", {{52, "0"}, {53, "0"}, {41, "3"}, {42, "2"}});
    rig.start();
    rig.setOutput(1, true);
    rig.ticks(30);
    EXPECT_TRUE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("00:00:00"));
}

// ---------------------------------------------------------------- weekly

class WeeklyTimer : public ::testing::Test {
protected:
    // 2026-01-05 is a Monday.
    ConditionRig rig{ManualClock(QDateTime(QDate(2026, 1, 5), QTime(0, 0)))};

    // A day block: day number (Sunday = 1), first interval, optional second.
    void day(int firstCell, int dayNumber, const char* on1, const char* off1, const char* on2 = "",
             const char* off2 = "", const char* valid = "1")
    {
        // Each block spans seven cells from firstCell. The connector cell gets "AND" only when a
        // second ON time is given.
        auto& t = rig.table();
        t.setCell(1, firstCell, QString::number(dayNumber));
        t.setCell(1, firstCell + 1, QString::fromLatin1(valid));
        t.setCell(1, firstCell + 2, QString::fromLatin1(on1));
        t.setCell(1, firstCell + 3, QString::fromLatin1(off1));
        t.setCell(1, firstCell + 4, *on2 ? QStringLiteral("AND") : QString());
        t.setCell(1, firstCell + 5, QString::fromLatin1(on2));
        t.setCell(1, firstCell + 6, QString::fromLatin1(off2));
    }
    void weeklyRow() { rig.row(1, "2", "1", {{52, "1"}, {53, "1"}}); }
    // Runs the tick that happens at `when`.
    void at(const QDateTime& when)
    {
        // The clock is set 100 ms early so that the tick itself lands on when.
        rig.clock.setNow(when.addMSecs(-100));
        rig.tick();
    }
    // dayOffset counts days from the fixture's Monday, so 4 is Friday and 6 is Sunday.
    void at(int dayOffset, const QTime& time) { at(QDateTime(QDate(2026, 1, 5).addDays(dayOffset), time)); }
};

TEST_F(WeeklyTimer, TwoWindowsOnAMonday)
{
    weeklyRow();
    // Monday is day 2, with windows 8 to 12 and 14 to 18, and both ends count as on. Each phase
    // shows the time left to its next edge, which is 00:00:00 at an edge. Once the last window has
    // reached its end, the text is Expired.
    day(60, 2, "08:00:00", "12:00:00", "14:00:00", "18:00:00");
    rig.start();
    struct Case {
        QTime time;
        bool on;
        const char* text;
    };
    const Case cases[] = {
        {QTime(7, 0), false, "01:00:00"},  {QTime(8, 0), true, "00:00:00"},   {QTime(9, 0), true, "03:00:00"},
        {QTime(12, 0), true, "00:00:00"},  {QTime(13, 0), false, "01:00:00"}, {QTime(15, 30), true, "02:30:00"},
        {QTime(18, 0), true, "Expired"},   {QTime(19, 0), false, "Expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        at(0, c.time);
        EXPECT_EQ(rig.output(1), c.on);
        EXPECT_EQ(rig.text(1), QString::fromLatin1(c.text));
    }
}

TEST_F(WeeklyTimer, OneWindowExpiresAtItsEnd)
{
    weeklyRow();
    day(60, 2, "08:00:00", "12:00:00");
    rig.start();
    // One second before the end shows 00:00:01. The end second itself is still on but already
    // Expired, and one second later the output drops.
    at(0, QTime(11, 59, 59));
    EXPECT_TRUE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("00:00:01"));
    at(0, QTime(12, 0));
    EXPECT_TRUE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("Expired"));
    at(0, QTime(12, 0, 1));
    EXPECT_FALSE(rig.output(1));
}

TEST_F(WeeklyTimer, MinuteByMinuteThroughAWeekAndAcrossMidnights)
{
    weeklyRow();
    day(60, 2, "22:00:00", "23:59:59");             // Monday evening
    day(67, 3, "00:00:00", "02:00:00", "06:30:00", "07:00:00"); // Tuesday night and morning
    day(109, 1, "10:00:00", "10:30:00");           // Sunday
    rig.start();
    // dayOffset % 7 maps 0 to Monday, 1 to Tuesday and 6 to Sunday. Window ends are inclusive, so
    // minute 120 on Tuesday is on.
    const auto expectedOn = [](int dayOffset, int minute) {
        switch (dayOffset % 7) {
        case 0: return minute >= 22 * 60;
        case 1: return minute <= 2 * 60 || (minute >= 6 * 60 + 30 && minute <= 7 * 60);
        case 6: return minute >= 10 * 60 && minute <= 10 * 60 + 30;
        default: return false;
        }
    };
    int onMinutes = 0;
    // Eight days run from one Monday to the next, so the Monday evening counts twice.
    for (int d = 0; d < 8; ++d) {
        for (int minute = 0; minute < 24 * 60; ++minute) {
            at(d, QTime(0, 0).addSecs(minute * 60));
            ASSERT_EQ(rig.output(1), expectedOn(d, minute)) << "day " << d << " minute " << minute;
            onMinutes += rig.output(1);
        }
    }
    // Monday 22:00 to 23:59 is 120 minutes each time, Tuesday 00:00 to 02:00 is 121, 06:30 to
    // 07:00 is 31, and Sunday 10:00 to 10:30 is 31, giving 423 in all.
    EXPECT_EQ(onMinutes, 2 * 120 + 121 + 31 + 31);
}

TEST_F(WeeklyTimer, DaysNotListedOrNotValid)
{
    weeklyRow();
    // With the valid flag at "0", the forced output goes off and the text reads Not today. A day
    // with no block at all also turns the output off but leaves the text as it was.
    day(60, 2, "08:00:00", "12:00:00", "", "", "0");
    rig.start();
    rig.setOutput(1, true);
    at(0, QTime(9, 0));
    EXPECT_FALSE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("Not today"));
    rig.relay(1).SetTajmerTekst(QStringLiteral("earlier text"));
    rig.setOutput(1, true);
    at(1, QTime(9, 0)); // Tuesday has no block
    EXPECT_FALSE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("earlier text"));
}

TEST_F(WeeklyTimer, BetweenTheWindowsCountsDownToTheSecond)
{
    weeklyRow();
    // Friday is day 6, in the block at cell 95. Thirty seconds before the second window the
    // countdown reads 00:00:30, and one second into it the text counts towards 17:30.
    day(95, 6, "08:00:00", "09:00:00", "17:00:00", "17:30:00"); // Friday
    rig.start();
    at(4, QTime(16, 59, 30));
    EXPECT_FALSE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("00:00:30"));
    at(4, QTime(17, 0, 1));
    EXPECT_TRUE(rig.output(1));
    EXPECT_EQ(rig.text(1), QStringLiteral("00:29:59"));
}

TEST_F(WeeklyTimer, UnreadableTimeIsLoggedAndTheOutputKept)
{
    weeklyRow();
    // The ON time lacks seconds, so parseTimeOfDay rejects it. The tick logs row 1 and cell 62,
    // the first ON time of the block at 60, and leaves the forced output alone.
    day(60, 2, "08:00", "12:00:00");
    rig.start();
    rig.setOutput(1, true);
    at(0, QTime(9, 0));
    EXPECT_TRUE(rig.output(1));
    ASSERT_FALSE(rig.logFile.isEmpty());
    EXPECT_TRUE(rig.logFile.last().endsWith(QStringLiteral(": Software (relay conditions) error(Row 1, cell 62: '08:00' is not a valid time)")));
}

TEST_F(WeeklyTimer, OnlyTheEvaluatedRelayHoldsTheWeeklyResult)
{
    weeklyRow();
    day(60, 2, "00:00:00", "23:59:59");
    // Relay 2 is weekly too but has no blocks. It stays off while relay 1's window is open, so one
    // relay's weekly result does not reach another.
    rig.row(2, "2", "1", {{52, "1"}, {53, "1"}}); // no day blocks
    rig.start();
    at(0, QTime(9, 0));
    EXPECT_TRUE(rig.output(1));
    EXPECT_FALSE(rig.output(2));
}

// ---------------------------------------------------------------- delay

TEST(DelayTimer, HoldsTheFirstStateThenSwitches)
{
    // Action "1" starts off and turns on when the 3 s delay runs out, and action "0" does the
    // reverse. The text counts 00:03 down to 00:01, and the switch comes with 00:00, which then
    // holds.
    for (const char* action : {"1", "0"}) {
        SCOPED_TRACE(action);
        const bool first = QLatin1String(action) == QLatin1String("0");
        ConditionRig rig;
        rig.row(1, "2", action, {{52, "1"}, {53, "2"}, {30, "3"}});
        rig.start();
        rig.tick();
        EXPECT_EQ(rig.output(1), first);
        std::vector<Observed> seen;
        for (int second = 0; second < 5; ++second) {
            rig.untilSecond();
            seen.push_back({rig.output(1), rig.text(1)});
        }
        const std::vector<Observed> expected{
            {first, "00:03"}, {first, "00:02"}, {first, "00:01"}, {!first, "00:00"}, {!first, "00:00"}};
        EXPECT_EQ(seen, expected);
    }
}

TEST(DelayTimer, AnHourShowsItsMinutes)
{
    ConditionRig rig;
    // A 3600 s delay starts at 60:00, and the output waits.
    rig.row(1, "2", "1", {{52, "1"}, {53, "2"}, {30, "3600"}});
    rig.start();
    rig.untilSecond();
    EXPECT_EQ(rig.text(1), QStringLiteral("60:00"));
    rig.untilSecond();
    EXPECT_EQ(rig.text(1), QStringLiteral("59:59"));
    EXPECT_FALSE(rig.output(1));
}

TEST(DelayTimer, ResetRelayHoldsTheDelayAndReleaseLetsItRunDown)
{
    ConditionRig rig;
    // Cell 32 names a reset relay. While Relay2 is on, the delay keeps restarting and relay 1
    // stays off; after release, the 2 s delay runs down in three samples.
    rig.row(1, "2", "1", {{52, "1"}, {53, "2"}, {30, "2"}, {32, "Relay2"}});
    rig.start();
    rig.setOutput(2, true);
    for (int second = 0; second < 6; ++second) {
        rig.untilSecond();
        EXPECT_FALSE(rig.output(1));
    }
    rig.setOutput(2, false);
    rig.tick(); // no restart any more
    int seconds = 0;
    while (!rig.output(1) && seconds < 10) {
        rig.untilSecond();
        ++seconds;
    }
    EXPECT_EQ(seconds, 3); // shows 00:02, 00:01, then 00:00 and switches
    EXPECT_TRUE(rig.output(1));
}

TEST(DelayTimer, ResetMenuStartsItAgain)
{
    ConditionRig rig;
    rig.row(1, "2", "1", {{52, "1"}, {53, "2"}, {30, "1"}});
    rig.start();
    rig.untilSecond();
    rig.untilSecond();
    ASSERT_TRUE(rig.output(1));
    // The reset menu returns true for this delay row and restarts it: off on the next tick, then
    // on again after the 1 s delay.
    ASSERT_TRUE(rig.engine.mnresetClick(1));
    rig.tick();
    EXPECT_FALSE(rig.output(1));
    rig.untilSecond();
    rig.untilSecond();
    EXPECT_TRUE(rig.output(1));
}

TEST(DelayTimer, NegativeDelayHasRunOut)
{
    ConditionRig rig;
    // A negative delay counts as already run out. The output switches at the first second, Running
    // is 0 and Remaining keeps -5.
    rig.row(1, "2", "1", {{52, "1"}, {53, "2"}, {30, "-5"}});
    rig.start();
    rig.untilSecond();
    EXPECT_TRUE(rig.output(1));
    EXPECT_EQ(rig.engine.timer(1).DelayTimer.Running, 0);
    EXPECT_EQ(rig.engine.timer(1).DelayTimer.Remaining, -5);
}

// ---------------------------------------------------------------- single pulse

TEST(SinglePulse, HandToggleLastsTheOnTimeRoundedUpToATick)
{
    struct Case {
        const char* cell31;
        int ticksOn;
    };
    // The ON time in cell 31 is in milliseconds and rounds up to whole ticks: 300 and 250 give 3,
    // 990 gives 10, and an empty cell gives 2. Each pulse disarms itself when it ends.
    for (const Case& c : {Case{"300", 3}, Case{"", 2}, Case{"250", 3}, Case{"990", 10}}) {
        SCOPED_TRACE(c.cell31);
        ConditionRig rig;
        rig.row(5, "2", "", {{53, "3"}, {31, c.cell31}});
        rig.start();
        rig.tick();
        ASSERT_TRUE(rig.engine.toggleRelay(5));
        EXPECT_TRUE(rig.output(5));
        int ticks = 0;
        while (rig.output(5) && ticks < 50) {
            rig.tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksOn);
        EXPECT_EQ(rig.engine.timer(5).SinglePulseArmed, 0);
    }
}

TEST(SinglePulse, WindowAcrossThe32BitMillisecondWrap)
{
    ConditionRig rig;
    rig.row(5, "2", "", {{53, "3"}, {31, "500"}});
    rig.start();
    // 49.7 days of uptime: the 32-bit millisecond count is about to wrap.
    rig.clock.advanceMs((std::uint64_t{1} << 32) - rig.clock.monotonicMs() - 250);
    rig.tick();
    ASSERT_TRUE(rig.engine.toggleRelay(5));
    const std::uint64_t opened = rig.clock.monotonicMs();
    // EndTick is opened + 500 held in 64 bits, so it lies past 2^32 with no wrap.
    EXPECT_EQ(rig.engine.timer(5).SinglePulseWindow.EndTick, opened + 500);
    // Four ticks stay on, and the fifth, 500 ms after opening, turns the output off.
    for (int i = 0; i < 4; ++i) {
        rig.tick();
        EXPECT_TRUE(rig.output(5)) << "tick " << i;
    }
    rig.tick();
    EXPECT_FALSE(rig.output(5));
    rig.clock.advanceMs(60ull * 24 * 3600 * 1000); // weeks later it stays off
    // A hand-set ON is cleared on the next tick, so the old window does not count as open after
    // the long jump.
    rig.setOutput(5, true);
    rig.tick();
    EXPECT_FALSE(rig.output(5));
}

TEST(SinglePulse, ReadSinglePulseNeedsItsOwnRow)
{
    ConditionRig rig;
    rig.row(5, "2", "", {{53, "0"}, {31, "500"}});
    rig.start();
    // A marker window that must survive calls that do not apply.
    rig.engine.timer(5).SinglePulseWindow = {7, 9};
    ReadSinglePulse(rig.engine, rig.relay(5), 5);
    EXPECT_EQ(rig.engine.timer(5).SinglePulseWindow.EndTick, 9u);
    rig.table().setCell(5, 53, QStringLiteral("3"));
    // The row must be kind 3 and belong to the relay passed in; only then does the window end 500
    // ms from now.
    ReadSinglePulse(rig.engine, rig.relay(6), 5); // row 5 is not relay 6's
    EXPECT_EQ(rig.engine.timer(5).SinglePulseWindow.EndTick, 9u);
    ReadSinglePulse(rig.engine, rig.relay(5), 5);
    EXPECT_EQ(rig.engine.timer(5).SinglePulseWindow.EndTick, rig.clock.monotonicMs() + 500);
}

} // namespace
