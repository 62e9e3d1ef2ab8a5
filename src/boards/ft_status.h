#pragma once

#include "platform/d2xx.h"

#include <QString>

namespace ha {

// The prefix followed by the status's fixed text; empty for 0 and above 17.
QString FTStatusText(const QString& prefix, d2xx::FT_STATUS status);

// Board-independent listing helpers used by detection.
d2xx::FT_STATUS GetFTDeviceCount(d2xx::D2xx& d2xx, std::uint32_t* count);
d2xx::FT_STATUS ReadFTDeviceSerial(d2xx::D2xx& d2xx, std::uint32_t index, QString* serial);
d2xx::FT_STATUS ReadFTDeviceDescription(d2xx::D2xx& d2xx, std::uint32_t index, QString* description);

} // namespace ha
