#pragma once

#include <cstddef>
#include <cstdint>

namespace ha {

// Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, LSB first), continued from `crc`.
std::uint8_t dallasCrc8(std::uint8_t crc, std::uint8_t byte);
std::uint8_t dallasCrc8(const std::uint8_t* bytes, std::size_t length, std::uint8_t crc = 0);

} // namespace ha
