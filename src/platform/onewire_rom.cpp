/*
 * Builds ROM codes with their CRC, checks that CRC, and orders ROMs the way the bus search finds
 * them.
 */
#include "platform/onewire_rom.h"

#include "platform/tmex_crc.h"

namespace ha {

RomCode makeRomCode(std::uint8_t family, std::uint64_t serial48)
{
    RomCode rom{};
    rom[0] = family;
    for (int i = 0; i < 6; ++i)
        rom[1 + i] = static_cast<std::uint8_t>(serial48 >> (8 * i));
    rom[7] = dallasCrc8(rom.data(), 7);
    return rom;
}

bool romCrcValid(const RomCode& rom)
{
    return dallasCrc8(rom.data(), 8) == 0;
}

bool romSearchOrderLess(const RomCode& a, const RomCode& b)
{
    for (int bit = 0; bit < 64; ++bit) {
        const bool x = romBit(a, bit);
        const bool y = romBit(b, bit);
        // At the first differing bit in bus order, the ROM with 0 there comes first.
        if (x != y)
            return !x;
    }
    return false;
}

} // namespace ha
