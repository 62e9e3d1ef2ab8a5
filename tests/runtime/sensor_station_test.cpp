#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "platform/w1_sysfs_net.h"
#include "runtime/sensor_station.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

// No adapter set and no kernel master: the session cannot open.
std::shared_ptr<OneWireNet> noOneWireAdapter()
{
    return std::make_shared<W1SysfsNet>(QStringLiteral("/nonexistent/w1/devices"));
}

// An engine without boards and a sensor station on a machine without a
// 1-Wire adapter, with the error panel's shows and hides written down.
struct StationRig {
    explicit StationRig(ApplicationMode mode, bool engineWatches = true)
    {
        engine.setStartTickSource(false);
        engine.settings().mode = mode;
        if (engineWatches)
            engine.setSensorSide(&station);
        QObject::connect(&station, &SensorStation::errorStateChanged, [this](bool error) { shown.push_back(error); });
    }
    ~StationRig()
    {
        engine.setSensorSide(nullptr);
        station.stop();
    }

    d2xx::SimulatedD2xx sim; // no chip
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    SensorStation station{engine, noOneWireAdapter(), std::make_shared<SystemSensorClock>()};
    std::vector<bool> shown;
};

TEST(SensorStation, ErrorPanelComesBackWhenARestartFailsToo)
{
    StationRig rig(ApplicationMode::SensorsOnly, false);
    rig.station.start();
    ASSERT_TRUE(waitFor([&] { return rig.station.errorFlag(); }));
    rig.station.restartAfterError();
    ASSERT_TRUE(waitFor([&] { return rig.station.errorFlag(); }));
    EXPECT_EQ(rig.shown, (std::vector<bool>{true, false, true}));
}

// A real error panel in mode "Sensors only": the 500 ms watch finds the
// dead adapter and ends the running state; "CLICK HERE to restart.." runs the
// watch again, so a second failure shows the panel again by itself.
TEST(SensorStation, RestartFromThePanelWatchesTheNetAgain)
{
    StationRig rig(ApplicationMode::SensorsOnly);
    AutomationEngine& engine = rig.engine;
    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 5000));
    EXPECT_TRUE(engine.FSensorError);
    EXPECT_TRUE(engine.restarterEnabled()) << "no tick and no reading arms it in this mode";
    EXPECT_EQ(rig.shown, (std::vector<bool>{true}));

    rig.station.restartAfterError();
    EXPECT_FALSE(engine.FSensorError);
    ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }, 2000)) << "the watch runs again after 500 ms";
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 5000)) << "and finds the second failure";
    EXPECT_EQ(rig.shown, (std::vector<bool>{true, false, true}));
}

TEST(SensorStation, EverySensorMessageSetsTheRestarterByTheHardwareFlags)
{
    StationRig rig(ApplicationMode::SensorsOnly, false);
    AutomationEngine& engine = rig.engine;
    SensorReading reading;
    reading.romId = QStringLiteral("7C000005124AFF28");
    reading.isThermometer = true;
    reading.temperature = 21.5;

    engine.FBoardError = true;
    rig.station.handler().handleReading(reading);
    EXPECT_TRUE(engine.restarterEnabled());
    engine.FBoardError = false;
    engine.toggleIncludeConditions(); // even a reading that is then ignored
    ASSERT_FALSE(engine.includeConditions());
    rig.station.handler().handleReading(reading);
    EXPECT_FALSE(engine.restarterEnabled());
}

// Stopped in mode "Both", the click clears the panel; the sensors come back
// with the next Start, together with the boards.
TEST(SensorStation, PanelClickWhileStoppedWithRelaysStartsNothing)
{
    StationRig rig(ApplicationMode::Both);
    AutomationEngine& engine = rig.engine;
    engine.acStartExecute(); // no chip: the sensors run alone
    ASSERT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return engine.FSensorError; }, 5000));
    EXPECT_TRUE(engine.isRunning()) << "with relays the error does not end the run";
    engine.acStopExecute();
    ASSERT_FALSE(rig.station.threadExists());

    rig.station.restartAfterError();
    EXPECT_EQ(rig.shown, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.station.threadExists());
    waitFor([] { return false; }, SensorStation::kWatchAgainAfterMs + 300);
    EXPECT_FALSE(engine.isRunning());
}

} // namespace
