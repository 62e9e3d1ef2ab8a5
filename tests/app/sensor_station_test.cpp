#include "app/sensor_station.h"
#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "platform/w1_sysfs_net.h"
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
    // No adapter set and no kernel master: the session cannot open.
    SensorStation station(engine, std::make_shared<W1SysfsNet>(QStringLiteral("/nonexistent/w1/devices")),
                          std::make_shared<SystemSensorClock>());
    std::vector<bool> shown;
    QObject::connect(&station, &SensorStation::errorStateChanged, [&](bool error) { shown.push_back(error); });

    station.start();
    ASSERT_TRUE(waitFor([&] { return station.errorFlag(); }));
    station.restartAfterError();
    ASSERT_TRUE(waitFor([&] { return station.errorFlag(); }));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    station.stop();
}

} // namespace
