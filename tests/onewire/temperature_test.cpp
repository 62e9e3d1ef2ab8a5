/*
 * Checks the helpers that turn temperatures into text and stored numbers, the scratchpad decoders
 * for the two thermometer families, and the lookup tables for family descriptions and TMEX status
 * codes. Value-parameterized suites drive formatDecimal and the two decoders from tables of inputs
 * and expected outputs. Each case type has its own PrintTo, so a failure names the case. The
 * locale test changes the process-wide Qt and C locales and puts them back before it ends, so
 * later tests see the defaults.
 */
#include "onewire/family_table.h"
#include "onewire/scratchpad.h"
#include "onewire/temperature.h"
#include "onewire/tmex_messages.h"
#include "onewire_test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace ha {
namespace {

// One formatting expectation: value rounded to decimals places must print exactly as text.
struct FormatCase {
    double value;
    int decimals;
    const char* text;
};

// Gives gtest a short label for a failing case instead of a byte dump of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.value << " with " << c.decimals; }

class FormatDecimalTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDecimalTable, RoundsHalfAwayFromZeroWithAPoint)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatDecimal(c.value, c.decimals).toStdString(), c.text) << c.value;
}

// The cases pin the rounding edges. With one decimal, 21.55 goes up to 21.6 and -21.55 goes down
// to -21.6. -0.04 becomes 0.0 with no minus sign, 99.95 carries into 100.0, and with zero decimals
// 1234.5 prints as 1235 with no point.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatDecimalTable,
    ::testing::Values(FormatCase{21.55, 1, "21.6"}, FormatCase{-21.55, 1, "-21.6"}, FormatCase{21.5, 1, "21.5"},
                      FormatCase{-10.125, 2, "-10.13"}, FormatCase{-10.125, 1, "-10.1"},
                      FormatCase{25.0625, 3, "25.063"}, FormatCase{0.145, 2, "0.15"}, FormatCase{-0.05, 1, "-0.1"},
                      FormatCase{-0.04, 1, "0.0"}, FormatCase{99.95, 1, "100.0"}, FormatCase{85.0, 1, "85.0"},
                      FormatCase{-148.0, 1, "-148.0"}, FormatCase{0.0, 3, "0.000"}, FormatCase{1e-5, 2, "0.00"},
                      FormatCase{77.0, 2, "77.00"}, FormatCase{1234.5, 0, "1235"}));

TEST(Temperature, StorageRoundingIsSymmetricForNegativeReadings)
{
    // trunc(t x 10 + 0.5) would give -21.5 and -0.1 here.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(-21.55, 1), -21.6);
    // -0.25 at one decimal sits exactly on the half and moves away from zero to -0.3; -0.0625 at
    // two decimals has 2 as its next digit and stays at -0.06.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(-0.25, 1), -0.3);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(-0.0625, 2), -0.06);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(21.55, 1), 21.6);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(-10.125, 2), -10.13);
}

TEST(Temperature, FormattingIgnoresTheUserLocale)
{
    // The default captured here is restored at the end; failed EXPECT checks do not return early,
    // so the restore still runs.
    const QLocale previous;
    // German formatting uses a comma as decimal separator, so a point in the results shows the
    // helpers do not follow the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; the point stays either way
    EXPECT_EQ(formatDecimal(-3.25, 2), QStringLiteral("-3.25"));
    EXPECT_EQ(temperatureText(21.55, 1, dgCelsius), QStringLiteral("21.6\u00B0C"));
    // Parsing must also accept a point while the German locale is set.
    EXPECT_EQ(readingNumber(QStringLiteral("21.5\u00B0C")), 21.5);
    // Resets to the C locale rather than to a saved one, since the previous C locale was not
    // recorded.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);
}

TEST(Temperature, UnitsAndConversion)
{
    EXPECT_EQ(degreesText(dgCelsius), QStringLiteral("\u00B0C"));
    EXPECT_EQ(degreesText(dgFahrenheit), QStringLiteral("\u00B0F"));
    // The degree sign is one UTF-16 unit, so the unit text is two characters long.
    EXPECT_EQ(degreesText(dgCelsius).size(), 2);
    EXPECT_EQ(unitLetter(dgCelsius), QStringLiteral("C"));
    EXPECT_EQ(unitLetter(dgFahrenheit), QStringLiteral("F"));
    // 25 × 9/5 + 32 = 77; -100 gives -180 + 32 = -148; 85 gives 153 + 32 = 185.
    EXPECT_DOUBLE_EQ(celsiusToUnit(25.0, dgFahrenheit), 77.0);
    EXPECT_DOUBLE_EQ(celsiusToUnit(-100.0, dgFahrenheit), -148.0);
    EXPECT_DOUBLE_EQ(celsiusToUnit(85.0, dgFahrenheit), 185.0);
    // Celsius passes through unchanged.
    EXPECT_DOUBLE_EQ(celsiusToUnit(-10.125, dgCelsius), -10.125);
    EXPECT_EQ(temperatureText(-148.0, 1, dgFahrenheit), QStringLiteral("-148.0\u00B0F"));
}

