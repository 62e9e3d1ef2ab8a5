#pragma once

// The statistics window's period: "From Date/Time" and "To Date/Time", and
// where "Reset dates" puts them by "Statistic start date".

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace ha::statistics {

struct Period {
    QDate fromDate;
    QTime fromTime;
    QDate toDate;
    QTime toTime;

    // The bounds as day numbers (date + time of day).
    double from() const;
    double to() const;

    // DateToStr(from-date) + " (" + TimeToStr(from-time) + ") - " + DateToStr(to-date) + "  (" + ... + ")":
    // the chart's title and the exports' title after "Temperature readings ".
    QString title() const;

    bool operator==(const Period&) const = default;
};

// Statistic/StartDate.
enum class StartDate { Today = 0, LastWeek = 1, LastMonth = 2, FirstInDatabase = 3 };

// `ResetStartDatetime`: to = now; from = 00:00:00 of today, of the day of
// now - 168 h or of now - 720 h; or, for the first date in the database,
// `firstInDatabase` (a day number), which the caller keeps from its last
// reading when the table gave none (0, 1899-12-30 00:00, in a fresh run).
Period ResetStartDatetime(StartDate start, const QDateTime& now, double firstInDatabase);

// Date and time of a day number.
QDate dateOfDayNumber(double dayNumber);
QTime timeOfDayNumber(double dayNumber);

} // namespace ha::statistics
