// The thermostat and timer editors on the demo program's rows.
#include "authoring/thermostat_editors.h"
#include "authoring/timer_editors.h"
#include "demo_program.h"

#include <gtest/gtest.h>

using namespace ha;

namespace {

const QString kC = QString::fromUtf8("\xC2\xB0" "C");

ConditionRow demoRow(int relay)
{
    for (const ProgramRow& r : demoProgramRows())
        if (r.relay == relay)
            return r.cells;
    return {};
}

EditedRelay relayNamed(const QString& name)
{
    EditedRelay r;
    r.ftNaziv = name;
    return r;
}

// Every cell but the description (its form differs from the wizard's) comes back unchanged.
void expectSameButDescription(const ConditionRow& saved, const ConditionRow& loaded)
{
    for (int cell = 0; cell < kConditionCells; ++cell)
        if (cell != 40)
            EXPECT_EQ(saved[cell].toStdString(), loaded[cell].toStdString()) << "cell " << cell;
}

TEST(NormalThermostatEditor, RoundTripOnTheDemoRow)
{
    const ConditionRow row = demoRow(3);
    NormalThermostatEditor editor;
    editor.load(row, demoSensorList(), relayNamed("Heater"));
    EXPECT_EQ(editor.title(), "Edit temperature: Heater");
    EXPECT_TRUE(editor.line(0).found);
    EXPECT_EQ(editor.line(0).current, "Current: 21.5" + kC);
    EXPECT_FALSE(editor.line(1).found);
    EXPECT_EQ(editor.line(1).sensorName, "Sensor name");
    EXPECT_EQ(editor.line(1).highText, "0");
    ConditionRow saved = editor.save();
    EXPECT_EQ(saved[24], "OR");
    EXPECT_EQ(saved[25], "OR");
    saved[24] = row[24];
    saved[25] = row[25];
    expectSameButDescription(saved, row);
    EXPECT_EQ(editor.describe(), "Turn OFF Relay3 (Heater) if Living room is > 22.0" + kC
                                     + " , Turn ON Relay3 (Heater) if Living room is <= 21.0" + kC + " ");
}

TEST(NormalThermostatEditor, DescribesEveryLineInTheEditorsForm)
{
    ConditionRow row{};
    row[1] = "1";
    row[2] = "0";
    row[13] = "IDL";
    row[14] = "21.0";
    row[15] = "20,0"; // written under a comma convention
    row[16] = "OR";
    row[17] = "IDH";
    row[18] = "20.5";
    row[19] = "19.5";
    row[24] = "AND";
    const SensorList sensors{{"L", "Living", "20.0" + kC}, {"H", "Hall", "19.0" + kC}};
    NormalThermostatEditor editor;
    editor.load(row, sensors, relayNamed("Heater"));
    EXPECT_EQ(editor.describe(), "Turn OFF Relay1 (Heater) if Living is > 21.0" + kC + " OR Hall is > 20.5" + kC
                                     + " , Turn ON Relay1 (Heater) if Living is <= 20.0" + kC + " AND Hall is <= 19.5"
                                     + kC + " ");
    for (int i = 0; i < 12; ++i)
        editor.step(1, LimitStep::LowUp);
    EXPECT_EQ(editor.line(1).lowText, "20.4") << "low stops at high - 0.1";
    editor.step(0, LimitStep::HighDown);
    const ConditionRow saved = editor.save();
    EXPECT_EQ(saved[14], "20.9");
    EXPECT_EQ(saved[15], "20.0");
    EXPECT_EQ(saved[19], "20.4");
    EXPECT_EQ(saved[40], editor.describe());
}

TEST(NormalThermostatEditor, EveryLoadStartsFromItsOwnRow)
{
    NormalThermostatEditor editor;
    editor.load(demoRow(3), demoSensorList(), relayNamed("Heater"));
    editor.step(0, LimitStep::HighUp);
    ConditionRow other = demoRow(3);
    other[1] = "6";
    other[13] = "IDgone";
    editor.load(other, demoSensorList(), relayNamed("Other"));
    EXPECT_FALSE(editor.line(0).found);
    const ConditionRow saved = editor.save();
    EXPECT_EQ(saved[14], other[14]) << "a line whose sensor is missing is not written";
}

TEST(DifferentialThermostatEditor, RoundTripOnTheDemoRow)
{
    const ConditionRow row = demoRow(4);
    DifferentialThermostatEditor editor;
    editor.load(row, demoSensorList(), relayNamed("Circulation pump"));
    EXPECT_EQ(editor.term(0).label, "(Hot water tank");
    EXPECT_EQ(editor.term(0).referenceLabel(), "Living room)");
    EXPECT_FALSE(editor.term(0).temperatureEnabled);
    EXPECT_EQ(editor.term(1).temperatureText, "90.0");
    EXPECT_FALSE(editor.term(2).used);
    EXPECT_EQ(editor.term(2).label, "Not used");
    EXPECT_EQ(editor.threshold(), 5);
    expectSameButDescription(editor.save(), row);
    EXPECT_EQ(editor.describe(),
              "Turn ON Relay4 (Circulation pump) if (Hot water tank > Living room + Thld(5)) AND (Hot water tank < 90.0"
                  + kC + "), Turn OFF Relay4 (Circulation pump) if (NOT condition1) OR (NOT condition2)");
}

TEST(DifferentialThermostatEditor, ThresholdShowsAlsoWithATemperatureReference)
{
    ConditionRow row{};
    row[1] = "4";
    row[2] = "0";
    row[120] = "IDA";
    row[121] = "<";
    row[124] = "40,5";
    row[125] = "2.0";
    row[140] = "-3";
    row[40] = "Turn OFF Relay4 (X) if (A < 40.5" + kC + ")";
    DifferentialThermostatEditor editor;
    editor.load(row, {{"A", "Attic", "30.0" + kC}}, relayNamed("X"));
    EXPECT_TRUE(editor.term(0).temperatureEnabled);
    editor.stepTemperature(0, 5);
    EXPECT_EQ(editor.describe(), "Turn OFF Relay4 (X) if (Attic < 41.0" + kC + " + Thld(-3))");
    EXPECT_EQ(editor.save()[124], "41.0");
}

TEST(DifferentialThermostatEditor, MissingTermOneSensorKeepsThisRowsValues)
{
    // The editor is reused: a relay loaded before must leave nothing behind.
    DifferentialThermostatEditor editor;
    ConditionRow first = demoRow(4);
    editor.load(first, demoSensorList(), relayNamed("Circulation pump"));
    editor.setComparison(0, Comparison::Less);
    editor.stepHysteresis(0, 30);

    ConditionRow row{};
    row[1] = "6";
    row[2] = "1";
    row[120] = "IDunplugged";
    row[121] = ">";
    row[122] = "1";
    row[124] = "35.0";
    row[125] = "0.5";
    row[140] = "0";
    editor.load(row, demoSensorList(), relayNamed("Pool"));
    EXPECT_FALSE(editor.term(0).t1Found);
    EXPECT_EQ(editor.term(0).comparison, Comparison::Greater);
    EXPECT_EQ(editor.term(0).hysteresisText, "0.5");
    const ConditionRow saved = editor.save();
    EXPECT_EQ(saved[121], ">");
    EXPECT_EQ(saved[124], "35.0");
    EXPECT_EQ(saved[125], "0.5");
}

TEST(AverageThermostatEditor, RoundTripOnTheDemoRow)
{
    const ConditionRow row = demoRow(5);
    AverageThermostatEditor editor;
    editor.load(row, demoSensorList(), relayNamed("Radiators"));
    ASSERT_EQ(editor.rows().size(), 3);
    EXPECT_EQ(editor.rows()[0].name, "Living room");
    EXPECT_TRUE(editor.rows()[0].checked);
    EXPECT_EQ(editor.rows()[1].name, "Outdoor");
    EXPECT_EQ(editor.rows()[2].name, "Hot water tank");
    EXPECT_FALSE(editor.rows()[2].checked);
    EXPECT_EQ(editor.temperatureText(), "15.0");
    EXPECT_EQ(editor.hysteresisText(), "1.5");
    EXPECT_EQ(editor.averageText(), "13.0");
    EXPECT_TRUE(editor.canSave());
    expectSameButDescription(editor.save(), row);
    EXPECT_EQ(editor.describe(), "Turn OFF Relay5 (Radiators) if Living room, Outdoor AVERAGE Temperature is > 15.0"
                                     + kC + ", Turn ON Relay5 (Radiators) if Living room, Outdoor AVERAGE "
                                     "Temperature is <= 13.5" + kC);
}

TEST(AverageThermostatEditor, MissingAndFailedSensorsCannotBeAveraged)
{
    const ConditionRow row = demoRow(5);
    AverageThermostatEditor editor;
    editor.load(row, {}, relayNamed("Radiators"));
    ASSERT_EQ(editor.rows().size(), 2);
    for (const AverageEditorRow& r : editor.rows()) {
        EXPECT_EQ(r.name, "N/A");
        EXPECT_EQ(r.present, "NO");
    }
    editor.setChecked(0, true);
    EXPECT_FALSE(editor.rows()[0].checked) << "N/A cannot be checked";
    EXPECT_FALSE(editor.canSave());

    SensorList sensors = demoSensorList();
    sensors[0].temperature = "85.0" + kC;
    sensors[2].temperature = "-100er";
    editor.load(row, sensors, relayNamed("Radiators"));
    EXPECT_EQ(editor.rows()[0].present, "ERROR");
    EXPECT_FALSE(editor.rows()[0].checked);
    EXPECT_EQ(editor.rows()[1].present, "NO");
    EXPECT_EQ(editor.checkedCount(), 0);
    sensors[2].temperature = "5.5" + kC;
    sensors[0].temperature = "20.5" + kC;
    editor.refreshStates(sensors);
    editor.setChecked(0, true);
    editor.setChecked(1, true);
    editor.setChecked(2, true);
    EXPECT_EQ(editor.checkedCount(), 3);
    EXPECT_EQ(editor.averageText(), "27.0");
    EXPECT_EQ(editor.save()[143], "A6A2B3C4D5E6F728;6F11223344556628;8FCDEF0123456710");
}

TEST(PulseTimerEditor, RoundTripAndDisabledTitle)
{
    const ConditionRow row = demoRow(9);
    PulseTimerEditor editor;
    editor.load(row, relayNamed("Fountain"));
    EXPECT_EQ(editor.title(), "Edit Timer: Fountain");
    EXPECT_EQ(editor.intervalLabel(2), "n/a");
    EXPECT_EQ(editor.duration(1, false), 1200);
    expectSameButDescription(editor.save(), row);
    EXPECT_EQ(editor.describe(), "Pulse Relay9 (Fountain) ON (00:10:00) OFF (00:20:00),");

    editor.setEnabled(false);
    editor.setRefreshMs(100);
    editor.setDuration(2, true, 9); // interval 2 is not in use
    ConditionRow saved = editor.save();
    EXPECT_EQ(saved[52], "0");
    EXPECT_EQ(saved[12], "1");
    EXPECT_TRUE(saved[44].isEmpty());
    editor.load(saved, relayNamed("Fountain"));
    EXPECT_TRUE(editor.title().endsWith("- DISABLED"));
    EXPECT_EQ(editor.describe(), "Pulse Relay9 (Fountain) ON (60000 msec.) OFF (120000 msec.),");
}

TEST(PulseTimerEditor, AllFourIntervalsAndCellsThatAreNoNumbers)
{
    ConditionRow row{};
    row[1] = "5";
    row[12] = "10";
    row[41] = "5";
    row[42] = "x"; // keeps the field's previous value
    for (int cell : {43, 46, 49})
        row[cell] = "AND";
    row[44] = "1";
    row[45] = "2";
    row[47] = "3";
    row[48] = "4";
    row[50] = "6";
    row[51] = "7";
    row[52] = "1";
    PulseTimerEditor editor;
    editor.load(row, relayNamed("Lamp"));
    EXPECT_EQ(editor.duration(1, false), 5) << "the initial value";
    EXPECT_EQ(editor.intervalLabel(4), "4.");
    EXPECT_EQ(editor.describe(), "Pulse Relay5 (Lamp) ON (00:00:05) OFF (00:00:05), ON (00:00:01) OFF (00:00:02), "
                                 "ON (00:00:03) OFF (00:00:04), ON (00:00:06) OFF (00:00:07)");
}

TEST(WeeklyTimerEditor, RoundTripOnTheDemoRow)
{
    const ConditionRow row = demoRow(10);
    WeeklyTimerEditor editor;
    editor.load(row, relayNamed("Garden lights"));
    EXPECT_TRUE(editor.days().day(0).secondChecked);
    EXPECT_TRUE(editor.days().controls(0).secondEnabled);
    EXPECT_FALSE(editor.days().day(6).secondChecked);
    expectSameButDescription(editor.save(), row);
    EXPECT_EQ(editor.describe(),
              "Weekly timer is set for: Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday");
}

TEST(WeeklyTimerEditor, ACheckedDayWithoutTimesDoesNotRun)
{
    WeeklyTimerEditor editor;
    ConditionRow row{};
    row[1] = "8";
    row[52] = "1";
    row[53] = "1";
    editor.load(row, relayNamed("Garden"));
    editor.days().setDayChecked(1, true); // "00:00:00" in both fields
    editor.days().setDayChecked(3, true);
    editor.days().clearDay(3);            // no times at all
    const ConditionRow saved = editor.save();
    EXPECT_EQ(saved[67], "3");
    EXPECT_EQ(saved[68], "1");
    EXPECT_EQ(saved[69], "00:00:00");
    EXPECT_EQ(saved[88], "5");
    EXPECT_EQ(saved[89], "0") << "a day that would raise an error on every tick is not switched on";
    EXPECT_TRUE(saved[90].isEmpty());
    EXPECT_EQ(saved[60], "2") << "day numbers go into every block";
    EXPECT_EQ(saved[61], "0");
    EXPECT_EQ(saved[109], "1");
    EXPECT_EQ(editor.describe(), "Weekly timer is set for: Tuesday, Thursday, ");
}

TEST(DelayTimerEditor, RoundTripAndApply)
{
    const ConditionRow row = demoRow(11);
    DelayTimerEditor editor;
    editor.load(row, relayNamed("Gate"));
    EXPECT_EQ(editor.type(), OnOff::Off);
    EXPECT_EQ(editor.seconds(), 120);
    EXPECT_EQ(editor.describe(), "Turn OFF Relay11 (Gate) after 02:00 min/sec, \r\nReset timer with Relay12");
    expectSameButDescription(editor.apply(), row);
    editor.setSeconds(5000);
    editor.setType(OnOff::On);
    const ConditionRow applied = editor.apply();
    EXPECT_EQ(applied[30], "3600");
    EXPECT_EQ(applied[2], "1");
    EXPECT_EQ(applied[40], "Turn ON Relay11 (Gate) after 00:00 min/sec, , Reset timer with Relay12");
}

TEST(SinglePulseEditor, RoundTripAndTimerText)
{
    const ConditionRow row = demoRow(12);
    SinglePulseEditor editor;
    editor.load(row, relayNamed("Doorbell"));
    EXPECT_EQ(editor.title(), "Single pulse properties: Relay12 (Doorbell)");
    expectSameButDescription(editor.apply(), row);
    editor.setMilliseconds(100);
    EXPECT_EQ(editor.milliseconds(), 200);
    EXPECT_EQ(editor.apply()[40], "Single pulse relay - ON time is 200msec.");
    EXPECT_EQ(editor.timerText(), "200msec.");
}

} // namespace
