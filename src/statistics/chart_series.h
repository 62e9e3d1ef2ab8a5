#pragma once

// What "Draw chart" draws, as data: one series per checked row of the summary
// list, its title and colour, and its points from the filtered rows.

#include "statistics/color_text.h"
#include "statistics/statistics_report.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace ha {
struct MeasurementRow;
}

namespace ha::statistics {

struct SeriesPlan {
    QString sensor;
    QString title;              // the row's name, or the sensor id when it has none
    std::optional<Rgb> color;   // empty: the chart's own colour

    bool operator==(const SeriesPlan&) const = default;
};

// The k-th checked row (in list order) becomes series k-1 and takes the colour
// stored under the k-th key of Sensor_colors (`colors`, in file order),
// whatever sensor it is; with fewer keys the rest keep the chart's colours.
std::vector<SeriesPlan> planSeries(const std::vector<SummaryRow>& rows, const QList<QPair<QString, QString>>& colors);

// Local day numbers to milliseconds since 1970-01-01 UTC (the chart's time
// axis), remembering the zone offset of the last hour asked for, since
// filtered rows come in time order.
class DayNumberClock {
public:
    qint64 msSinceEpoch(double dayNumber);

private:
    qint64 hour_ = -1;
    qint64 offsetMs_ = 0;
};

// The points of every planned series from the filtered rows, in row order:
// X = the row's time (ms since 1970-01-01 UTC), Y = its temperature in
// `unit` ("C" or "F") rounded by `decimals`. Rows of other sensors or of
// another unit add nothing.
std::vector<QList<QPointF>> seriesPoints(const std::vector<MeasurementRow>& rows, const std::vector<SeriesPlan>& plan,
                                         const QString& unit, int decimals);

// "Temperature" + "°C" or "°F", and "Date/Time".
QString leftAxisTitle(const QString& unit);
QString bottomAxisTitle();

} // namespace ha::statistics
