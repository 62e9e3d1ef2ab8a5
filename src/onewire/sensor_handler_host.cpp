#include "onewire/sensor_handler_host.h"

#include <QLocale>

namespace ha {

QString SensorHandlerHost::dateTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), QLocale::LongFormat);
}

} // namespace ha
