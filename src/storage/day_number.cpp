#include "storage/day_number.h"

#include <cmath>

namespace ha {

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toDayNumber(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    return double(kDayZero.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime fromDayNumber(double dayNumber)
{
    double whole = std::floor(dayNumber);
    qint64 ms = std::llround((dayNumber - whole) * kMsPerDay);
    if (ms >= qint64(kMsPerDay)) { // rounded up to the next midnight
        whole += 1;
        ms = 0;
    }
    // The fraction is wall-clock time of that day, not elapsed time.
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int wholeDaysBetween(double a, double b)
{
    const double span = std::fabs(b - a) + 0.5 / kMsPerDay;
    return int(std::floor(span));
}

} // namespace ha
