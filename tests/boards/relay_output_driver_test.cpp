#include "boards/contact_mode.h"
#include "boards/ft_status.h"
#include "boards/relay_output_driver.h"
#include "platform/d2xx_sim.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::d2xx;

namespace {

struct BitCase {
    const char* mode;
    int relay;
    int bit;
};

class RelayBitTable : public ::testing::TestWithParam<BitCase> {};

TEST_P(RelayBitTable, MapsRelayNumberToPin)
{
    const BitCase c = GetParam();
    EXPECT_EQ(relayBit(c.relay, QString::fromLatin1(c.mode)), c.bit) << c.mode << " relay " << c.relay;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedRows, RelayBitTable,
    ::testing::Values(BitCase{"cmNormal", 1, 0}, BitCase{"cmNormal", 8, 7}, BitCase{"cmNormal", 9, 0},
                      BitCase{"cmNormal", 96, 7}, BitCase{"cmFirstFour", 4, 3}, BitCase{"cmFirstFour", 5, 0},
                      BitCase{"cmFirstFour", 93, 0}, BitCase{"cmLastFour", 1, 4}, BitCase{"cmLastFour", 4, 7},
                      BitCase{"cmLastFour", 6, 5}, BitCase{"cmEven", 1, 1}, BitCase{"cmEven", 2, 3},
                      BitCase{"cmEven", 3, 5}, BitCase{"cmEven", 4, 7}, BitCase{"cmEven", 5, 1},
                      BitCase{"cmOdd", 1, 0}, BitCase{"cmOdd", 2, 2}, BitCase{"cmOdd", 3, 4},
                      BitCase{"cmOdd", 4, 6}, BitCase{"cmOdd", 8, 6},
                      // outside 1..96, unknown or differently cased modes map to no bit
                      BitCase{"cmNormal", 0, -1}, BitCase{"cmNormal", 97, -1}, BitCase{"cmnormal", 1, -1},
                      BitCase{"", 1, -1}, BitCase{"cmSomething", 3, -1}));

TEST(ContactModeMask, AllOnMaskPerMode)
{
    EXPECT_EQ(allRelaysOnMask(u"cmNormal"), 0xFF);
    EXPECT_EQ(allRelaysOnMask(u"cmFirstFour"), 0x0F);
    EXPECT_EQ(allRelaysOnMask(u"cmLastFour"), 0xF0);
    EXPECT_EQ(allRelaysOnMask(u"cmEven"), 0xAA);
    EXPECT_EQ(allRelaysOnMask(u"cmOdd"), 0x55);
    EXPECT_EQ(allRelaysOnMask(u"bogus"), 0xFF);
}

class DriverTest : public ::testing::Test {
protected:
    SimulatedD2xx sim{{{"A1"}, {"B2"}}};
    RelayOutputDriver driver{sim};
    FT_HANDLE a = 0;
    FT_HANDLE b = 0;

    void SetUp() override
    {
        ASSERT_EQ(sim.FT_OpenEx("A1", FT_OPEN_BY_SERIAL_NUMBER, &a), FT_OK);
        ASSERT_EQ(sim.FT_OpenEx("B2", FT_OPEN_BY_SERIAL_NUMBER, &b), FT_OK);
        driver.SetBitBangMode(u"cmNormal", a);
        driver.SetBitBangMode(u"cmNormal", b);
        sim.resetCounters();
    }
};

struct ChangeCase {
    const char* mode;
    int relay;
    int op; // 0 toggle, 1 set on, 2 set off
    std::uint8_t before;
    std::uint8_t after;
};

class SingleRelayChange : public DriverTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SingleRelayChange, ReadsModifiesAndWritesOneBit)
{
    const ChangeCase c = GetParam();
    sim.setPins("A1", c.before);
    const QString mode = QString::fromLatin1(c.mode);
    if (c.op == 0)
        driver.SetStatusIzlaza(c.relay, mode, a);
    else
        driver.SetStatusIzlazaOffON(c.relay, c.op == 1, mode, a);
    EXPECT_EQ(*sim.pins("A1"), c.after);
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 1);
    EXPECT_EQ(sim.calls(D2xxCall::Write), 1); // written even when nothing changed
    EXPECT_EQ(*sim.pins("B2"), 0) << "another board's pins never change";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleRelayChange,
    ::testing::Values(ChangeCase{"cmNormal", 9, 0, 0x00, 0x01}, ChangeCase{"cmNormal", 16, 0, 0xFF, 0x7F},
                      ChangeCase{"cmEven", 4, 1, 0x00, 0x80}, ChangeCase{"cmEven", 4, 2, 0xFF, 0x7F},
                      ChangeCase{"cmEven", 4, 1, 0x80, 0x80}, ChangeCase{"cmNormal", 0, 0, 0x5A, 0x5A},
                      ChangeCase{"cmNormal", 97, 0, 0x5A, 0x5A}, ChangeCase{"bogus", 3, 0, 0x33, 0x33},
                      ChangeCase{"cmLastFour", 2, 1, 0x01, 0x21}));

