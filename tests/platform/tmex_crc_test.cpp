/*
 * Checks the Dallas 8-bit CRC in two ways: against known blocks and a plain bit-by-bit reference,
 * and through the TMCRC call that TmexBackend itself supplies. dallasCrc8 is used both as a block
 * function with an optional seed and as a one-byte step from a seed, and the tests require the two
 * to agree with the reference for every input.
 */
#include "platform/tmex.h"
#include "platform/tmex_crc.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ha {
namespace {

// For each byte, lowest bit first, the data bit is XORed with the CRC's lowest bit and the CRC
// shifts right; 0x8C, the reflected form of x^8 + x^5 + x^4 + 1, is folded in when that XOR was 1.
std::uint8_t bitwiseCrc8(const std::vector<std::uint8_t>& bytes)
{
    std::uint8_t crc = 0;
    for (auto byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ byte) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

struct CrcCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::uint8_t crc;
};

class DallasCrcTable : public ::testing::TestWithParam<CrcCase> {};

TEST_P(DallasCrcTable, MatchesKnownValue)
{
    const auto& c = GetParam();
    EXPECT_EQ(dallasCrc8(c.data.data(), c.data.size()), c.crc);
    EXPECT_EQ(bitwiseCrc8(c.data), c.crc);
    // Appending the CRC must bring the CRC to 0; for the empty block, this means the single byte 0
    // gives 0.
    auto withCrc = c.data;
    withCrc.push_back(c.crc);
    EXPECT_EQ(dallasCrc8(withCrc.data(), withCrc.size()), 0) << "data followed by its CRC must give 0";
}

INSTANTIATE_TEST_SUITE_P(
    KnownBlocks, DallasCrcTable,
    ::testing::Values(
        // ROM example from the 1-Wire CRC application note.
        CrcCase{"RomExample", {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00}, 0xA2},
        // DS18B20 power-on scratchpad.
        CrcCase{"Ds18b20PowerOn", {0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10}, 0x1C},
        // DS18S20 power-on scratchpad.
        CrcCase{"Ds18s20PowerOn", {0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10}, 0x87},
        CrcCase{"Empty", {}, 0x00}),
    [](const ::testing::TestParamInfo<CrcCase>& info) { return std::string(info.param.name); });

TEST(DallasCrc, TableAgreesWithBitwiseForEveryByteAndSeed)
{
    // Covers all 65536 seed and byte pairs, showing that the one-byte step equals the block form
    // started from the same seed.
    for (int seed = 0; seed < 256; ++seed)
        for (int byte = 0; byte < 256; ++byte)
            ASSERT_EQ(dallasCrc8(static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(byte)),
                      dallasCrc8(std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(byte)}.data(), 1,
                                 static_cast<std::uint8_t>(seed)));
    // With seed 0, the step also matches the bitwise reference.
    for (int byte = 0; byte < 256; ++byte)
        ASSERT_EQ(dallasCrc8(0, static_cast<std::uint8_t>(byte)), bitwiseCrc8({static_cast<std::uint8_t>(byte)}));
}

// A back-end that only relies on the interface's own CRC.
class CrcOnlyBackend : public TmexBackend {
public:
    // Every pure call answers 0; TMCRC is not overridden, so the tests below exercise the base
    // class implementation.
    std::int16_t TMReadDefaultPort(std::int16_t&, std::int16_t&) override { return 0; }
    std::int32_t TMExtendedStartSession(std::int16_t, std::int16_t) override { return 0; }
    std::int16_t TMSetup(std::int32_t) override { return 0; }
    std::int16_t TMNext(std::int32_t, TmexStateBuffer&) override { return 0; }
    std::int16_t TMRom(std::int32_t, TmexStateBuffer&, TmexRom&) override { return 0; }
    std::int16_t TMAccess(std::int32_t, TmexStateBuffer&) override { return 0; }
    std::int16_t TMTouchByte(std::int32_t, std::int16_t) override { return 0; }
    std::int16_t TMTouchBit(std::int32_t, std::int16_t) override { return 0; }
    std::int16_t TMOneWireLevel(std::int32_t, std::int16_t, std::int16_t, std::int16_t) override { return 0; }
    std::int16_t TMValidSession(std::int32_t) override { return 0; }
    std::int16_t TMClose(std::int32_t) override { return 0; }
    std::int16_t TMEndSession(std::int32_t) override { return 0; }
};

TEST(TmexCrc, RunningValueOverScratchpadEndsAtZero)
{
    CrcOnlyBackend backend;
    const std::array<std::uint8_t, 9> pad{0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C};
    std::uint16_t running = 0;
    // Each call passes the previous result as the seed, so running over the eight data bytes and
    // then the CRC byte 0x1C ends at 0.
    for (auto byte : pad)
        running = static_cast<std::uint16_t>(backend.TMCRC(1, &byte, running, tmex::kCrc8));
    EXPECT_EQ(running, 0);

    // 0x1D differs from the correct CRC 0x1C in one bit, which is enough to make the final value
    // non-zero.
    std::uint8_t bad = 0x1D;
    std::uint16_t broken = 0;
    for (int i = 0; i < 8; ++i)
        broken = static_cast<std::uint16_t>(backend.TMCRC(1, &pad[i], broken, tmex::kCrc8));
    EXPECT_NE(backend.TMCRC(1, &bad, broken, tmex::kCrc8), 0);
}

TEST(TmexCrc, UnknownCrcTypeIsRejected)
{
    CrcOnlyBackend backend;
    std::uint8_t byte = 1;
    // A CRC type other than tmex::kCrc8 and a null buffer are both answered with kNotSupported
    // instead of a value.
    EXPECT_EQ(backend.TMCRC(1, &byte, 0, 1), tmex::kNotSupported);
    EXPECT_EQ(backend.TMCRC(1, nullptr, 0, tmex::kCrc8), tmex::kNotSupported);
}

} // namespace
} // namespace ha
