#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace ha {

inline constexpr std::uint8_t kFamilyDs18s20 = 0x10;
inline constexpr std::uint8_t kFamilyDs18b20 = 0x28;

// The device description of a 1-Wire family code; none for an unknown family.
std::optional<QString> familyDescription(std::uint8_t familyCode);

// Only these two families are read as thermometers.
inline bool isThermometerFamily(std::uint8_t familyCode)
{
    return familyCode == kFamilyDs18b20 || familyCode == kFamilyDs18s20;
}

} // namespace ha
