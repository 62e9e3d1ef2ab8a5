#include "storage/chart_decimation.h"

#include "storage/day_number.h"
#include "storage/hourly_summaries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace ha {

namespace {

qint64 javascriptMs(double dayNumber)
{
    // As the chart statements compute it: ROUND((t-25569)*86400*1000).
    return std::llround((dayNumber - kUnixEpochDayNumber) * 86400.0 * 1000.0);
}

// The lowest and highest reading of one sensor and unit in one bucket, with
// where they lie in time.
struct Bucket {
    qint64 readings = 0;
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    double minTime = 0;
    double maxTime = 0;

    void add(qint64 n, double low, double lowTime, double high, double highTime)
    {
        readings += n;
        if (low < minimum) {
            minimum = low;
            minTime = lowTime;
        }
        if (high > maximum) {
            maximum = high;
            maxTime = highTime;
        }
    }
};

// sensor, unit, bucket number
using BucketKey = std::tuple<QString, QString, qint64>;

class Buckets {
public:
    void add(const BucketKey& key, qint64 n, double low, double lowTime, double high, double highTime)
    {
        buckets_[key].add(n, low, lowTime, high, highTime);
    }

    // One point for a bucket of one reading (or one value at one time), else
    // the lowest and the highest in the order they came.
    void writeTo(std::vector<ChartPoint>* points) const
    {
        for (const auto& [key, b] : buckets_) {
            const auto& [sensor, unit, number] = key;
            auto point = [&](double time, double value) {
                points->push_back({sensor, value, javascriptMs(time), time, unit, b.readings});
            };
            if (b.readings == 1 || (b.minimum == b.maximum && b.minTime == b.maxTime)) {
                point(b.minTime, b.minimum);
            } else if (b.minTime <= b.maxTime) {
                point(b.minTime, b.minimum);
                point(b.maxTime, b.maximum);
            } else {
                point(b.maxTime, b.maximum);
                point(b.minTime, b.minimum);
            }
        }
    }

private:
    std::map<BucketKey, Bucket> buckets_;
};

bool fail(DecimatedChart& chart, DbConnection& conn)
{
    chart.ok = false;
    chart.status = conn.lastError();
    chart.points.clear();
    return false;
}

// Every reading inside the bounds.
bool everyReading(DbConnection& conn, double mindate, double maxdate, DecimatedChart& chart)
{
    QSqlQuery* q = runHourly(conn, HourlySql::RawPoints,
                             {{QStringLiteral("mindate"), mindate}, {QStringLiteral("maxdate"), maxdate}});
    if (!q)
        return fail(chart, conn);
    QString lastSensor, lastUnit; // shared copies instead of one string per row
    while (q->next()) {
        const QString id = q->value(0).toString();
        if (id != lastSensor)
            lastSensor = id;
        const QString unit = q->value(3).toString();
        if (unit != lastUnit)
            lastUnit = unit;
        const double time = q->value(2).toDouble();
        chart.points.push_back({lastSensor, q->value(1).toDouble(), javascriptMs(time), time, lastUnit, 1});
    }
    q->finish();
    return true;
}

// Buckets of `hours` whole hours from the summaries, and one bucket for the
// partial hours at each end.
bool fromHours(DbConnection& conn, double mindate, double maxdate, const HourSplit& split, qint64 hours,
               DecimatedChart& chart)
{
    Buckets buckets;
    QSqlQuery* q = runHourly(conn, HourlySql::HourlyRows, split.params(mindate, maxdate));
    if (!q)
        return fail(chart, conn);
    while (q->next()) {
        const qint64 number = (q->value(2).toLongLong() - split.lohour) / hours;
        // Within one hour the order of its lowest and highest is not kept:
        // the lowest is put at its first reading, the highest at its last.
        buckets.add({q->value(0).toString(), q->value(1).toString(), number}, q->value(3).toLongLong(),
                    q->value(4).toDouble(), q->value(6).toDouble(), q->value(5).toDouble(), q->value(7).toDouble());
    }
    q->finish();
    q = runHourly(conn, HourlySql::PartialRows, split.params(mindate, maxdate));
    if (!q)
        return fail(chart, conn);
    const qint64 before = -1, after = std::numeric_limits<qint64>::max();
    while (q->next()) {
        const double time = q->value(2).toDouble();
        const double t = q->value(1).toDouble();
        buckets.add({q->value(0).toString(), q->value(3).toString(), time < split.loedge ? before : after}, 1, t,
                    time, t, time);
    }
    q->finish();
    buckets.writeTo(&chart.points);
    return true;
}

// `count` equal buckets over the period, from the readings.
bool fromReadings(DbConnection& conn, double mindate, double maxdate, int count, DecimatedChart& chart)
{
    const double span = std::max(maxdate - mindate, 1e-9);
    QSqlQuery* q = runHourly(conn, HourlySql::RawBuckets,
                             {{QStringLiteral("mindate"), mindate}, {QStringLiteral("maxdate"), maxdate},
                              {QStringLiteral("origin"), mindate}, {QStringLiteral("scale"), double(count) / span}});
    if (!q)
        return fail(chart, conn);
    Buckets buckets;
    while (q->next())
        buckets.add({q->value(0).toString(), q->value(1).toString(), q->value(2).toLongLong()},
                    q->value(3).toLongLong(), q->value(4).toDouble(), q->value(6).toDouble(), q->value(5).toDouble(),
                    q->value(7).toDouble());
    q->finish();
    buckets.writeTo(&chart.points);
    return true;
}

} // namespace

DecimatedChart decimatedChart(DbConnection& conn, double mindate, double maxdate, int maxPoints)
{
    DecimatedChart chart;
    if (!conn.isConnected())
        return chart;
    const HourSplit split = splitHours(mindate, maxdate);
    const bool useHours = split.hasWholeHours() && hourlySummariesReady(conn);

    // How many readings each sensor has in the period.
    QSqlQuery* q = useHours ? runHourly(conn, HourlySql::SensorCounts, split.params(mindate, maxdate))
                            : runHourly(conn, HourlySql::RawSensorCounts,
                                        {{QStringLiteral("mindate"), mindate}, {QStringLiteral("maxdate"), maxdate}});
    if (!q) {
        fail(chart, conn);
        return chart;
    }
    qint64 most = 0;
    while (q->next()) {
        const qint64 n = q->value(1).toLongLong();
        chart.sensors << q->value(0).toString();
        chart.readings += n;
        most = std::max(most, n);
    }
    q->finish();

    bool ok = true;
    if (most <= maxPoints) {
        ok = everyReading(conn, mindate, maxdate, chart);
    } else {
        chart.decimated = true;
        // Two points a bucket, and room for the partial hours at the ends.
        const int count = std::max(1, maxPoints / 2 - 2);
        const double hoursPerBucket = (maxdate - mindate) * 24.0 / count;
        if (useHours && (hoursPerBucket >= 1.0 || chart.readings > kRawBucketReadings)) {
            const qint64 hours = std::max<qint64>(1, qint64(std::ceil(hoursPerBucket - 1e-9)));
            ok = fromHours(conn, mindate, maxdate, split, hours, chart);
        } else {
            ok = fromReadings(conn, mindate, maxdate, count, chart);
        }
        std::stable_sort(chart.points.begin(), chart.points.end(),
                         [](const ChartPoint& a, const ChartPoint& b) { return a.dateTime < b.dateTime; });
    }
    if (!ok)
        return chart;
    chart.ok = true;
    chart.status = QString::number(chart.readings);
    return chart;
}

} // namespace ha
