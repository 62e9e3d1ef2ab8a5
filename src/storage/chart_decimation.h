#pragma once

// The readings of a period as a chart can draw them: at most about
// `maxPoints` points per sensor. A period with no more readings per sensor
// than that gives every reading; a longer one is cut into equal buckets and
// gives the lowest and the highest reading of each (so every peak stays
// visible), each point saying how many readings it stands for. Buckets of
// whole hours come from the hourly summaries when they are ready; shorter
// ones, and every bucket while the summaries are being rebuilt, from the
// readings.
//
//   DecimatedChart c = decimatedChart(conn, minDay, maxDay);   // bounds included
//   for (const ChartPoint& p : c.points) ...                    // in time order

#include "storage/measurement_queries.h"

namespace ha {

inline constexpr int kChartPointsPerSeries = 2000;

struct DecimatedChart {
    bool ok = false;
    QString status;      // the number of readings in the period, or the driver's message
    QStringList sensors; // the sensors with readings in the period
    std::vector<ChartPoint> points; // every sensor's, in time order
    qint64 readings = 0; // readings in the period
    bool decimated = false; // false: every reading is a point
};

DecimatedChart decimatedChart(DbConnection& conn, double mindate, double maxdate, int maxPoints = kChartPointsPerSeries);

// Below this many readings in the period, buckets shorter than an hour are
// made from the readings themselves; above it, from whole hours.
inline constexpr qint64 kRawBucketReadings = 200000;

} // namespace ha
