/*
 * Drives the simulated 1-Wire net through the same TMEX-style calls an adapter answers. A session
 * is opened and set up, searched with TMNext and TMRom, and its devices are addressed with
 * TMAccess followed by byte and bit touches. The fixture keeps one net, one search state buffer
 * shared by all its helpers, and a clock value the tests advance by hand, so conversions finish
 * without waiting. The tests cover search order, the scratchpads and CRCs of the simulated
 * temperature sensors, conversion timing, session rules, and the faults and result overrides the
 * net can inject; the demo net's three sensors are checked last.
 */
#include "platform/onewire_sim.h"
#include "platform/onewire_sim_demo.h"
#include "platform/tmex_crc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ha {
namespace {

// Key that orders ROM codes the way the search walks the bus: bit 0 first,
// the 0 branch before the 1 branch.
std::string searchOrderKey(const RomCode& rom)
{
    std::string key;
    for (int bit = 0; bit < 64; ++bit)
        key.push_back(((rom[bit / 8] >> (bit % 8)) & 1) ? '1' : '0');
    return key;
}

std::string hexRom(const RomCode& rom)
{
    std::string text;
    char buffer[3];
    // Bytes are printed from 7 down to 0, so byte 7 comes first and byte 0 last; each byte takes
    // two upper-case hex digits plus the terminator in the three-byte buffer.
    for (int i = 7; i >= 0; --i) {
        std::snprintf(buffer, sizeof buffer, "%02X", rom[i]);
        text += buffer;
    }
    return text;
}

class SimNetTest : public ::testing::Test {
protected:
    // The current time the net reads through the lambda below; tests add to it, as in now += 750,
    // to let a started conversion finish.
    std::atomic<std::int64_t> now{0};
    OneWireSimNet net{[this] { return now.load(); }};
    // The search position and the selected ROM live in this buffer, so every helper must pass the
    // same one for a search to continue or a selected device to stay selected.
    TmexStateBuffer state{};

    // Runs the required order of default port, session start and setup; calls made before setup
    // has succeeded get -1, as the later tests show.
    std::int32_t openSession()
    {
        std::int16_t port = 0, type = 0;
        EXPECT_EQ(net.TMReadDefaultPort(port, type), 1);
        const auto handle = net.TMExtendedStartSession(port, type);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(net.TMSetup(handle), 1);
        return handle;
    }

    std::vector<RomCode> searchAll(std::int32_t handle)
    {
        std::vector<RomCode> found;
        // TMNext returns 1 for each device found and something other than 1 once the search is
        // done.
        while (net.TMNext(handle, state) == 1) {
            TmexRom rom{};
            EXPECT_EQ(net.TMRom(handle, state, rom), 1);
            RomCode code{};
            for (int i = 0; i < 8; ++i)
                code[i] = static_cast<std::uint8_t>(rom[i]);
            found.push_back(code);
            // Stops after 65 results, so a search that keeps returning 1 cannot hang the test.
            if (found.size() > 64)
                break;
        }
        return found;
    }

    // Selects the device the search is at and reads its nine scratchpad bytes.
    std::array<std::uint8_t, 9> readScratchpad(std::int32_t handle)
    {
        std::array<std::uint8_t, 9> pad{};
        // TMAccess resets the bus and addresses the ROM held in state; it must return 1, or the
        // following touches reach no device.
        EXPECT_EQ(net.TMAccess(handle, state), 1);
        net.TMTouchByte(handle, 0xBE);
        for (auto& byte : pad)
            byte = static_cast<std::uint8_t>(net.TMTouchByte(handle, 0xFF));
        return pad;
    }

