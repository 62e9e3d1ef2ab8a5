#include "app/sensor_station.h"
#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

TEST(SensorStation, ErrorPanelComesBackWhenARestartFailsToo)
{
    d2xx::SimulatedD2xx sim;
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    engine.settings().mode = ApplicationMode::SensorsOnly;
    SensorStation station(engine, noOneWireAdapter(), std::make_shared<SystemSensorClock>());
    std::vector<bool> shown;
    QObject::connect(&station, &SensorStation::errorStateChanged, [&](bool error) { shown.push_back(error); });

    station.start();
    ASSERT_TRUE(waitFor([&] { return station.errorFlag(); }));
    station.restartAfterError();
    ASSERT_TRUE(waitFor([&] { return station.errorFlag(); }));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    station.stop();
}

// A real error panel in mode "Sensors only": the 500 ms watch finds the
// dead adapter and ends the running state; "CLICK HERE to restart.." runs the
// watch again, so a second failure shows the panel again by itself.
TEST(SensorStation, RestartFromThePanelWatchesTheNetAgain)
{
    d2xx::SimulatedD2xx sim;
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    engine.settings().mode = ApplicationMode::SensorsOnly;
    SensorStation station(engine, noOneWireAdapter(), std::make_shared<SystemSensorClock>());
    engine.setSensorSide(&station);
    std::vector<bool> shown;
    QObject::connect(&station, &SensorStation::errorStateChanged, [&](bool error) { shown.push_back(error); });

    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 5000));
    EXPECT_TRUE(engine.FSensorError);
    EXPECT_TRUE(engine.restarterEnabled()) << "no tick and no reading arms it in this mode";
    EXPECT_EQ(shown, (std::vector<bool>{true}));

    station.restartAfterError();
    EXPECT_FALSE(engine.FSensorError);
    ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }, 2000)) << "the watch runs again after 500 ms";
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 5000)) << "and finds the second failure";
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    engine.setSensorSide(nullptr);
    station.stop();
}

TEST(SensorStation, EverySensorMessageSetsTheRestarterByTheHardwareFlags)
{
    d2xx::SimulatedD2xx sim;
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    engine.settings().mode = ApplicationMode::SensorsOnly;
    SensorStation station(engine, noOneWireAdapter(), std::make_shared<SystemSensorClock>());
    SensorReading reading;
    reading.romId = QStringLiteral("7C000005124AFF28");
    reading.isThermometer = true;
    reading.temperature = 21.5;

    engine.FBoardError = true;
    station.handler().handleReading(reading);
    EXPECT_TRUE(engine.restarterEnabled());
    engine.FBoardError = false;
    engine.toggleIncludeConditions(); // even a reading that is then ignored
    ASSERT_FALSE(engine.includeConditions());
    station.handler().handleReading(reading);
    EXPECT_FALSE(engine.restarterEnabled());
}

// Stopped in mode "Both", the click clears the panel; the sensors come back
// with the next Start, together with the boards.
TEST(SensorStation, PanelClickWhileStoppedWithRelaysStartsNothing)
{
    d2xx::SimulatedD2xx sim; // no chip: the sensors run alone
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    engine.setStartTickSource(false);
    engine.settings().mode = ApplicationMode::Both;
    SensorStation station(engine, noOneWireAdapter(), std::make_shared<SystemSensorClock>());
    engine.setSensorSide(&station);
    std::vector<bool> shown;
    QObject::connect(&station, &SensorStation::errorStateChanged, [&](bool error) { shown.push_back(error); });

    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return engine.FSensorError; }, 5000));
    EXPECT_TRUE(engine.isRunning()) << "with relays the error does not end the run";
    engine.acStopExecute();
    ASSERT_FALSE(station.threadExists());

    station.restartAfterError();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_FALSE(station.threadExists());
    waitFor([] { return false; }, SensorStation::kWatchAgainAfterMs + 300);
    EXPECT_FALSE(engine.isRunning());
    engine.setSensorSide(nullptr);
}

} // namespace
