#pragma once

// A 1-Wire ROM code: family code in byte 0, the 48-bit serial number in bytes
// 1 to 6 (lowest byte first), the CRC in byte 7.

#include <array>
#include <cstdint>

namespace ha {

using RomCode = std::array<std::uint8_t, 8>;

// Family code, 48-bit serial number (byte 1 = lowest serial byte) and a valid CRC.
RomCode makeRomCode(std::uint8_t family, std::uint64_t serial48);
bool romCrcValid(const RomCode& rom);

// Bit `index` (0..63) in the order the bus sends it: byte 0's lowest bit first.
inline bool romBit(const RomCode& rom, int index) { return (rom[index / 8] >> (index % 8)) & 1; }

// The order in which the ROM search finds devices: compared bit by bit in bus
// order, the 0 branch first.
bool romSearchOrderLess(const RomCode& a, const RomCode& b);

} // namespace ha
