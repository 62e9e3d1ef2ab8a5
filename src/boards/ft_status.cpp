#include "boards/ft_status.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ha {

using namespace d2xx;

QString FTStatusText(const QString& prefix, FT_STATUS status)
{
    static constexpr std::array<const char*, 18> kTexts{
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    if (status == FT_OK || status >= kTexts.size())
        return {};
    return prefix + QLatin1String(kTexts[status]);
}

FT_STATUS GetFTDeviceCount(D2xx& d2xx, std::uint32_t* count)
{
    std::uint32_t n = 0;
    const FT_STATUS s = d2xx.FT_ListDevices(&n, nullptr, FT_LIST_NUMBER_ONLY);
    if (count)
        *count = s == FT_OK ? n : 0;
    return s;
}

namespace {
FT_STATUS readListed(D2xx& d2xx, std::uint32_t index, std::uint32_t how, std::size_t size, QString* out)
{
    char buffer[std::max(kSerialBufferSize, kDescriptionBufferSize) + 1] = {};
    const FT_STATUS s = d2xx.FT_ListDevices(reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)),
                                            buffer, FT_LIST_BY_INDEX | how);
    if (s == FT_OK && out) {
        buffer[size] = '\0'; // never trust the back-end's terminator
        *out = QString::fromLatin1(buffer, static_cast<qsizetype>(std::strlen(buffer)));
    }
    return s;
}
} // namespace

FT_STATUS ReadFTDeviceSerial(D2xx& d2xx, std::uint32_t index, QString* serial)
{
    return readListed(d2xx, index, FT_OPEN_BY_SERIAL_NUMBER, kSerialBufferSize, serial);
}

FT_STATUS ReadFTDeviceDescription(D2xx& d2xx, std::uint32_t index, QString* description)
{
    return readListed(d2xx, index, FT_OPEN_BY_DESCRIPTION, kDescriptionBufferSize, description);
}

} // namespace ha
