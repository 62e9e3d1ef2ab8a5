// Thermostats reading the real sensor list through the adapter the runtime uses:
// the list's flags, not its numbers, decide what a failed reading is.

#include "condition_test_support.h"

#include "engine/sensor_list_readings.h"
#include "onewire/sensor_list_model.h"
#include "onewire/temperature.h"

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::testing;

namespace {

const QString kId = QStringLiteral("7C000005124AFF28");

SensorListRow listRow(double value, TDegrees unit)
{
    SensorListRow row;
    row.id = kId;
    row.name = QStringLiteral("Sensor 1");
    row.valueText = temperatureText(value, 1, unit);
    return row;
}

class SensorListThermostat : public ::testing::Test {
protected:
    ConditionRig rig;
    SensorListModel list;
    int rounds = 1;
    SensorListReadings readings{list, [this] { return rounds > 0; }};

    void SetUp() override
    {
        rig.logic->setSensorReadings(&readings);
        // Heating off above 80 °F, on below 70 °F.
        rig.row(3, "1", "0", {{29, "0"}, {13, "ID" + kId}, {14, "80"}, {15, "70"}});
        list.addRow(listRow(75.0, dgFahrenheit));
        rig.start();
    }
    void show(const SensorListRow& row) { list.setRow(list.findRow(kId), row); }
};

TEST_F(SensorListThermostat, FahrenheitValuesOfTheErrorCodesAreReadings)
{
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3)); // 75 °F: inside the band
    show(listRow(85.0, dgFahrenheit));
    rig.tick();
    EXPECT_FALSE(rig.output(3)); // a warm 85 °F room is above 80 °F
    show(listRow(-100.0, dgFahrenheit));
    rig.tick();
    EXPECT_TRUE(rig.output(3)); // and a frosty -100 °F is far below 70 °F
}

TEST_F(SensorListThermostat, FailedAndPowerOnRowsForceTheLowSide)
{
    auto failed = listRow(-148.0, dgFahrenheit);
    failed.failed = true;
    show(failed);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Thermostat"));

    show(listRow(90.0, dgFahrenheit));
    rig.tick();
    ASSERT_FALSE(rig.output(3));
    auto powerOn = listRow(185.0, dgFahrenheit);
    powerOn.powerOn = true;
    show(powerOn);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
}

TEST_F(SensorListThermostat, MissingRowIsSensorNA)
{
    rig.setOutput(3, true);
    list.markMissing(list.findRow(kId));
    rig.tick();
    EXPECT_FALSE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Sensor N/A"));
    EXPECT_TRUE(rig.logFile.isEmpty());
}

TEST_F(SensorListThermostat, NothingBeforeTheFirstRound)
{
    rounds = 0;
    show(listRow(95.0, dgFahrenheit));
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    rounds = 1;
    rig.tick();
    EXPECT_FALSE(rig.output(3));
}

} // namespace
