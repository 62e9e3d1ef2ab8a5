// ProveriUslove on running simulated boards: what each condition writes, the
// timer texts it leaves, its errors and the web answers it settles.

#include "condition_test_support.h"

#include "engine/status_json.h"

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::testing;

namespace {

// Each test gets a fresh ConditionRig. Tests that need several independent setups build their own
// rig inside a loop instead of reusing this one.
class Evaluation : public ::testing::Test {
protected:
    ConditionRig rig;

    // A normal thermostat on relay 3 with sensor "A" and limits 24 / 20.
    void normalThermostat(const QString& action, const QString& upper = "24.0", const QString& lower = "20.0")
    {
        // Cell 29 "0" chooses the normal kind; the caption test shows "1" giving DIFF and "2"
        // giving AVG. Cell 13 "IDA" is matched by the reading stored under key "A". Cells 14 and
        // 15 take the limits as text, so tests can pass unreadable or overlapping values.
        rig.row(3, "1", action, {{29, "0"}, {13, "IDA"}, {14, upper}, {15, lower}});
    }
    // Overwrites sensor A's entry in the fake readings; the next tick picks it up.
    void reading(const SensorValue& r) { rig.sensors.rows[QStringLiteral("A")] = r; }
    bool lastLogMentions(const QString& text) const
    {
        // Looks only at the newest log line and gives false when nothing was logged.
        return !rig.logFile.isEmpty() && rig.logFile.last().contains(text);
    }
};

// ---------------------------------------------------------------- switch

TEST_F(Evaluation, SwitchFollowsWatchedRelaysOnEitherBoardWithinOneTick)
{
    // Row 1 watches Relay2 alone, while row 4 needs Relay9 AND Relay2. With relay 9 held on, both
    // rows must track relay 2 after each single tick.
    rig.row(1, "0", "1", {{5, "Relay2"}});
    rig.row(4, "0", "1", {{5, "Relay9"}, {6, "AND"}, {7, "Relay2"}});
    rig.start();
    for (const bool on : {true, false, true}) {
        rig.setOutput(2, on);
        rig.setOutput(9, true);
        rig.tick();
        EXPECT_EQ(rig.output(1), on);
        EXPECT_EQ(rig.output(4), on);
    }
    // Dropping relay 9 makes row 4's AND false while relay 2 is still on. The empty log shows that
    // no error path was taken.
    rig.setOutput(9, false);
    rig.tick();
    EXPECT_FALSE(rig.output(4));
    EXPECT_TRUE(rig.logFile.isEmpty());
}

TEST_F(Evaluation, SwitchWriteDecisions)
{
    // Each case sets the controlled relay to before and Relay2 to watchedOn, then expects after. A
    // cell 0 other than "0" makes the expression false, so action "0" (on when false) switches a
    // disabled row on and action "1" switches it off. Actions other than "0"/"1" also make the
    // expression false, yet the relay keeps what it had.
    struct Case {
        const char* name;
        const char* cell0;
        const char* action;
        bool watchedOn;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {"on when true", "0", "1", true, false, true},
        {"off when false", "0", "1", false, true, false},
        {"action 0: off when true", "0", "0", true, true, false},
        {"action 0: on when false", "0", "0", false, false, true},
        {"disabled row, action 0: on", "1", "0", true, false, true},
        {"disabled row, action 1: off", "1", "1", true, true, false},
        {"unknown action keeps on", "0", "2", false, true, true},
        {"unknown action keeps off", "0", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConditionRig r;
        r.row(1, "0", c.action, {{0, c.cell0}, {5, "Relay2"}});
        r.start();
        // Set after start, right before the tick that evaluates the row.
        r.setOutput(1, c.before);
        r.setOutput(2, c.watchedOn);
        r.tick();
        EXPECT_EQ(r.output(1), c.after);
    }
}

TEST_F(Evaluation, MissingWatchedRelayShowsSwitchErrorAndLogsABadExpression)
{
    rig.row(1, "0", "1", {{5, "Relay77"}});
    rig.row(2, "0", "1", {{5, "Relay77"}, {6, "AND"}, {7, "Relay3"}});
    rig.start();
    // Both relays start on, so row 1 turning off and row 2 staying on tell the two failure paths
    // apart.
    rig.setOutput(1, true);
    rig.setOutput(2, true);
    rig.tick();
    // Relay 1: the term is left out, "1 AND (0)" holds false.
    EXPECT_EQ(rig.text(1), QStringLiteral("Switch-Error"));
    EXPECT_FALSE(rig.output(1));
    // Relay 2: "1 AND (0 0)" does not compile; the relay keeps its output.
    EXPECT_EQ(rig.text(2), QStringLiteral("Switch-Error"));
    EXPECT_TRUE(rig.output(2));
    // The logged text belongs to the expression that failed to compile: row 2's two adjacent
    // values.
    EXPECT_TRUE(lastLogMentions(QStringLiteral(": Software (relay conditions) error(0 two space limited variables/constants)")));
}

// ---------------------------------------------------------------- thermostats

TEST_F(Evaluation, NormalThermostatKeepsItsStateInsideTheBand)
{
    // The band is 20 to 24, and both limits count as reached. Between them each action holds its
    // previous output: 22.0 after 19.5 keeps cooling on, and 21.0 after 24.0 keeps heating on.
    struct Step {
        double reading;
        bool coolingOutput; // action "0": OFF at the upper limit, ON at the lower
        bool heatingOutput; // action "1": ON at the upper limit, OFF at the lower
    };
    const Step steps[] = {{22.0, false, false}, {19.5, true, false}, {22.0, true, false}, {24.0, false, true},
                          {21.0, false, true},  {20.0, true, false}, {23.9, true, false}, {30.0, false, true}};
    // The same reading sequence runs through a fresh rig per action, so state from one action does
    // not carry into the other.
    for (const char* action : {"0", "1"}) {
        SCOPED_TRACE(action);
        ConditionRig r;
        r.row(3, "1", action, {{29, "0"}, {13, "IDA"}, {14, "24.0"}, {15, "20.0"}});
        r.start();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.reading);
            r.sensors.rows[QStringLiteral("A")] = celsius(s.reading);
            r.tick();
            EXPECT_EQ(r.output(3), QLatin1String(action) == QLatin1String("0") ? s.coolingOutput : s.heatingOutput);
        }
        // With the rig's default settings the caption stays the generic one, whatever the output
        // did.
        EXPECT_EQ(r.text(3), QStringLiteral("Thermostat"));
    }
}

