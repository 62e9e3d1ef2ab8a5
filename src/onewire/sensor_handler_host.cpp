#include "onewire/sensor_handler_host.h"

#include "config/date_time_text.h"

namespace ha {

QString SensorHandlerHost::dateTimeText(const QDateTime& when)
{
    return DateTimeToStr(when);
}

} // namespace ha
