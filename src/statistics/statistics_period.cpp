/*
 * Turns the period's date and time fields into day numbers and title text, and computes the period
 * that "Reset dates" sets from the chosen start.
 */
#include "statistics/statistics_period.h"

#include "config/date_time_text.h"
#include "storage/day_number.h"

namespace ha::statistics {

namespace {

double dayNumberOf(const QDate& date, const QTime& time)
{
    // A time that is not set counts as midnight, so a date alone still gives a bound.
    return toDayNumber(QDateTime(date, time.isValid() ? time : QTime(0, 0)));
}

} // namespace

double Period::from() const
{
    return dayNumberOf(fromDate, fromTime);
}

double Period::to() const
{
    return dayNumberOf(toDate, toTime);
}

QString Period::title() const
{
    return DateToStr(fromDate) + QStringLiteral(" (") + TimeToStr(fromTime) + QLatin1Char(')') + QStringLiteral(" - ")
           + DateToStr(toDate) + QLatin1Char(' ') + QStringLiteral(" (") + TimeToStr(toTime) + QLatin1Char(')');
}

QDate dateOfDayNumber(double dayNumber)
{
    return fromDayNumber(dayNumber).date();
}

QTime timeOfDayNumber(double dayNumber)
{
    return fromDayNumber(dayNumber).time();
}

Period ResetStartDatetime(StartDate start, const QDateTime& now, double firstInDatabase)
{
    const QDateTime local = now.toLocalTime();
    Period p;
    p.toDate = local.date();
    // Rebuilt from hour, minute and second, which drops the milliseconds of now.
    p.toTime = QTime(local.time().hour(), local.time().minute(), local.time().second()); // the field holds seconds
    p.fromTime = QTime(0, 0, 0);
    switch (start) {
    case StartDate::Today: p.fromDate = local.date(); break;
    // Whole hours are subtracted and only the date is kept, so near a daylight-saving change the
    // day can differ from seven calendar days earlier.
    case StartDate::LastWeek: p.fromDate = local.addSecs(-168 * 3600).date(); break;
    case StartDate::LastMonth: p.fromDate = local.addSecs(-720 * 3600).date(); break;
    case StartDate::FirstInDatabase: {
        const QDateTime first = fromDayNumber(firstInDatabase);
        p.fromDate = first.date();
        p.fromTime = first.time();
        break;
    }
    }
    return p;
}

} // namespace ha::statistics