TEST_F(Evaluation, ThermostatCaptionsFollowTheSetting)
{
    // With this setting the caption follows cell 29. Rows 4 and 5 are the differential and average
    // kinds, fed by sensors A and B.
    rig.logic->settings().showThermostatType = true;
    normalThermostat("0");
    rig.row(4, "1", "0", {{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "1"}, {124, "20"}});
    rig.row(5, "1", "0", {{29, "2"}, {141, "25"}, {142, "24"}, {143, "A;B"}});
    reading(celsius(21.0));
    rig.sensors.rows[QStringLiteral("B")] = celsius(22.0);
    rig.start();
    rig.tick();
    EXPECT_EQ(rig.text(3), QStringLiteral("NORM therm."));
    EXPECT_EQ(rig.text(4), QStringLiteral("DIFF therm."));
    EXPECT_EQ(rig.text(5), QStringLiteral("AVG therm."));
    // Captions are rewritten on every tick, so clearing the setting restores the generic text at
    // once.
    rig.logic->settings().showThermostatType = false;
    rig.tick();
    EXPECT_EQ(rig.text(4), QStringLiteral("Thermostat"));
}

TEST_F(Evaluation, OverlappingLimitsSwitchOffAndShowNokStatus)
{
    // An upper limit of 20 below a lower limit of 24 leaves an empty band, and the relay is forced
    // off on each tick.
    normalThermostat("1", "20.0", "24.0");
    reading(celsius(22.0));
    rig.start();
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_FALSE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Thermostat"));
    // The output rule does not depend on this setting; only the caption changes.
    rig.logic->settings().showUndefinedStatus = true;
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_FALSE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("NOK status"));
}