TEST_F(DriverTest, ReadsRelayState)
{
    sim.setPins("A1", 0x04);
    EXPECT_TRUE(driver.GetStatusIzlaza(6, u"cmOdd", a));
    sim.setPins("A1", 0x08);
    EXPECT_FALSE(driver.GetStatusIzlaza(6, u"cmOdd", a));
    sim.setPins("A1", 0xFF);
    EXPECT_FALSE(driver.GetStatusIzlaza(3, u"nonsense", a));
}

TEST_F(DriverTest, NullHandleMakesNoCall)
{
    EXPECT_FALSE(driver.GetStatusIzlaza(1, u"cmNormal", 0));
    driver.SetStatusIzlaza(1, u"cmNormal", 0);
    driver.SetStatusIzlazaOffON(1, true, u"cmNormal", 0);
    EXPECT_EQ(sim.totalCalls(), 0);
    // Whole-board writes do call the driver and ignore its failure.
    driver.SviOutputiON(u"cmNormal", 0);
    driver.SviOutputiOFF(u"cmNormal", 0, 0);
    EXPECT_EQ(sim.calls(D2xxCall::Write), 2);
}

TEST_F(DriverTest, AllOnAndOffUseTheModesMask)
{
    driver.SviOutputiON(u"cmEven", a);
    EXPECT_EQ(*sim.pins("A1"), 0xAA);
    driver.SviOutputiON(u"unknown", b);
    EXPECT_EQ(*sim.pins("B2"), 0xFF);
    driver.SviOutputiOFF(u"cmEven", a, 0);
    EXPECT_EQ(*sim.pins("A1"), 0x00);
}

TEST_F(DriverTest, FailedReadWritesNothingAndLogsOnce)
{
    QStringList log;
    driver.setLogger([&](const QString& line) { log << line; });
    sim.setPins("B2", 0xF0);
    driver.GetStatusIzlaza(5, u"cmNormal", b); // leaves B2's byte in Stanje
    sim.setPins("A1", 0x01);
    sim.failCall(D2xxCall::GetBitMode, FT_IO_ERROR, 3);
    driver.SetStatusIzlaza(2, u"cmNormal", a);
    EXPECT_FALSE(driver.GetStatusIzlaza(1, u"cmNormal", a));
    driver.SetStatusIzlazaOffON(3, true, u"cmNormal", a);
    EXPECT_EQ(*sim.pins("A1"), 0x01) << "no stale byte written";
    EXPECT_EQ(sim.calls(D2xxCall::Write), 0);
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("General IO error")));
    // Once the board answers again it is switched normally.
    driver.SetStatusIzlaza(2, u"cmNormal", a);
    EXPECT_EQ(*sim.pins("A1"), 0x03);
}

