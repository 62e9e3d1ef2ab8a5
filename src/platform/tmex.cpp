#include "platform/tmex.h"

#include "platform/tmex_crc.h"

namespace ha {

std::int16_t TmexBackend::TMCRC(std::int16_t length, const std::uint8_t* bytes,
                                std::uint16_t running, std::int16_t crcType)
{
    if (crcType != tmex::kCrc8)
        return tmex::kNotSupported;
    if (length < 0 || (length > 0 && bytes == nullptr))
        return tmex::kNotSupported;
    return dallasCrc8(bytes, static_cast<std::size_t>(length), static_cast<std::uint8_t>(running));
}

} // namespace ha