TEST_F(Evaluation, MissingSensorSwitchesOffAndKeepsSensorNA)
{
    for (const char* action : {"0", "1"}) {
        SCOPED_TRACE(action);
        ConditionRig r;
        r.logic->settings().showUndefinedStatus = true;
        r.row(3, "1", action, {{29, "0"}, {13, "IDA"}, {14, "24"}, {15, "20"}});
        r.start();
        for (const bool listed : {true, false}) {
            // In the second pass sensor A is absent from the map altogether rather than present
            // with a missing value. Both give the same result.
            r.sensors.rows.clear();
            if (listed)
                r.sensors.rows[QStringLiteral("A")] = missingReading(); // "-100er"
            r.setOutput(3, true);
            r.tick();
            EXPECT_FALSE(r.output(3));
            EXPECT_EQ(r.text(3), QStringLiteral("Sensor N/A"));
        }
        // A missing sensor shows only in the relay's caption; nothing is written to the log.
        EXPECT_TRUE(r.logFile.isEmpty());
    }
}

TEST_F(Evaluation, NoThermostatWorkBeforeTheFirstReadingRound)
{
    normalThermostat("0");
    reading(celsius(30.0));
    // Until the first reading round completes, thermostats are neither switched nor captioned,
    // even with 30 above the upper limit.
    rig.sensors.completed = false;
    rig.start();
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    EXPECT_TRUE(rig.text(3).isEmpty());
    rig.sensors.completed = true;
    // Once readings are complete, 30 is above 24 and action "0" turns the relay off.
    rig.tick();
    EXPECT_FALSE(rig.output(3));

    // Without any 1-Wire side thermostats stay as they are.
    rig.logic->setSensorReadings(nullptr);
    // Set on again, so an unchanged output shows that the row was skipped without a reading
    // source.
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
}

TEST_F(Evaluation, FahrenheitReadingsAreJudgedByTheirFlags)
{
    // The limits are in the readings' unit: 80 upper, 70 lower.
    normalThermostat("1", "80", "70");
    rig.start();
    reading(fahrenheit(85.0)); // a warm room, not a power-on value
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    reading(failedReading(-148.0, QStringLiteral("°F"))); // forces the Low side: OFF for action 1
    rig.tick();
    EXPECT_FALSE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Thermostat"));
    // Back to a warm reading first, so the following off can only come from the power-on flag.
    reading(fahrenheit(85.0));
    rig.tick();
    reading(powerOnReading(185.0, QStringLiteral("°F")));
    rig.tick();
    EXPECT_FALSE(rig.output(3));
}

TEST_F(Evaluation, EmptyLowJoinerIsStoredOnFirstEvaluation)
{
    // Sensors A and B share limits 24/20, and cell 16 joins their high sides with OR. Cell 24, the
    // low-side joiner, is left empty.
    rig.row(3, "1", "0", {{29, "0"}, {13, "IDA"}, {14, "24"}, {15, "20"}, {16, "OR"}, {17, "IDB"}, {18, "24"},
                          {19, "20"}});
    reading(celsius(22));
    rig.sensors.rows[QStringLiteral("B")] = celsius(19);
    rig.start();
    EXPECT_TRUE(rig.table().cell(3, 24).isEmpty());
    rig.tick();
    // The evaluation fills the empty low joiner with OR in the table itself.
    EXPECT_EQ(rig.table().cell(3, 24), QStringLiteral("OR"));
    EXPECT_TRUE(rig.output(3)); // sensor B below its lower limit
}

TEST_F(Evaluation, UnreadableLimitIsLoggedAndTheRelayKeepsItsOutput)
{
    // The upper limit is unreadable, so the row is not judged, and the relay set on stays on even
    // at 30.
    normalThermostat("0", "warm");
    reading(celsius(30));
    rig.start();
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    EXPECT_TRUE(lastLogMentions(QStringLiteral("error(Row 3, cell 14: 'warm' is not a valid floating point value)")));
    // The same message, without the log prefix, goes to the relay's status panel.
    EXPECT_EQ(rig.engine.statusPanel(3), QStringLiteral("Row 3, cell 14: 'warm' is not a valid floating point value"));
}

TEST_F(Evaluation, AverageThermostatWithNegativeLowerLimit)
{
    // Average row: upper 0.5 and lower -3 over sensors A and B; action "1" switches on at the
    // upper side and off at the lower.
    rig.row(3, "1", "1", {{29, "2"}, {141, "0.5"}, {142, "-3"}, {143, "A;B"}});
    rig.sensors.rows = {{"A", celsius(0.0)}, {"B", celsius(0.2)}};
    rig.start();
    rig.setOutput(3, true);
    rig.tick();
    EXPECT_TRUE(rig.output(3)); // 0.1 lies inside the band
    // A mean of -3.25 is at or below -3, so the lower side holds and action "1" switches off. This
    // needs "-3" read as minus three, not 0.3.
    rig.sensors.rows = {{"A", celsius(-3.5)}, {"B", celsius(-3.0)}};
    rig.tick();
    EXPECT_FALSE(rig.output(3));
}