    void selectRom(std::int32_t handle, const RomCode& code)
    {
        TmexRom rom{};
        for (int i = 0; i < 8; ++i)
            rom[i] = code[i];
        // Given a filled ROM, TMRom writes it into state, so the next TMAccess addresses this
        // device.
        net.TMRom(handle, state, rom);
    }
};

TEST_F(SimNetTest, SearchFindsEveryDeviceOnceInBusOrder)
{
    std::vector<RomCode> roms = {
        makeRomCode(0x28, 0x000000000001), makeRomCode(0x28, 0x000000000002), makeRomCode(0x10, 0x0000000000FF),
        makeRomCode(0x01, 0xABCDEF123456), makeRomCode(0x28, 0x800000000000), makeRomCode(0x28, 0x800000000001),
    };
    for (const auto& rom : roms) {
        // Family 0x28 gets a DS18B20, 0x10 a DS18S20, and any other family a device that answers
        // only ROM commands.
        if (rom[0] == 0x28)
            net.add(std::make_shared<SimDs18b20>(rom));
        else if (rom[0] == 0x10)
            net.add(std::make_shared<SimDs18s20>(rom));
        else
            net.add(std::make_shared<SimRomOnlyDevice>(rom));
    }
    const auto handle = openSession();
    const auto found = searchAll(handle);

    auto expected = roms;
    // Sorting by the search key gives the expected order. Bit 3 of the family byte is 0 for 0x10
    // and 1 for 0x28, so the 0x10 device comes before the four 0x28 ones, and 0x01, whose bit 0 is
    // 1, comes last.
    std::sort(expected.begin(), expected.end(),
              [](const RomCode& a, const RomCode& b) { return searchOrderKey(a) < searchOrderKey(b); });
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(hexRom(found[i]), hexRom(expected[i])) << "position " << i;
        EXPECT_TRUE(romCrcValid(found[i]));
    }
    // The finished search starts over on the next call.
    EXPECT_EQ(net.TMNext(handle, state), 1);
}

TEST_F(SimNetTest, NewSessionSearchesFromTheStart)
{
    net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 1)));
    net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 2)));
    auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    // The fixture's state buffer is left at the position after the first device; the new session
    // must not continue from it.
    net.TMClose(handle);
    ASSERT_EQ(net.TMEndSession(handle), 1);

    handle = openSession();
    EXPECT_EQ(searchAll(handle).size(), 2u) << "the half-finished search of the old session must not continue";
}

TEST_F(SimNetTest, EmptyNetFindsNothing)
{
    const auto handle = openSession();
    // With no device on the bus, the search reports 0 on its first call.
    EXPECT_EQ(net.TMNext(handle, state), 0);
    EXPECT_EQ(net.TMAccess(handle, state), 0) << "no presence pulse";
}

TEST_F(SimNetTest, MatchRomSelectsOnlyTheSearchedDevice)
{
    auto a = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 0x10)));
    auto b = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 0x20)));
    a->setTemperature(25.0625);
    b->setTemperature(-10.125);
    const auto handle = openSession();

    // Each sensor is selected by ROM and then sent the conversion command 0x44, so each one
    // converts its own temperature.
    for (const auto& device : {a, b}) {
        selectRom(handle, device->rom());
        ASSERT_EQ(net.TMAccess(handle, state), 1);
        net.TMTouchByte(handle, 0x44);
    }
    // Moving the clock by 750 finishes both conversions; that is the time a conversion takes at
    // the power-on resolution here.
    now += 750;
    selectRom(handle, a->rom());
    auto pad = readScratchpad(handle);
    // 25.0625 times 16 is 401, or 0x0191, so the low byte is 0x91 and the high byte is 0x01.
    EXPECT_EQ(pad[0], 0x91);
    EXPECT_EQ(pad[1], 0x01);
    // A scratchpad followed by its own CRC byte gives a CRC of 0 over all nine bytes.
    EXPECT_EQ(dallasCrc8(pad.data(), 9), 0);
    selectRom(handle, b->rom());
    pad = readScratchpad(handle);
    // -10.125 times 16 is -162, which is 0xFF5E as a 16-bit two's complement.
    EXPECT_EQ(pad[0], 0x5E);
    EXPECT_EQ(pad[1], 0xFF);
    EXPECT_EQ(dallasCrc8(pad.data(), 9), 0);
}

TEST_F(SimNetTest, PowerOnScratchpadReads85Degrees)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 7)));
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    const auto pad = readScratchpad(handle);
    // Bytes 0 and 1 hold 0x0550, which is 1360 sixteenths or 85 degrees, and byte 8 is the CRC of
    // the first eight bytes.
    const std::array<std::uint8_t, 9> expected{0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C};
    EXPECT_EQ(pad, expected);
    // The 85-degree value is present without any conversion having been started.
    EXPECT_EQ(sensor->conversionsStarted(), 0);
}

