#pragma once

// The statements of the hourly summaries kept beside `temp_sensors`: one row
// per sensor, unit and hour (the number of readings, their sum, lowest and
// highest value, first and last time), in `temp_sensors_hourly`, and one row
// in `temp_sensors_hourly_state` saying whether the summaries are complete.
// The measurement table and its own statements are left as they are, so
// other programs that read it keep working.
//
// An hour is numbered floor(day number × 24): the same product of doubles
// in C++ and in every back-end's SQL, so a reading falls into the same hour
// wherever the number is computed.

#include "config/settings.h"

#include <QString>

#include <cmath>

namespace ha {

// Raised when the layout of the summary tables changes: a database with
// another version has its summaries rebuilt.
inline constexpr int kHourlyLayoutVersion = 1;

inline qint64 hourNumber(double dayNumber)
{
    return qint64(std::floor(dayNumber * 24.0));
}

enum class HourlySql {
    RawTablePresent,   // one row with 1 when temp_sensors exists, else 0 (or no row)
    HourlyPresent,     // the same for temp_sensors_hourly
    CreateHourly,
    CreateState,
    ReadState,         // layout_version, ready
    UpdateState,       // :version, :ready
    InsertState,       // :version, :ready
    Upsert,            // one reading into its hour: :idsensors, :unit, :hour, :t1, :t2, :t3, :d1, :d2
    InsertHour,        // SQL Server: the hour's first reading when Upsert changed no row (same parameters)
    RawTotals,         // COUNT, SUM(temperature), MIN and MAX time of the readings the summaries count
    HourlyTotals,      // the same from the summaries
    DeleteOutside,     // summaries outside :lohour..:hihour
    DeleteHours,       // summaries of :lohour..:hihour
    RebuildHours,      // summaries of :lohour..:hihour from the readings in [:from, :to)
    DeleteSensorHours, // every summary of :sensor
    HoursHolding,      // hour_key of the summaries of :sensor and :unit whose range holds a value (:low = :high)
    DeleteSensorHour,  // :sensor, :unit, :hour
    RecomputeSensorHour, // :sensor, :unit, :hour from the readings in [:from, :to) of that hour
    Summary,           // MinMAxAVg: sensor, count, sum, min, max of :unit strictly inside the bounds
    SensorCounts,      // chart: sensor, count inside the bounds (both included)
    RawSensorCounts,   // the same from the readings alone
    HourlyRows,        // chart: the summaries of :lohour..:hihour
    PartialRows,       // chart: the readings of the partial hours at both ends
    RawPoints,         // chart: every reading inside the bounds, in time order
    RawBuckets,        // chart: count, min, max, first and last time per sensor, unit and bucket (keep last)
};

// The statement for the back-end; parameters are named as listed above.
QString hourlyStatement(DatabaseBackend backend, HourlySql statement);

} // namespace ha
