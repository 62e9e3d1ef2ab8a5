#include "engine_rig.h"
#include "platform/usb_hotplug_udev.h"

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::d2xx;
using namespace ha::test;

namespace {

struct HotplugRig : Rig {
    HotplugRig() : Rig({{"A9000001"}, {"FTX00042", "FT232R USB UART"}}, kBoardA)
    {
        QObject::connect(&source, &UsbHotplugSource::deviceChanged, &engine, &AutomationEngine::USBDeviceChange);
    }
    SimulatedUsbHotplug source{sim};
};

int linesContaining(const QStringList& log, const QString& part)
{
    int n = 0;
    for (const QString& line : log)
        n += line.contains(part) ? 1 : 0;
    return n;
}

} // namespace

TEST(BoardHotplug, PullingTheRunningBoardMidCycleStopsOnceWithoutCrash)
{
    HotplugRig rig;
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.engine.isRunning());
    rig.tick();
    ASSERT_TRUE(rig.engine.toggleRelay(3));
    rig.tick();
    EXPECT_TRUE(rig.engine.relay(3)->Status());

    ASSERT_TRUE(rig.sim.unplug("A9000001"));
    // Ticks keep coming before the removal is handled: reads fail, nothing is written.
    rig.tick(2);
    rig.tick(3);
    EXPECT_FALSE(rig.engine.relay(3)->Status());
    EXPECT_TRUE(rig.engine.isRunning());

    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.engine.isRunning());
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].title, "FTDI device error!");
    EXPECT_EQ(rig.balloons[0].text, "8 channel relay board (A9000001) has been disconnected!");
    EXPECT_EQ(rig.balloons[0].icon, BalloonNotice::Icon::Error);
    EXPECT_EQ(rig.balloons[0].durationMs, 30000);
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].subject,
              AutomationEngine::logTimestamp(rig.clock.now()) + ": CV_Home_Automation hardware configuration error");
    EXPECT_EQ(rig.mails[0].body, "8 channel relay board (A9000001) has been disconnected!");
    EXPECT_EQ(linesContaining(rig.engine.ErrorList(), "Reading relay board pins failed"), 1);
    EXPECT_TRUE(rig.session.devices().empty());

    // Late ticks of the stopped cycle do nothing; plugging back only informs.
    const int logSize = static_cast<int>(rig.engine.ErrorList().size());
    rig.tick(4);
    EXPECT_EQ(rig.engine.ErrorList().size(), logSize);
    ASSERT_TRUE(rig.sim.plug("A9000001"));
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.balloons.size(), 2u);
    EXPECT_EQ(rig.balloons[1].text, "FTDI device with A9000001 number is connected!");
    EXPECT_FALSE(rig.engine.isRunning()) << "plugging in never starts anything";
    EXPECT_EQ(rig.mails.size(), 1u);
}

TEST(BoardHotplug, PullingAnUnusedChipOnlyInforms)
{
    HotplugRig rig;
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.sim.unplug("FTX00042"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.engine.isRunning());
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].title, "FTDI device information");
    EXPECT_EQ(rig.balloons[0].text,
              "FT232R USB UART (FTX00042) has been disconnected!\r\nNot included in current configuration...");
    EXPECT_TRUE(rig.mails.empty());
    rig.engine.acStopExecute();
}

TEST(BoardHotplug, RemovalDuringStartUpIsHandledAfterIt)
{
    HotplugRig rig;
    bool stillRunningAfterStart = false;
    QObject::connect(&rig.engine.boardControl(), &BoardControl::detectionFinished, [&] {
        // udev reports the board gone while start-up is half way.
        rig.engine.USBDeviceChange(0x0403, 0x6001, "A9000001", false);
    });
    rig.engine.acStartExecute();
    stillRunningAfterStart = rig.engine.isRunning();
    EXPECT_TRUE(stillRunningAfterStart);
    EXPECT_EQ(rig.session.devices().size(), 2u) << "the device list was not freed under start-up";
    EXPECT_TRUE(rig.balloons.empty());

    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.engine.isRunning());
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].title, "FTDI device error!");
}