TEST(Temperature, ReadingNumberDropsTheUnit)
{
    EXPECT_EQ(readingNumber(QStringLiteral("21.5\u00B0C")), 21.5);
    EXPECT_EQ(readingNumber(QStringLiteral("-3.125\u00B0F")), -3.125);
    // The missing-sensor text reads back as -100, the number a failed row shows.
    EXPECT_EQ(readingNumber(kMissingSensorText), -100.0);
    // Empty text and text without a leading number give no value rather than zero.
    EXPECT_FALSE(readingNumber(QString()).has_value());
    EXPECT_FALSE(readingNumber(QStringLiteral("abc\u00B0C")).has_value());
}

// One scratchpad to decode: family picks the decoder, celsius and resolution are the expected
// results, and name labels the case.
struct PadCase {
    const char* name;
    std::uint8_t family;
    Scratchpad pad;
    double celsius;
    const char* resolution;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class ScratchpadTable : public ::testing::TestWithParam<PadCase> {};

TEST_P(ScratchpadTable, Decodes)
{
    const auto& c = GetParam();
    // Only kFamilyDs18s20 goes to decodeDs18s20; any other family, here 0x28, uses the DS18B20
    // decoder.
    const auto decoded = c.family == kFamilyDs18s20 ? decodeDs18s20(c.pad) : decodeDs18b20(c.pad);
    EXPECT_DOUBLE_EQ(decoded.celsius, c.celsius);
    EXPECT_EQ(decoded.resolution.toStdString(), c.resolution);
}

// DS18B20 pads hold signed sixteenths in bytes 0 and 1, low byte first: 0x0191 = 401 gives
// 25.0625, and 0xFF5E = -162 gives -10.125. Byte 4 only picks the resolution text;
// NineBitsUnmasked keeps its low bits. DS18S20 pads hold half degrees. With COUNT_PER_C nonzero
// the result is floor(halves/2) - 0.25 + (COUNT_PER_C - COUNT_REMAIN)/COUNT_PER_C, so 0x32 gives
// 25 - 0.25 + 9/16 = 25.3125. With it zero only floor(halves/2) is left, so 0x33 gives 25.0 and
// 0xFFFF gives -1.0.
INSTANTIATE_TEST_SUITE_P(
    Sensors, ScratchpadTable,
    ::testing::Values(
        PadCase{"B20Positive", 0x28, {0x91, 0x01, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, 25.0625, "12 bits resolution"},
        PadCase{"B20Negative", 0x28, {0x5E, 0xFF, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, -10.125, "12 bits resolution"},
        PadCase{"B20PowerOn", 0x28, {0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, 85.0, "12 bits resolution"},
        PadCase{"B20MinusHalf", 0x28, {0xF8, 0xFF, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, -0.5, "12 bits resolution"},
        PadCase{"B20Minimum", 0x28, {0x90, 0xFC, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, -55.0, "12 bits resolution"},
        PadCase{"B20Maximum", 0x28, {0xD0, 0x07, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0}, 125.0, "12 bits resolution"},
        PadCase{"B20NineBitsUnmasked", 0x28, {0x91, 0x01, 0x4B, 0x46, 0x1F, 0xFF, 0x0C, 0x10, 0}, 25.0625, "9 bits resolution"},
        PadCase{"B20TenBits", 0x28, {0x90, 0x01, 0x4B, 0x46, 0x3F, 0xFF, 0x0C, 0x10, 0}, 25.0, "10 bits resolution"},
        PadCase{"B20ElevenBits", 0x28, {0x92, 0x01, 0x4B, 0x46, 0x5F, 0xFF, 0x0C, 0x10, 0}, 25.125, "11 bits resolution"},
        PadCase{"S20Calculated", 0x10, {0x33, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0}, 25.0, "Calculated mode"},
        PadCase{"S20NoCountPerC", 0x10, {0x33, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x00, 0}, 25.0, "9 bits resolution"},
        PadCase{"S20RemainingCount", 0x10, {0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x07, 0x10, 0}, 25.3125, "Calculated mode"},
        PadCase{"S20MinusHalf", 0x10, {0xFF, 0xFF, 0x4B, 0x46, 0xFF, 0xFF, 0x04, 0x10, 0}, -0.5, "Calculated mode"},
        PadCase{"S20MinusOneHalfRegister", 0x10, {0xFF, 0xFF, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x00, 0}, -1.0, "9 bits resolution"},
        PadCase{"S20Negative", 0x10, {0xEB, 0xFF, 0x4B, 0x46, 0xFF, 0xFF, 0x01, 0x10, 0}, -10.3125, "Calculated mode"},
        PadCase{"S20PowerOn", 0x10, {0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0}, 85.0, "Calculated mode"}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

TEST(FamilyTable, DescriptionsAreExact)
{
    // Descriptions must match character for character, tabs and punctuation included.
    EXPECT_EQ(familyDescription(0x28), QStringLiteral("(DS18B20) Digital Thermometer"));
    EXPECT_EQ(familyDescription(0x10), QStringLiteral("(DS1920,DS1820,DS18S20) Temperature sensor with alarm trips"));
    EXPECT_EQ(familyDescription(0x04), QStringLiteral("(DS1994), DS2404\t4Kb NV RAM memory and clock, timer, alarms"));
    EXPECT_EQ(familyDescription(0x12),
              QString::fromUtf8("DS2406, DS2407\xC2\xB9,1Kb EPROM memory, 2-channel addressable switch"));
    EXPECT_EQ(familyDescription(0x21),
              QString::fromUtf8("(DS1921G),(DS1921H),(DS1921Z)\tThermochron\xC2\xAE temperature logger"));
    EXPECT_TRUE(familyDescription(0x41)->contains(QString::fromUtf8("ygrochron\xE2\x84\xA2 (humidity)")));
    // Codes with no entry, 0x00 among them, give no description rather than an empty one.
    EXPECT_FALSE(familyDescription(0x00).has_value());
    EXPECT_FALSE(familyDescription(0x99).has_value());
    // 0x28 and 0x10 are the two families the decoders above handle.
    EXPECT_TRUE(isThermometerFamily(0x28));
    EXPECT_TRUE(isThermometerFamily(0x10));
    EXPECT_FALSE(isThermometerFamily(0x42)) << "only the two families are read";
}

TEST(TmexMessages, CodesGiveTheirTexts)
{
    // Each lookup maps a return code to its message and gives no value for a code it has no text
    // for, such as -5 here.
    EXPECT_EQ(startSessionMessage(0), QStringLiteral("Port not available, it is being used by another application"));
    EXPECT_FALSE(startSessionMessage(-5).has_value());
    EXPECT_EQ(setupMessage(2), QStringLiteral("Setup ok but 1-Wire network shorted"));
    EXPECT_EQ(setupMessage(-201), QStringLiteral("Hardware Specific (1 wire error) driver not found and is required"));
    EXPECT_FALSE(setupMessage(1).has_value());
    EXPECT_EQ(closeMessage(1), QStringLiteral("1-Wire network has been disconnected"));
    EXPECT_EQ(accessMessage(0), QStringLiteral("No presence on 1-Wire network"));
    EXPECT_EQ(crcMessage(0), QStringLiteral("CRC check is OK!"));
    EXPECT_EQ(crcMessage(-11), QStringLiteral("The device is written in a way that can not be changed"));
    EXPECT_FALSE(crcMessage(5).has_value());
    // The leading space is part of the expected text.
    EXPECT_EQ(validSessionMessage(-200), QStringLiteral(" INVALID_SESSION"));
    EXPECT_EQ(communicationSpeedText(2), QStringLiteral("Relaxed communication speed"));
    EXPECT_EQ(communicationSpeedText(-1), QStringLiteral("Error in communication"));
    // Adapter texts take the adapter type first and the port second; type 3 has no text.
    EXPECT_EQ(adapterStatusText(6, 1), QStringLiteral("USB port adapters, port 1"));
    EXPECT_EQ(adapterStatusText(5, 3), QStringLiteral("DS90907U-type serial port adapter, port 3"));
    EXPECT_FALSE(adapterStatusText(3, 1).has_value());
    EXPECT_EQ(adapterPanelText(1, 2), QStringLiteral("DS9097E type serial port adapter, port 2"));
}

} // namespace
} // namespace ha
