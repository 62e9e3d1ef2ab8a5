#include "onewire/family_table.h"

#include <array>
#include <utility>

namespace ha {

namespace {

struct FamilyEntry {
    std::uint8_t code;
    const char* utf8Description;
};

// Descriptions as the sensor list and the status window show them.
constexpr FamilyEntry kFamilies[] = {
    {0x01, "(DS1990A), (DS1990R), DS2401, DS2411, 1-Wire net address (registration number) only"},
    {0x02, "(DS1991),Multikey iButton, 1152-bit secure memory"},
    {0x04, "(DS1994), DS2404\t4Kb NV RAM memory and clock, timer, alarms"},
    {0x05, "DS2405,Single addressable switch"},
    {0x06, "(DS1993),4Kb NV RAM memory"},
    {0x08, "(DS1992),1Kb NV RAM memory"},
    {0x09, "(DS1982), DS2502\t1Kb EPROM memory"},
    {0x0A, "(DS1995),16Kb NV RAM memory"},
    {0x0B, "(DS1985), DS2505\t16Kb EPROM memory"},
    {0x0C, "(DS1996),64Kb NV RAM memory"},
    {0x0F, "(DS1986), DS2506\t64Kb EPROM memory"},
    {0x10, "(DS1920,DS1820,DS18S20) Temperature sensor with alarm trips"},
    {0x12, "DS2406, DS2407\u00B9,1Kb EPROM memory, 2-channel addressable switch"},
    {0x14, "(DS1971), DS2430A\u00B9,256-bit EEPROM memory and 64-bit OTP register"},
    {0x1A, "(DS1963L),4Kb NV RAM memory with write cycle counters"},
    {0x1C, "DS28E04-100\t4096-bit EEPROM memory, 2-channel addressable switch"},
    {0x1D, "DS2423,4Kb NV RAM memory with external counters"},
    {0x1F, "DS2409,2-channel addressable coupler for sub-netting"},
    {0x20, "DS2450,4-channel A/D converter (ADC)"},
    {0x21, "(DS1921G),(DS1921H),(DS1921Z)\tThermochron\u00AE temperature logger"},
    {0x23, "(DS1973), DS2433\t4Kb EEPROM memory"},
    {0x24, "(DS1904), DS2415\tReal-time clock (RTC)"},
    {0x27, "DS2417,RTC with interrupt"},
    {0x28, "(DS18B20) Digital Thermometer"},
    {0x29, "DS2408,8-channel addressable switch"},
    {0x2C, "DS2890,1-channel digital potentiometer"},
    {0x2D, "(DS1972), DS2431\t1024-bit, 1-Wire EEPROM"},
    {0x37, "(DS1977),Password-protected 32KB (bytes) EEPROM"},
    {0x3A, "(DS2413),2-channel addressable switch"},
    {0x41, "(DS1922L), (DS1922T), (DS1923), DS2422 High-capacity Thermochron (temperature) and "
           "ygrochron\u2122 (humidity) loggers"},
    {0x42, "DS28EA00,Programmable resolution digital thermometer with sequenced detection and PIO"},
    {0x43, "DS28EC20,20Kb 1-Wire EEPROM"},
};

} // namespace

std::optional<QString> familyDescription(std::uint8_t familyCode)
{
    for (const auto& entry : kFamilies)
        if (entry.code == familyCode)
            return QString::fromUtf8(entry.utf8Description);
    return std::nullopt;
}

} // namespace ha