TEST_F(Evaluation, DifferentialWithMissingReferenceSensor)
{
    // Cell 122 "0" compares sensor A with the sensor named in cell 123 instead of a fixed
    // temperature in cell 124.
    rig.row(3, "1", "1", {{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "0"}, {123, "IDB"}});
    reading(celsius(30));
    rig.start();
    rig.setOutput(3, true);
    rig.tick();
    // Reference B is absent, so the relay is forced off and captioned as a thermostat without its
    // sensor.
    EXPECT_FALSE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Sensor N/A"));
    rig.sensors.rows[QStringLiteral("B")] = celsius(20);
    // With B at 20 the difference is 10, above the default threshold, so action "1" switches on.
    rig.tick();
    EXPECT_TRUE(rig.output(3));
    EXPECT_EQ(rig.text(3), QStringLiteral("Thermostat"));
}

// ---------------------------------------------------------------- web requests

TEST_F(Evaluation, WebRequestForAConditionRelayIsAnsweredAndChangesNothing)
{
    rig.row(1, "0", "1", {{5, "Relay2"}});
    normalThermostat("0");
    // Readings never complete, so the thermostat row does not switch by itself during these ticks.
    rig.sensors.completed = false;
    rig.start();
    rig.tick();
    for (const int relay : {1, 3}) {
        const QString name = QStringLiteral("Relay%1").arg(relay);
        // Relays 1 and 3 are driven by a switch row and a thermostat row, and a web request must
        // not toggle them.
        rig.engine.web().SetRelay(name);
        rig.tick();
        EXPECT_FALSE(rig.output(relay));
        EXPECT_EQ(rig.engine.web().relayResponse(),
                  buildRelayAnswer(name, false, QStringLiteral("Status depend of conditions")));
        // The pending selection is cleared once the answer is built.
        EXPECT_TRUE(rig.engine.web().selectRelay().isEmpty());
    }
    // After the loop, the stored answer is the one for the last request, Relay3.
    EXPECT_EQ(rig.engine.web().relayResponse(),
              QStringLiteral(R"({"relayid":"Relay3","statusnum":"0","statusstring":"Status depend of conditions"})"));
}

TEST_F(Evaluation, WebRequestArmsASinglePulse)
{
    // Row kind "2" with cell 53 "3" and a 500 ms length in cell 31; the answer quotes that length.
    rig.row(5, "2", "", {{53, "3"}, {31, "500"}});
    rig.start();
    rig.tick();
    rig.engine.web().SetRelay(QStringLiteral("Relay5"));
    rig.tick();
    EXPECT_TRUE(rig.output(5));
    EXPECT_EQ(rig.engine.web().relayResponse(),
              QStringLiteral(R"({"relayid":"Relay5","statusnum":"0","statusstring":"500msec. single pulse"})"));
    // The armed flag is already back at 0 after the tick that started the pulse.
    EXPECT_EQ(rig.engine.timer(5).SinglePulseArmed, 0);
    // The output stays on through four further ticks, and the next tick ends the pulse.
    rig.ticks(4);
    EXPECT_TRUE(rig.output(5));
    rig.tick(); // 500 ms after the request
    EXPECT_FALSE(rig.output(5));
    rig.setOutput(5, true); // after its window the pulse relay is held off
    rig.tick();
    EXPECT_FALSE(rig.output(5));
}

TEST_F(Evaluation, ARowActsOnTheRelayItsCellOneNames)
{
    rig.row(6, "0", "1", {{5, "Relay2"}});
    // Cell 1 redirects the row from relay 6 to relay 7, so only relay 7 follows Relay2.
    rig.table().setCell(6, 1, QStringLiteral("7"));
    rig.start();
    rig.setOutput(2, true);
    rig.tick();
    EXPECT_FALSE(rig.output(6));
    EXPECT_TRUE(rig.output(7));
}

} // namespace