TEST_F(DriverTest, TickImageReadsEachBoardOnceAndWritesOnceAtTheEnd)
{
    sim.setPins("A1", 0x00);
    sim.setPins("B2", 0x10);
    driver.beginTick();
    for (int relay = 1; relay <= 8; ++relay)
        driver.GetStatusIzlaza(relay, u"cmNormal", a);
    driver.SetStatusIzlazaOffON(1, false, u"cmNormal", a); // already off
    driver.SetStatusIzlazaOffON(2, true, u"cmNormal", a);
    EXPECT_TRUE(driver.GetStatusIzlaza(2, u"cmNormal", a)); // from the image
    driver.SetStatusIzlazaOffON(3, true, u"cmNormal", a);
    driver.SetStatusIzlazaOffON(6, true, u"cmNormal", b);  // set and cleared again:
    driver.SetStatusIzlazaOffON(6, false, u"cmNormal", b); // no change for B2
    EXPECT_EQ(sim.calls(D2xxCall::Write), 0);
    driver.endTick();
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 2);
    EXPECT_EQ(sim.calls(D2xxCall::Write), 1);
    EXPECT_EQ(*sim.pins("A1"), 0x06);
    EXPECT_EQ(*sim.pins("B2"), 0x10);

    // The next tick reads the board fresh: a change made outside is seen.
    sim.setPins("A1", 0x80);
    driver.beginTick();
    EXPECT_TRUE(driver.GetStatusIzlaza(8, u"cmNormal", a));
    EXPECT_FALSE(driver.GetStatusIzlaza(2, u"cmNormal", a));
    driver.endTick();
    EXPECT_EQ(sim.calls(D2xxCall::Write), 1);
}

TEST_F(DriverTest, WholeBoardWritesInATickAreImmediate)
{
    driver.beginTick();
    driver.GetStatusIzlaza(1, u"cmNormal", a);
    driver.SviOutputiON(u"cmNormal", a);
    EXPECT_EQ(*sim.pins("A1"), 0xFF);
    EXPECT_TRUE(driver.GetStatusIzlaza(4, u"cmNormal", a));
    driver.endTick();
    EXPECT_EQ(sim.calls(D2xxCall::Write), 1);
}

TEST(FTStatusTextTest, TextsPerStatus)
{
    EXPECT_EQ(FTStatusText(QStringLiteral("Try again"), 2), QStringLiteral("Try again - Device not found..."));
    EXPECT_EQ(FTStatusText(QStringLiteral("X"), 8), QStringLiteral("X Device not opened for erase..."));
    EXPECT_EQ(FTStatusText(QStringLiteral("X"), 9), QStringLiteral("X Device not opened for write..."));
    EXPECT_EQ(FTStatusText(QStringLiteral("X"), 17), QStringLiteral("X - Other error ..."));
    EXPECT_EQ(FTStatusText(QStringLiteral("X"), 1), QStringLiteral("X - Invalid handle..."));
    EXPECT_TRUE(FTStatusText(QStringLiteral("Try again"), 0).isEmpty());
    EXPECT_TRUE(FTStatusText(QStringLiteral("Try again"), 18).isEmpty());
}

TEST(DeviceListing, CountSerialAndDescription)
{
    SimulatedD2xx sim({{"SER1", "Board one"}, {"SER2", "Board two", 0, false, true}});
    std::uint32_t count = 0;
    ASSERT_EQ(GetFTDeviceCount(sim, &count), FT_OK);
    EXPECT_EQ(count, 2u);
    QString text;
    EXPECT_EQ(ReadFTDeviceSerial(sim, 0, &text), FT_OK);
    EXPECT_EQ(text, QStringLiteral("SER1"));
    EXPECT_EQ(ReadFTDeviceDescription(sim, 1, &text), FT_OK);
    EXPECT_EQ(text, QStringLiteral("Board two"));
    EXPECT_NE(ReadFTDeviceSerial(sim, 1, &text), FT_OK);
    EXPECT_NE(ReadFTDeviceSerial(sim, 5, &text), FT_OK);
    // Serials longer than FTDI's 16 characters are listed whole, and the
    // board opens by the listed text.
    SimulatedD2xx longSerial({{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {"ABCDEFGHIJKLMNOP"}});
    EXPECT_EQ(ReadFTDeviceSerial(longSerial, 0, &text), FT_OK);
    EXPECT_EQ(text, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    FT_HANDLE handle = 0;
    EXPECT_EQ(longSerial.FT_OpenEx(text.toLatin1().constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    EXPECT_EQ(ReadFTDeviceSerial(longSerial, 1, &text), FT_OK);
    EXPECT_EQ(text, QStringLiteral("ABCDEFGHIJKLMNOP"));
}

} // namespace
