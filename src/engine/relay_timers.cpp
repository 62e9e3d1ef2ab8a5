#include "engine/relay_timers.h"

#include "engine/automation_engine.h"
#include "engine/condition_numbers.h"

#include <QLocale>

#include <limits>
#include <stdexcept>

namespace ha {

namespace {

bool rowIsRelays(AutomationEngine& engine, const RelayObject& relay, int row)
{
    const auto number = parseWholeNumber(engine.table().cell(row, 1));
    return number && *number == relay.tag();
}

bool cellIs(AutomationEngine& engine, int row, int cell, const char* value)
{
    return engine.table().cell(row, cell) == QLatin1String(value);
}

// Finished phases keep counting down; stop at the bottom instead of overflowing.
void countDown(std::int32_t& counter)
{
    if (counter > std::numeric_limits<std::int32_t>::min())
        --counter;
}

QString twoDigits(std::int64_t value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QTime requireTimeOfDay(const ConditionTable& table, int row, int cell)
{
    if (const auto time = parseTimeOfDay(table.cell(row, cell)))
        return *time;
    throwCellError(row, cell, "'" + table.cell(row, cell) + "' is not a valid time");
}

} // namespace

void showTimerText(AutomationEngine& engine, RelayObject& relay, const QString& text)
{
    if (relay.TajmerTekst() == text)
        return;
    relay.SetTajmerTekst(text);
    engine.notifyRelayChanged(relay.tag());
}

QString clockText(std::int64_t milliseconds)
{
    const std::int64_t seconds = milliseconds / 1000;
    return twoDigits(seconds / 3600) + u':' + twoDigits((seconds / 60) % 60) + u':' + twoDigits(seconds % 60);
}

QString pulseCountdownText(std::int32_t counter, std::int32_t interval, bool secondSteps)
{
    if (secondSteps)
        return clockText(static_cast<std::int64_t>(counter) * 1000);
    // Thousands separators and two decimals with a point, as "%n" gives them.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const double seconds = static_cast<double>(counter) * interval * 100.0 / 1000.0;
    return english.toString(seconds, 'f', 2) + QStringLiteral(" s");
}

QString delayText(std::int32_t remaining)
{
    return twoDigits(remaining / 60) + u':' + twoDigits(remaining % 60);
}

std::optional<QTime> parseTimeOfDay(const QString& text)
{
    // "H:mm:ss" by hand: the locale's time format must not matter, and this
    // runs for every weekly relay on every tick.
    const QString t = text.trimmed();
    const auto digit = [&](qsizetype i) { return t.at(i) >= u'0' && t.at(i) <= u'9' ? t.at(i).unicode() - u'0' : -1; };
    const qsizetype hourDigits = t.size() - 6;
    if ((hourDigits != 1 && hourDigits != 2) || t.at(hourDigits) != u':' || t.at(hourDigits + 3) != u':')
        return std::nullopt;
    int hour = 0;
    for (qsizetype i = 0; i < hourDigits; ++i) {
        const int d = digit(i);
        if (d < 0)
            return std::nullopt;
        hour = hour * 10 + d;
    }
    const int m1 = digit(hourDigits + 1), m2 = digit(hourDigits + 2);
    const int s1 = digit(hourDigits + 4), s2 = digit(hourDigits + 5);
    if (m1 < 0 || m2 < 0 || s1 < 0 || s2 < 0)
        return std::nullopt;
    const QTime time(hour, m1 * 10 + m2, s1 * 10 + s2);
    if (hour > 23 || !time.isValid())
        return std::nullopt;
    return time;
}

void ReadTimerPulseStatuses(AutomationEngine& engine, RelayObject& relay, int row)
{
    if (!rowIsRelays(engine, relay, row) || !cellIs(engine, row, 52, "1") || !cellIs(engine, row, 53, "0"))
        return;
    RelayTimerState& state = engine.timer(row);
    auto& flag = state.PulsePhaseActive;
    auto& counter = state.PulseCountdown;
    std::optional<std::int32_t> shown;
    const auto runPhase = [&](int p) {
        flag[p] = counter[p] > 0;
        if (counter[p] >= 0)
            shown = counter[p]; // a later phase of the same step overwrites
        countDown(counter[p]);
    };
    const auto noneBefore = [&](int p) {
        for (int i = 0; i < p; ++i)
            if (flag[i])
                return false;
        return true;
    };

    runPhase(0);
    if (!flag[0])
        runPhase(1);
    static constexpr int kIntervalInUseCells[3] = {43, 46, 49};
    for (int k = 1; k <= 3; ++k) {
        if (!noneBefore(2 * k) || !cellIs(engine, row, kIntervalInUseCells[k - 1], "AND"))
            continue;
        runPhase(2 * k);
        if (!flag[2 * k])
            runPhase(2 * k + 1);
    }
    if (noneBefore(8)) {
        for (int k = 0; k < 4; ++k) {
            if (const auto on = parseWholeNumber(engine.table().cell(row, 41 + 3 * k)))
                counter[2 * k] = *on;
            if (const auto off = parseWholeNumber(engine.table().cell(row, 42 + 3 * k)))
                counter[2 * k + 1] = *off;
        }
    }
    if (shown && relay.TipRelea() == TtipRelea::rtTimer)
        showTimerText(engine, relay, pulseCountdownText(*shown, relay.Interval, cellIs(engine, row, 12, "10")));
}

void ReadTimerweeklyStatuses(AutomationEngine& engine, RelayObject& relay, int row)
{
    engine.FOnWeekly = false;
    if (!rowIsRelays(engine, relay, row) || !cellIs(engine, row, 52, "1") || !cellIs(engine, row, 53, "1"))
        return;
    // One reading of the clock, so every comparison sees the same instant.
    const QDateTime current = engine.clock().now();
    const QString today = QString::number(current.date().dayOfWeek() % 7 + 1); // Sunday = 1
    const qint64 now = current.time().msecsSinceStartOfDay();
    const ConditionTable& table = engine.table();

    for (const int d : kWeeklyDayCells) {
        if (table.cell(row, d) != today)
            continue;
        if (table.cell(row, d + 1) != QLatin1String("1")) {
            showTimerText(engine, relay, QStringLiteral("Not today"));
            continue;
        }
        const qint64 on1 = requireTimeOfDay(table, row, d + 2).msecsSinceStartOfDay();
        const qint64 off1 = requireTimeOfDay(table, row, d + 3).msecsSinceStartOfDay();
        const auto on2Time = parseTimeOfDay(table.cell(row, d + 5));
        const auto off2Time = parseTimeOfDay(table.cell(row, d + 6));
        const bool second = on2Time && off2Time && table.cell(row, d + 4) == QLatin1String("AND");
        const qint64 on2 = on2Time ? on2Time->msecsSinceStartOfDay() : 0;
        const qint64 off2 = off2Time ? off2Time->msecsSinceStartOfDay() : 0;

        bool on = on1 <= now && off1 >= now;
        if (second && off1 < now)
            on = on2 <= now && off2 >= now;
        engine.FOnWeekly = on;

        qint64 countdown = now; // nothing below applies: the time of day
        if (on1 >= now)
            countdown = on1 - now;
        if (off1 >= now && on1 < now)
            countdown = off1 - now;
        if (second) {
            if (on2 >= now && off1 < now)
                countdown = on2 - now;
            if (on2 < now && off2 > now)
                countdown = off2 - now;
        }
        const bool expired = second ? off2 <= now : off1 <= now;
        showTimerText(engine, relay, expired ? QStringLiteral("Expired") : clockText(countdown));
        return;
    }
}

void ReadTDelayTimer(AutomationEngine& engine, RelayObject& relay, int row)
{
    if (!rowIsRelays(engine, relay, row) || !cellIs(engine, row, 52, "1") || !cellIs(engine, row, 53, "2"))
        return;
    DelayTimerState& delay = engine.timer(row).DelayTimer;
    if (relay.TipRelea() == TtipRelea::rtTimer && delay.Remaining >= 0)
        showTimerText(engine, relay, delayText(delay.Remaining));
    // A negative delay from a damaged file has run out; it must not count
    // down for ever.
    if (delay.Remaining > 0)
        --delay.Remaining;
    else
        delay.Running = 0;
}

void ReadSinglePulse(AutomationEngine& engine, RelayObject& relay, int row)
{
    if (!rowIsRelays(engine, relay, row) || !cellIs(engine, row, 53, "3"))
        return;
    const auto onTime = parseWholeNumber(engine.table().cell(row, 31));
    const std::int32_t ms = onTime && *onTime >= 0 ? *onTime : kDefaultSinglePulseMs;
    SinglePulseWindowState& window = engine.timer(row).SinglePulseWindow;
    window.StartTick = engine.clock().monotonicMs();
    window.EndTick = window.StartTick + static_cast<std::uint64_t>(ms);
}

} // namespace ha
