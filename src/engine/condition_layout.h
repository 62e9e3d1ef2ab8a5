#pragma once

// Where each kind of condition keeps its values in a condition row: the cells
// of switch terms, thermostat terms, pulse intervals and weekly day blocks.
// The row builder writes these cells and the editors read and change them.

namespace ha::cells {

inline constexpr int kAction = 2;          // "0" switch OFF, "1" switch ON
inline constexpr int kDelaySeconds = 30;
inline constexpr int kResetRelay = 32;     // component name of the delay's reset relay
inline constexpr int kTimerEnabled = 52;   // "1" runs the timer
inline constexpr int kThreshold = 140;     // differential term 1's threshold
inline constexpr int kAverageTemperature = 141;
inline constexpr int kAverageLowerLimit = 142;
inline constexpr int kAverageSensors = 143; // IDs joined by ";"

// Switch terms k = 0..3: the operator cell ("NOT", "AND", "OR NOT", ...) and
// the watched relay's component name.
struct SwitchTermCells {
    int operatorCell, relayCell;
};
inline constexpr SwitchTermCells kSwitchTerms[4] = {{4, 5}, {6, 7}, {8, 9}, {10, 11}};

// Normal thermostat lines 1..3. Line 1 has no joiners (-1).
struct NormalTermCells {
    int joinerCell, sensorCell, highCell, lowCell, offJoinerCell;
};
inline constexpr NormalTermCells kNormalTerms[3] = {
    {-1, 13, 14, 15, -1}, {16, 17, 18, 19, 24}, {20, 21, 22, 23, 25}};

// Differential terms 1..3; the joiner cells are the one after the term (-1 for term 3).
struct DifferentialTermCells {
    int offJoinerCell, sensorCell, comparisonCell, referenceKindCell, referenceSensorCell, temperatureCell,
        hysteresisCell, termJoinerCell;
};
inline constexpr DifferentialTermCells kDifferentialTerms[3] = {
    {118, 120, 121, 122, 123, 124, 125, 126},
    {119, 127, 128, 129, 130, 131, 132, 133},
    {-1, 134, 135, 136, 137, 138, 139, -1}};

// Pulse intervals 1..4: interval 1 is always in use and has no "AND" cell.
struct PulseIntervalCells {
    int andCell, onCell, offCell;
};
inline constexpr PulseIntervalCells kPulseIntervals[4] = {{-1, 41, 42}, {43, 44, 45}, {46, 47, 48}, {49, 50, 51}};

// Weekly day blocks, Monday first; Thursday starts at 88, leaving 81..87 unused.
struct WeekDayCells {
    int firstCell;
    const char* number; // the calendar's day of week, Sunday = 1
    const char* name;
};
inline constexpr WeekDayCells kWeekDays[7] = {
    {60, "2", "Monday"},   {67, "3", "Tuesday"},  {74, "4", "Wednesday"}, {88, "5", "Thursday"},
    {95, "6", "Friday"},   {102, "7", "Saturday"}, {109, "1", "Sunday"},
};
// Offsets inside a day block.
inline constexpr int kDayNumber = 0;
inline constexpr int kDayOn = 1;       // "1" when the first interval runs
inline constexpr int kFirstOn = 2;
inline constexpr int kFirstOff = 3;
inline constexpr int kSecondAnd = 4;   // "AND" when the second interval runs
inline constexpr int kSecondOn = 5;
inline constexpr int kSecondOff = 6;

} // namespace ha::cells
