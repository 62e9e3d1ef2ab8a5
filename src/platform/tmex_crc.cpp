#include "platform/tmex_crc.h"

#include <array>

namespace ha {
namespace {

constexpr std::array<std::uint8_t, 256> makeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t crc = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint8_t dallasCrc8(std::uint8_t crc, std::uint8_t byte)
{
    return kTable[crc ^ byte];
}

std::uint8_t dallasCrc8(const std::uint8_t* bytes, std::size_t length, std::uint8_t crc)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = dallasCrc8(crc, bytes[i]);
    return crc;
}

} // namespace ha
