/*
 * Turns summary rows and stored measurements into chart series. planSeries picks the checked
 * sensors and gives them titles and colors. seriesPoints puts each measurement row into its
 * sensor's series as a point: epoch milliseconds against the temperature converted to the chart's
 * unit. DayNumberClock turns day numbers into epoch milliseconds, recomputing the local zone's
 * offset only when the hour changes.
 */
#include "statistics/chart_series.h"

#include "storage/day_number.h"
#include "storage/measurement_queries.h"

#include <QHash>

#include <cmath>

namespace ha::statistics {

namespace {
constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
} // namespace

std::vector<SeriesPlan> planSeries(const std::vector<SummaryRow>& rows, const QList<QPair<QString, QString>>& colors)
{
    std::vector<SeriesPlan> plan;
    for (const SummaryRow& row : rows) {
        if (!row.checked)
            continue;
        SeriesPlan s;
        s.sensor = row.sensor;
        // A row whose name is kNotAvailable or empty is titled with its sensor identifier.
        s.title = row.name == kNotAvailable || row.name.isEmpty() ? row.sensor : row.name;
        // With rows checked, unchecked, checked, the second checked row takes colors[1]. Rows
        // beyond the color list keep the default color.
        const qsizetype k = qsizetype(plan.size()); // this row's position among the checked ones, from 0
        if (k < colors.size())
            s.color = StringToColor(colors[k].second);
        plan.push_back(std::move(s));
    }
    return plan;
}

// Example: a day number 1.5 past kUnixEpochDayNumber gives naive = 129600000 ms and hour 36.
// hourStart is then epoch + 1.5 days, and the offset is that hour's local epoch ms minus
// 129600000. Later calls in hour 36 reuse it.
qint64 DayNumberClock::msSinceEpoch(double dayNumber)
{
    // Wall-clock milliseconds as if the zone were UTC, then the zone's offset.
    const double naive = (dayNumber - kUnixEpochDayNumber) * kMsPerDay;
    const qint64 hour = qint64(std::floor(naive / kMsPerHour));
    if (hour != hour_) {
        const double hourStart = kUnixEpochDayNumber + double(hour) * kMsPerHour / kMsPerDay;
        const qint64 local = fromDayNumber(hourStart).toMSecsSinceEpoch();
        offsetMs_ = local - hour * qint64(kMsPerHour);
        hour_ = hour;
    }
    return std::llround(naive) + offsetMs_;
}

std::vector<QList<QPointF>> seriesPoints(const std::vector<MeasurementRow>& rows, const std::vector<SeriesPlan>& plan,
                                         const QString& unit, int decimals)
{
    std::vector<QList<QPointF>> points(plan.size());
    QHash<QString, int> index;
    for (int i = 0; i < int(plan.size()); ++i)
        index.insert(plan[size_t(i)].sensor, i); // a sensor checked twice draws into its first series
    // With no plan the result is empty, and the reserve below never divides by zero.
    if (plan.empty())
        return points;
    for (QList<QPointF>& p : points)
        p.reserve(qsizetype(rows.size() / plan.size() + 1));
    DayNumberClock clock;
    const QString* lastSensor = nullptr;
    int lastIndex = -1;
    for (const MeasurementRow& row : rows) {
        int i;
        // Runs of rows from one sensor skip the hash lookup. lastSensor points into rows, which
        // outlive the loop.
        if (lastSensor && *lastSensor == row.sensor) {
            i = lastIndex;
        } else {
            i = index.value(row.sensor, -1);
            lastSensor = &row.sensor;
            lastIndex = i;
        }
        // Rows of sensors not in the plan, and temperatures that cannot be converted, add no
        // point.
        if (i < 0)
            continue;
        const std::optional<double> y = convertTemperature(row.temperature, row.unit, unit, decimals);
        if (!y)
            continue;
        points[size_t(i)].append(QPointF(double(clock.msSinceEpoch(row.dateTime)), *y));
    }
    return points;
}

QString leftAxisTitle(const QString& unit)
{
    return QStringLiteral("Temperature") + QStringLiteral("°") + unit;
}

QString bottomAxisTitle()
{
    return QStringLiteral("Date/Time");
}

} // namespace ha::statistics