TEST_F(SimNetTest, ConversionBitStaysLowUntilConversionTimePasses)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 3)));
    sensor->setTemperature(20.5);
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    ASSERT_EQ(net.TMAccess(handle, state), 1);
    // Arms the strong pull-up to take effect after the next byte, which here is the conversion
    // command.
    net.TMOneWireLevel(handle, 1, 1, 2);
    net.TMTouchByte(handle, 0x44);
    EXPECT_TRUE(net.strongPullupActive()) << "pull-up armed for after the command byte";
    // One short of 750 the conversion is still running, so a read bit gives 0; one more and it
    // reads 1.
    now += 749;
    EXPECT_EQ(net.TMTouchBit(handle, 1), 0);
    // Setting the level back to normal reports 0.
    EXPECT_EQ(net.TMOneWireLevel(handle, 1, 0, 0), 0);
    now += 1;
    EXPECT_EQ(net.TMTouchBit(handle, 1), 1);
    const auto pad = readScratchpad(handle);
    // 20.5 degrees is 328 sixteenths, or 0x0148, read here as the low byte plus the high byte
    // shifted by 8.
    EXPECT_EQ(pad[0] | (pad[1] << 8), 20.5 * 16);
}

TEST_F(SimNetTest, LowerResolutionConvertsFasterAndClearsUndefinedBits)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 4)));
    sensor->setTemperature(21.9375);  // 0x015F at 12 bits
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    // Write scratchpad: TH, TL, configuration for 9 bits.
    ASSERT_EQ(net.TMAccess(handle, state), 1);
    // 0x4B and 0x46 are the power-on TH and TL, so only the configuration changes.
    for (std::int16_t byte : {0x4E, 0x4B, 0x46, 0x1F})
        net.TMTouchByte(handle, byte);
    ASSERT_EQ(net.TMAccess(handle, state), 1);
    net.TMTouchByte(handle, 0x44);
    // A 9-bit conversion takes an eighth of 750, that is 93.75, so it is still running at 93 and
    // done at 94.
    now += 93;
    EXPECT_EQ(net.TMTouchBit(handle, 1), 0);
    now += 1;
    EXPECT_EQ(net.TMTouchBit(handle, 1), 1);
    const auto pad = readScratchpad(handle);
    EXPECT_EQ(pad[4], 0x1F);
    // 0x015F with its three lowest bits cleared is 0x0158, which gives the bytes 0x58 and 0x01.
    EXPECT_EQ(pad[0], 0x58) << "9 bits: the three lowest bits are not converted";
    EXPECT_EQ(pad[1], 0x01);
}

TEST_F(SimNetTest, RecallRestoresEepromConfiguration)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 5)));
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    ASSERT_EQ(net.TMAccess(handle, state), 1);
    // Writes TH, TL and configuration as 0x10, 0x20 and 0x3F, so the recall below has something to
    // undo.
    for (std::int16_t byte : {0x4E, 0x10, 0x20, 0x3F})
        net.TMTouchByte(handle, byte);
    ASSERT_EQ(net.TMAccess(handle, state), 1);
    net.TMTouchByte(handle, 0xB8);
    EXPECT_EQ(net.TMTouchBit(handle, 1), 1) << "recall is done at once";
    const auto pad = readScratchpad(handle);
    // After the recall the scratchpad shows the power-on values 0x4B, 0x46 and 0x7F again, not the
    // ones just written.
    EXPECT_EQ(pad[2], 0x4B);
    EXPECT_EQ(pad[3], 0x46);
    EXPECT_EQ(pad[4], 0x7F);
}

