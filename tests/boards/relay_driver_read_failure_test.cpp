#include "boards/relay_output_driver.h"
#include "platform/d2xx_sim.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ha;
using namespace ha::d2xx;

namespace {

struct Board {
    SimulatedD2xx sim{std::vector<SimulatedBoardSpec>{{"A1"}, {"A2"}}};
    RelayOutputDriver driver{sim};
    FT_HANDLE a = 0;
    FT_HANDLE b = 0;
    QStringList log;

    Board()
    {
        sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &a);
        sim.FT_OpenEx("A2", FT_OPEN_BY_SERIAL_NUMBER, &b);
        sim.FT_SetBitMode(a, 0xFF, FT_BITMODE_ASYNC_BITBANG);
        sim.FT_SetBitMode(b, 0xFF, FT_BITMODE_ASYNC_BITBANG);
        driver.setLogger([this](const QString& line) { log << line; });
    }
};

} // namespace

TEST(RelayDriverReadFailure, NoStaleByteIsWrittenAndTheRelayReadsOff)
{
    Board t;
    t.sim.setPins("A1", 0x0F);
    t.sim.setPins("A2", 0xF0);
    // The state byte now holds board A2's pins.
    EXPECT_TRUE(t.driver.GetStatusIzlaza(5, u"cmNormal", t.b));
    EXPECT_EQ(t.driver.Stanje, 0xF0);

    t.sim.failCall(D2xxCall::GetBitMode, FT_IO_ERROR, 3);
    t.sim.resetCounters();
    t.driver.SetStatusIzlazaOffON(1, true, u"cmNormal", t.a);
    t.driver.SetStatusIzlaza(2, u"cmNormal", t.a);
    EXPECT_FALSE(t.driver.GetStatusIzlaza(1, u"cmNormal", t.a));

    EXPECT_EQ(t.sim.calls(D2xxCall::Write), 0) << "A2's byte must never reach A1";
    EXPECT_EQ(t.sim.pins("A1"), 0x0F);
    ASSERT_EQ(t.log.size(), 1) << "one line for the failing board";
    EXPECT_EQ(t.log[0], "Reading relay board pins failed - General IO error...");

    // Once the board answers again, changes go through and a new failure is logged again.
    t.driver.SetStatusIzlazaOffON(5, true, u"cmNormal", t.a);
    EXPECT_EQ(t.sim.pins("A1"), 0x1F);
    t.sim.failCall(D2xxCall::GetBitMode, FT_IO_ERROR, 1);
    EXPECT_FALSE(t.driver.GetStatusIzlaza(5, u"cmNormal", t.a));
    EXPECT_EQ(t.log.size(), 2);
}
