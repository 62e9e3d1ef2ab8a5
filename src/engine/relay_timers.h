#pragma once

// The four relay timers: they advance the per-relay timer state and write the
// relay's timer text; condition evaluation writes the outputs from that state
// in the same tick. Every routine acts only on the row whose cell 1 is the
// relay's number and, except the single pulse, whose cell 52 is "1".

#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

namespace ha {

class AutomationEngine;
class RelayObject;

// Pulse timer (cell 53 "0"): one call is one step of the relay's Interval.
void ReadTimerPulseStatuses(AutomationEngine& engine, RelayObject& relay, int row);
// Weekly timer (cell 53 "1"): sets engine.FOnWeekly for this relay.
void ReadTimerweeklyStatuses(AutomationEngine& engine, RelayObject& relay, int row);
// Delay timer (cell 53 "2"): once a second.
void ReadTDelayTimer(AutomationEngine& engine, RelayObject& relay, int row);
// Single pulse (cell 53 "3"): opens the pulse window from now for cell 31 ms.
void ReadSinglePulse(AutomationEngine& engine, RelayObject& relay, int row);

// Sets the relay's timer text and repaints only when it changed.
void showTimerText(AutomationEngine& engine, RelayObject& relay, const QString& text);

// Display texts
// A pulse counter: "hh:nn:ss" seconds for a one-second step, else the
// counter's seconds with two decimals, "2.50 s".
QString pulseCountdownText(std::int32_t counter, std::int32_t interval, bool secondSteps);
// Milliseconds as "hh:nn:ss" (hours are not wrapped at a day).
QString clockText(std::int64_t milliseconds);
// Seconds left of a delay as minutes:seconds, 3600 -> "60:00".
QString delayText(std::int32_t remaining);
// A weekly cell's time of day, "hh:mm:ss" whatever the locale.
std::optional<QTime> parseTimeOfDay(const QString& text);

// Weekly day blocks, Monday to Sunday (note the gap between Wednesday and Thursday).
inline constexpr int kWeeklyDayCells[7] = {60, 67, 74, 88, 95, 102, 109};
inline constexpr std::int32_t kDefaultSinglePulseMs = 200;

} // namespace ha
