/*
 * Checks the simulated D2XX back-end through its FT_ calls and its test hooks. Boards are given as
 * serial and description pairs. FT_OpenEx accepts only a serial and hands out one handle per
 * board, and FT_Close or an unplug ends that handle for good. Pin state changes only after
 * FT_SetBitMode selects asynchronous bit-bang. The hooks add hot-plug events, injected failures,
 * per-call counters and a delay on every call, and listing by index copies into fixed-size buffers
 * without writing past them.
 */
#include "platform/d2xx_sim.h"

#include <gtest/gtest.h>

#include <cstring>

#include <chrono>

using namespace ha::d2xx;

namespace {

TEST(SimulatedD2xx, OpensOnlyBySerialAndFollowsWritesInBitBang)
{
    // Two boards, so the test can show that a write to one leaves the other's pins untouched.
    SimulatedD2xx sim({{"A1", "Board A"}, {"B2", "Board B"}});
    FT_HANDLE h = 0;
    // Opening by description is refused as a bad parameter even when the text matches a known
    // serial, while an unknown serial is reported as not found.
    EXPECT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_DESCRIPTION, &h), FT_INVALID_PARAMETER);
    EXPECT_EQ(sim.FT_OpenEx("ZZ", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_DEVICE_NOT_FOUND);
    ASSERT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    FT_HANDLE again = 0;
    // Only a failure is required here; the exact status of a second open of the same board is left
    // to the back-end.
    EXPECT_NE(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK) << "a board is opened once";

    const std::uint8_t byte = 0x5A;
    std::uint32_t written = 0;
    ASSERT_EQ(sim.FT_Write(h, &byte, 1, &written), FT_OK);
    // Before bit-bang is set, the byte 0x5A is accepted and counted but does not reach the pins,
    // so they still read 0x00.
    EXPECT_EQ(*sim.pins("A1"), 0x00) << "pins follow writes only in bit-bang mode";
    // Mask 0xFF makes all eight pins outputs, so the whole byte 0x5A shows up when read back
    // through FT_GetBitMode.
    ASSERT_EQ(sim.FT_SetBitMode(h, 0xFF, FT_BITMODE_ASYNC_BITBANG), FT_OK);
    ASSERT_EQ(sim.FT_Write(h, &byte, 1, &written), FT_OK);
    EXPECT_EQ(written, 1u);
    std::uint8_t pins = 0;
    ASSERT_EQ(sim.FT_GetBitMode(h, &pins), FT_OK);
    EXPECT_EQ(pins, 0x5A);
    EXPECT_EQ(*sim.pins("B2"), 0x00);

    EXPECT_EQ(sim.FT_Close(h), FT_OK);
    // A closed handle is not reused: calls with it report an invalid handle, and the board becomes
    // free to open again.
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_INVALID_HANDLE);
    EXPECT_FALSE(sim.isOpen("A1"));
}

TEST(SimulatedD2xx, UnpluggedBoardsLeaveTheListAndTheirHandlesDie)
{
    SimulatedD2xx sim({{"A1"}, {"B2"}});
    std::vector<std::pair<std::string, bool>> events;
    // The listener records each plug change as serial and direction (false for out, true for in)
    // in the order the changes happen.
    sim.setHotplugListener([&](const std::string& serial, bool in) { events.emplace_back(serial, in); });
    FT_HANDLE h = 0;
    ASSERT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    ASSERT_TRUE(sim.unplug("A1"));
    // Unplugging a board that is already out returns false and fires no second event, which the
    // event count of 2 below confirms.
    EXPECT_FALSE(sim.unplug("A1"));
    std::uint32_t count = 0;
    ASSERT_EQ(sim.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 1u);
    std::uint8_t pins = 0;
    // While the board stays out, a handle to it reports an I/O error rather than an invalid
    // handle.
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_IO_ERROR);

    ASSERT_TRUE(sim.plug("A1"));
    // Plugging back in does not revive the handle; only a new FT_OpenEx gives access again.
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_INVALID_HANDLE) << "the old handle stays dead";
    FT_HANDLE fresh = 0;
    EXPECT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &fresh), FT_OK);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(std::string("A1"), false));
    EXPECT_EQ(events[1], std::make_pair(std::string("A1"), true));
}

TEST(SimulatedD2xx, InjectedFaultsCountersAndLatency)
{
    SimulatedD2xx sim({{"A1"}});
    FT_HANDLE h = 0;
    ASSERT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    // The next two GetBitMode calls return FT_IO_ERROR and the third behaves normally; failed
    // calls are still counted, giving 3.
    sim.failCall(D2xxCall::GetBitMode, FT_IO_ERROR, 2);
    std::uint8_t pins = 0;
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_IO_ERROR);
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_IO_ERROR);
    EXPECT_EQ(sim.FT_GetBitMode(h, &pins), FT_OK);
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 3);
    EXPECT_EQ(sim.calls(D2xxCall::OpenEx), 1);
    sim.resetCounters();
    EXPECT_EQ(sim.totalCalls(), 0);

    // Each FT_ call then waits at least the set latency before it returns, measured here with the
    // steady clock.
    sim.setLatency(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    sim.FT_GetBitMode(h, &pins);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

TEST(SimulatedD2xx, ListingFillsTheBufferAndTerminatesOnlyShorterTexts)
{
    // The first board's serial of 130 characters and description of 100 characters are longer than
    // the listing buffers, so the copy must be cut at the buffer size.
    SimulatedD2xx sim({{std::string(130, 's'), std::string(100, 'd')}, {"ABCDEFGHIJKLMNOP"}, {"A9000001"}});
    // One byte past each buffer shows whether the back-end wrote beyond it.
    char serial[kSerialBufferSize + 1];
    char description[kDescriptionBufferSize + 1];
    // Passes the device index as the pointer value, as FT_LIST_BY_INDEX expects, together with the
    // flag that picks serial or description.
    const auto list = [&](std::uintptr_t index, void* buffer, std::uint32_t how) {
        return sim.FT_ListDevices(reinterpret_cast<void*>(index), buffer, FT_LIST_BY_INDEX | how);
    };
    std::memset(serial, 'x', sizeof serial);
    ASSERT_EQ(list(0, serial, FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    EXPECT_EQ(std::string(serial, kSerialBufferSize), std::string(kSerialBufferSize, 's'));
    // The marker byte just past the buffer is untouched, so a text that fills the buffer is copied
    // without a terminating zero.
    EXPECT_EQ(serial[kSerialBufferSize], 'x');
    std::memset(description, 'x', sizeof description);
    ASSERT_EQ(list(0, description, FT_OPEN_BY_DESCRIPTION), FT_OK);
    EXPECT_EQ(std::string(description, kDescriptionBufferSize), std::string(kDescriptionBufferSize, 'd'));
    EXPECT_EQ(description[kDescriptionBufferSize], 'x');

    std::memset(serial, 'x', sizeof serial);
    ASSERT_EQ(list(1, serial, FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    EXPECT_STREQ(serial, "ABCDEFGHIJKLMNOP") << "all 16 characters, terminated";
    ASSERT_EQ(list(2, serial, FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    EXPECT_STREQ(serial, "A9000001");
    // Index 3 is past the three boards, so the listing reports the device as not found.
    EXPECT_EQ(list(3, serial, FT_OPEN_BY_SERIAL_NUMBER), FT_DEVICE_NOT_FOUND);
}

} // namespace