TEST_F(SimNetTest, Ds18s20CountRemainEncodesTheTemperature)
{
    // b0 and b1 are the expected low and high scratchpad bytes for each temperature.
    struct Case { double celsius; std::uint8_t b0, b1; };
    for (const auto& c : {Case{25.0, 0x32, 0x00}, Case{-0.5, 0xFF, 0xFF}, Case{-10.3125, 0xEB, 0xFF}}) {
        // Each case gets its own net, session and search buffer, so no sensor state carries over;
        // all cases share the fixture clock, which only moves forward.
        OneWireSimNet local{[this] { return now.load(); }};
        auto sensor = local.add(std::make_shared<SimDs18s20>(makeRomCode(0x10, 9)));
        sensor->setTemperature(c.celsius);
        std::int16_t port = 0, type = 0;
        local.TMReadDefaultPort(port, type);
        const auto handle = local.TMExtendedStartSession(port, type);
        local.TMSetup(handle);
        TmexStateBuffer buffer{};
        ASSERT_EQ(local.TMNext(handle, buffer), 1);
        local.TMAccess(handle, buffer);
        local.TMTouchByte(handle, 0x44);
        now += 750;
        local.TMAccess(handle, buffer);
        local.TMTouchByte(handle, 0xBE);
        std::array<std::uint8_t, 9> pad{};
        for (auto& byte : pad)
            byte = static_cast<std::uint8_t>(local.TMTouchByte(handle, 0xFF));
        EXPECT_EQ(dallasCrc8(pad.data(), 9), 0);
        EXPECT_EQ(pad[0], c.b0) << c.celsius;
        EXPECT_EQ(pad[1], c.b1) << c.celsius;
        // The reading is in half degrees, and shifting it right by one drops the half bit; for
        // example, 0xFFEB is -21, which becomes -11.
        const int tempRead = static_cast<std::int16_t>(pad[0] | (pad[1] << 8)) >> 1;
        // The temperature is the truncated reading minus 0.25 plus (16 - byte 6) / 16. For
        // -10.3125 that is -11 - 0.25 + 15/16, so byte 6 must be 1; for 25.0 it is 25 - 0.25 +
        // 4/16, so byte 6 must be 12.
        EXPECT_DOUBLE_EQ(tempRead - 0.25 + (16.0 - pad[6]) / 16.0, c.celsius);
    }
}

TEST_F(SimNetTest, SessionsAreExclusiveAndHandlesChecked)
{
    const auto handle = openSession();
    EXPECT_EQ(net.TMExtendedStartSession(1, 6), 0) << "port in use";
    // A handle the net never issued returns -200.
    EXPECT_EQ(net.TMNext(handle + 1, state), -200);
    EXPECT_EQ(net.TMValidSession(handle), 1);
    EXPECT_EQ(net.TMClose(handle), 1);
    EXPECT_EQ(net.TMNext(handle, state), -1) << "closed port needs setup again";
    EXPECT_EQ(net.TMEndSession(handle), 1);
    EXPECT_FALSE(net.sessionOpen());
    EXPECT_EQ(net.TMValidSession(handle), 0);
    EXPECT_EQ(net.TMEndSession(handle), 0) << "already invalid";
    EXPECT_EQ(net.TMExtendedStartSession(1, 1), -201) << "no driver for another adapter type";
    // Port 1 with type 6 starts a new session once the old session has ended.
    EXPECT_GT(net.TMExtendedStartSession(1, 6), 0);
}

TEST_F(SimNetTest, ShortedNetReportsAtSetupAndShowsNoDevice)
{
    net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 1)));
    net.setShorted(true);
    const auto handle = net.TMExtendedStartSession(1, 6);
    // Setup reports the short as 2 instead of 1. The search then finds no device and a read bit
    // gives 0.
    EXPECT_EQ(net.TMSetup(handle), 2);
    EXPECT_EQ(net.TMNext(handle, state), 0);
    EXPECT_EQ(net.TMTouchBit(handle, 1), 0);
}

TEST_F(SimNetTest, DeviceLeavingAfterSearchGivesNoPresence)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 1)));
    // The sensor answers the search and then drops off, so the next TMAccess sees no presence and
    // attached() turns false.
    sensor->setLeavesAfterSearch(true);
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    EXPECT_EQ(net.TMAccess(handle, state), 0);
    EXPECT_FALSE(sensor->attached());
}

