#include "config/date_time_text.h"

#include <QLocale>

namespace ha {

QString DateToStr(const QDate& when)
{
    // The system's locale, not the default one: numbers use "." for the whole
    // run (number_locale.h), dates keep the user's own form.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return when.toString(Qt::ISODate); // the C locale's short date spells the month out
    return system.toString(when, QLocale::ShortFormat);
}

QString TimeToStr(const QTime& when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeToStr(const QDateTime& when)
{
    return DateToStr(when.date()) + QLatin1Char(' ') + TimeToStr(when.time());
}

} // namespace ha
