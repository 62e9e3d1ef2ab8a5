#pragma once

// The one date-and-time text of the program (log entries, mail subjects,
// server log): the user's short date, a blank and the time as "HH:mm:ss".

#include <QDateTime>
#include <QString>

namespace ha {

QString DateTimeToStr(const QDateTime& when);
// The time part alone ("HH:mm:ss").
QString TimeToStr(const QTime& when);
// The user's short date.
QString DateToStr(const QDate& when);

} // namespace ha