TEST_F(SimNetTest, CorruptCrcFaultBreaksTheScratchpadCrc)
{
    auto sensor = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 1)));
    // With this fault, the nine scratchpad bytes no longer check to a CRC of 0.
    sensor->setCorruptCrc(true);
    const auto handle = openSession();
    ASSERT_EQ(net.TMNext(handle, state), 1);
    const auto pad = readScratchpad(handle);
    EXPECT_NE(dallasCrc8(pad.data(), 9), 0);
}

TEST_F(SimNetTest, DetachedDeviceIsNotFound)
{
    auto a = net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 1)));
    net.add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 2)));
    // A detached device takes no part in the search, so only the second ROM is found.
    net.setAttached(a->rom(), false);
    const auto handle = openSession();
    const auto found = searchAll(handle);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], makeRomCode(0x28, 2));
}

TEST_F(SimNetTest, InjectedResultsAreReturned)
{
    // Each setter forces one call's return value until std::nullopt restores the simulated result.
    net.setStartSessionResult(-201);
    EXPECT_EQ(net.TMExtendedStartSession(1, 6), -201);
    net.setStartSessionResult(std::nullopt);
    const auto handle = net.TMExtendedStartSession(1, 6);
    net.setSetupResult(3);
    EXPECT_EQ(net.TMSetup(handle), 3);
    // An injected setup failure also leaves the session not set up, so the search returns -1.
    EXPECT_EQ(net.TMNext(handle, state), -1);
    net.setSetupResult(std::nullopt);
    EXPECT_EQ(net.TMSetup(handle), 1);
    net.setAccessResult(-2);
    EXPECT_EQ(net.TMAccess(handle, state), -2);
    net.setValidSessionResult(-200);
    EXPECT_EQ(net.TMValidSession(handle), -200);
    net.setCrcResult(-4);
    std::uint8_t byte = 0;
    EXPECT_EQ(net.TMCRC(1, &byte, 0, 0), -4);
    net.setLevelResult(3);
    EXPECT_EQ(net.TMOneWireLevel(handle, 1, 0, 0), 3);
    net.setCloseResult(-12);
    EXPECT_EQ(net.TMClose(handle), -12);
    net.setDefaultPortResult(0);
    std::int16_t port = 5, type = 5;
    EXPECT_EQ(net.TMReadDefaultPort(port, type), 0);
    // With the result forced to 0, the port and type keep the caller's values.
    EXPECT_EQ(port, 5);
}

TEST(SimDemoNet, SensorIdentifiersAndFamilies)
{
    // As the sensor list shows them: ROM byte 7 (the CRC) first, the family code last.
    EXPECT_EQ(hexRom(demoLivingRoomRom()), "A6A2B3C4D5E6F728");
    EXPECT_EQ(hexRom(demoOutsideRom()), "6F11223344556628");
    EXPECT_EQ(hexRom(demoBoilerRom()), "8FCDEF0123456710");
    for (const auto& rom : {demoLivingRoomRom(), demoOutsideRom(), demoBoilerRom()})
        EXPECT_TRUE(romCrcValid(rom));

    std::atomic<std::int64_t> now{0};
    // The demo net takes the same kind of clock callback; the results are collected as a set
    // because only which ROMs are found is checked, not their order.
    auto net = makeDemoOneWireNet([&] { return now.load(); });
    std::int16_t port = 0, type = 0;
    ASSERT_EQ(net->TMReadDefaultPort(port, type), 1);
    const auto handle = net->TMExtendedStartSession(port, type);
    ASSERT_EQ(net->TMSetup(handle), 1);
    TmexStateBuffer state{};
    std::set<std::string> found;
    while (net->TMNext(handle, state) == 1) {
        TmexRom rom{};
        net->TMRom(handle, state, rom);
        RomCode code{};
        for (int i = 0; i < 8; ++i)
            code[i] = static_cast<std::uint8_t>(rom[i]);
        found.insert(hexRom(code));
    }
    EXPECT_EQ(found, (std::set<std::string>{hexRom(demoLivingRoomRom()), hexRom(demoOutsideRom()),
                                             hexRom(demoBoilerRom())}));
}

} // namespace
} // namespace ha
