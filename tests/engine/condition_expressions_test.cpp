// Condition rows -> the exact expression texts handed to the evaluator,
// blanks included, and the default cells the builders write back.

#include "condition_test_support.h"

#include "engine/condition_numbers.h"
#include "engine/condition_switch.h"
#include "engine/condition_thermostats.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ha;
using namespace ha::testing;

namespace {

using Cells = std::map<int, QString>;

// Builds an enabled row: cell 0 "0" enables it, cell 1 "1" names the target relay and cell 2 "1"
// is the action. Any cell in the map, including these three, overrides the defaults.
ConditionRow rowOf(const Cells& cells)
{
    ConditionRow row;
    row[0] = QStringLiteral("0");
    row[1] = QStringLiteral("1");
    row[2] = QStringLiteral("1");
    for (const auto& [cell, value] : cells)
        row[static_cast<std::size_t>(cell)] = value;
    return row;
}

// ---------------------------------------------------------------- numbers

TEST(ConditionNumbers, ReplaceSeparatorLetsTheLastNonDigitDecide)
{
    // A comma becomes the decimal point. "-3" shows the rule's edge: the minus is the last
    // non-digit, so it is replaced too, giving ".3".
    EXPECT_EQ(ReplaceSeparator(QStringLiteral("24,5")), QStringLiteral("24.5"));
    EXPECT_EQ(ReplaceSeparator(QStringLiteral("-3,5")), QStringLiteral("-3.5"));
    EXPECT_EQ(ReplaceSeparator(QStringLiteral("-3")), QStringLiteral(".3"));
    // Text with no non-digit is returned unchanged.
    EXPECT_EQ(ReplaceSeparator(QStringLiteral("245")), QStringLiteral("245"));
}

TEST(ConditionNumbers, TemperatureCellsParseAsWrittenFirst)
{
    struct Case {
        const char* text;
        double value;
    };
    // "-3" parses as written to -3, where separator replacement would have given 0.3. "-3,5" and
    // "24,5" are read with the comma as decimal point, and surrounding blanks are accepted.
    for (const Case& c : {Case{"24.5", 24.5}, Case{"-3", -3.0}, Case{"-3,5", -3.5}, Case{"24,5", 24.5},
                          Case{" 20.0 ", 20.0}, Case{"0", 0.0}, Case{"-0.5", -0.5}}) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(parseTemperatureCell(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(ConditionNumbers, UnreadableTemperatureCellsThrowWithTheText)
{
    // Empty text, letters, infinity and NaN spellings, and a trailing unit all raise
    // runtime_error, and the message quotes the cell text.
    for (const char* text : {"", "abc", "inf", "nan", "24.5°C"}) {
        SCOPED_TRACE(text);
        try {
            parseTemperatureCell(QString::fromUtf8(text));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
    // parseDecimal reports failure through an empty optional instead of throwing, and it rejects a
    // comma.
    EXPECT_FALSE(parseDecimal(QStringLiteral("1,5")).has_value()); // no thousands separators
}

// ---------------------------------------------------------------- switch

struct SwitchCase {
    const char* name;
    Cells cells;
    std::map<QString, bool> outputs; // relays that exist, with their outputs
    // The exact text the builder must produce, doubled blanks included. switchError says whether a
    // named relay was not found.
    std::string expected;
    bool switchError = false;
};

TEST(SwitchExpressionTable, TextsAsTheRowBuildsThem)
{
    // Relay2 and Relay4 are on, Relay3 and Relay5 are off, and any other name is unknown to the
    // lookup.
    const std::map<QString, bool> four{{"Relay2", true}, {"Relay3", false}, {"Relay4", true}, {"Relay5", false}};
    // The leading 1 or 0 is the enable flag: 0 when cell 0 is not "0" or the action is neither "0"
    // nor "1". Inside the brackets, relay cells 5, 7, 9 and 11 give outputs, cells 6, 8 and 10
    // give the operators between them, and cell 4 "NOT" negates the first relay. Each operator
    // between terms is followed by two blanks. An operator cell counts only as an exact known
    // word, so lower case or other text leaves two adjacent values.
    const SwitchCase cases[] = {
        {"one relay", {{5, "Relay2"}}, four, "1 AND (1)"},
        {"one negated relay, off", {{4, "NOT"}, {5, "Relay3"}}, four, "1 AND (NOT 0)"},
        {"NOT off AND on", {{4, "NOT"}, {5, "Relay3"}, {6, "AND"}, {7, "Relay2"}}, four,
         "1 AND (NOT 0 AND  1)"},
        {"four relays, every operator",
         {{5, "Relay2"}, {6, "OR"}, {7, "Relay3"}, {8, "AND NOT"}, {9, "Relay4"}, {10, "OR NOT"}, {11, "Relay5"}},
         four, "1 AND (1 OR  0 AND NOT  1 OR NOT  0)"},
        {"cell 0 not 0 disables", {{0, "1"}, {5, "Relay2"}}, four, "0 AND (1)"},
        {"unknown action disables", {{2, "2"}, {5, "Relay2"}}, four, "0 AND (1)"},
        {"action 0 enables", {{2, "0"}, {5, "Relay2"}}, four, "1 AND (1)"},
        {"operator in lower case is no operator", {{5, "Relay2"}, {6, "and"}, {7, "Relay3"}}, four,
         "1 AND (1 0)"},
        {"file text never reaches the expression", {{5, "Relay2"}, {6, "OR 1) OR (1"}, {7, "Relay3"}}, four,
         "1 AND (1 0)"},
        {"missing watched relay is left out", {{5, "Relay99"}, {6, "AND"}, {7, "Relay2"}}, four, "1 AND (0 1)",
         true},
        {"no watched relay", {}, four, "1 AND (0)"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup returns nullopt for names outside c.outputs, which is how a missing relay
        // reaches the builder.
        const SwitchExpression sw = buildSwitchExpression(rowOf(c.cells), [&](const QString& name) {
            const auto it = c.outputs.find(name);
            return it == c.outputs.end() ? std::nullopt : std::optional<bool>(it->second);
        });
        EXPECT_EQ(sw.text, c.expected);
        EXPECT_EQ(sw.switchError, c.switchError);
    }
}

// ---------------------------------------------------------------- thermostats

class ThermostatBuild : public ::testing::Test {
protected:
    // Each test writes row 1 of this table. Builders read it and may write default cells back into
    // it.
    ConditionTable table;
    FakeSensors sensors;

    void row(const Cells& cells)
    {
        table.setRow(1, rowOf(cells));
    }
    void expectTexts(const ThermostatExpressions& x, const std::string& high, const std::string& low)
    {
        EXPECT_EQ(x.high, high);
        EXPECT_EQ(x.low, low);
        // Every expectTexts call also asserts that no sensor was reported missing.
        EXPECT_FALSE(x.sensorMissing);
    }
};

TEST_F(ThermostatBuild, NormalTwoSensorsJoined)
{
    // Cells 13-15 and 17-19 hold the sensor and its upper and lower limits for sensors 1 and 2.
    // Cell 16 joins the high sides and cell 24 the low sides. A at 21.5 lies inside 24/20 (high 0,
    // low 0); B at 25 is above 24.5 (high 1, low 0).
    sensors.rows = {{"A", celsius(21.5)}, {"B", celsius(25.0)}};
    row({{13, "IDA"}, {14, "24.0"}, {15, "20.0"}, {16, "AND"}, {24, "OR"},
         {17, "IDB"}, {18, "24.5"}, {19, "22.0"}});
    expectTexts(buildNormalThermostat(table, 1, sensors), "1 AND (0 AND 1)", "1 AND (0 OR  0)");
    // Cell 25, the low joiner toward a third sensor, was empty and is filled with OR, even though
    // no third sensor exists.
    EXPECT_EQ(table.cell(1, 25), QStringLiteral("OR")); // written back for sensor 2
}

TEST_F(ThermostatBuild, NormalOneSensorThroughTheBand)
{
    row({{2, "0"}, {13, "IDA"}, {14, "24.0"}, {15, "20.0"}});
    struct Case {
        double reading;
        const char* high;
        const char* low;
    };
    // Both limits are inclusive: 20.0 gives low 1 and 24.0 gives high 1, while 21.5 gives neither.
    for (const Case& c : {Case{21.5, "1 AND (0)", "1 AND (0)"}, Case{19.5, "1 AND (0)", "1 AND (1)"},
                          Case{20.0, "1 AND (0)", "1 AND (1)"}, Case{24.0, "1 AND (1)", "1 AND (0)"}}) {
        SCOPED_TRACE(c.reading);
        sensors.rows = {{"A", celsius(c.reading)}};
        expectTexts(buildNormalThermostat(table, 1, sensors), c.high, c.low);
    }
}

TEST_F(ThermostatBuild, NormalThreeSensorsOrJoined)
{
    // A at 25 is high for 24/20, B at 19 is low, and C at 22 is neither for 30/10. The high sides
    // join through cells 16 (OR) and 20 (AND); the low sides join through cell 24, filled with OR,
    // and cell 25 (AND).
    sensors.rows = {{"A", celsius(25.0)}, {"B", celsius(19.0)}, {"C", celsius(22.0)}};
    row({{13, "IDA"}, {14, "24"}, {15, "20"}, {16, "OR"}, {17, "IDB"}, {18, "24"}, {19, "20"}, {20, "AND"},
         {25, "AND"}, {21, "IDC"}, {22, "30"}, {23, "10"}});
    expectTexts(buildNormalThermostat(table, 1, sensors), "1 AND (1 OR 0 AND 0)",
                "1 AND (0 OR  1 AND  0)");
    EXPECT_EQ(table.cell(1, 24), QStringLiteral("OR"));
    EXPECT_EQ(table.cell(1, 25), QStringLiteral("AND"));
}

TEST_F(ThermostatBuild, LowJoinerFromTheFileIsAndOrOr)
{
    sensors.rows = {{"A", celsius(21.5)}, {"B", celsius(25.0)}};
    const Cells base{{13, "IDA"}, {14, "24"}, {15, "20"}, {16, "OR"}, {17, "IDB"}, {18, "24"}, {19, "20"}};
    struct Case {
        const char* cell24;
        const char* low;
        const char* stored;
    };
    // Only an exact "AND" changes the low joiner. Empty, injected text, "NOT" and lower case all
    // join with OR.
    for (const Case& c : {Case{"", "1 AND (0 OR  0)", "OR"}, Case{"AND", "1 AND (0 AND  0)", "AND"},
                          Case{"1) OR (1", "1 AND (0 OR  0)", "1) OR (1"}, Case{"NOT", "1 AND (0 OR  0)", "NOT"},
                          Case{"and", "1 AND (0 OR  0)", "and"}}) {
        SCOPED_TRACE(c.cell24);
        Cells cells = base;
        cells[24] = QString::fromUtf8(c.cell24);
        row(cells);
        EXPECT_EQ(buildNormalThermostat(table, 1, sensors).low, c.low);
        EXPECT_EQ(table.cell(1, 24), QString::fromUtf8(c.stored)); // nothing but an empty cell is rewritten
    }
}

TEST_F(ThermostatBuild, NormalFailedReadingsAreSubstitutedByFlags)
{
    // Sensor B always reads 25, above its 24.5 upper limit.
    const Cells cells{{13, "IDA"}, {14, "24.0"}, {15, "20.0"}, {16, "AND"}, {24, "OR"},
                      {17, "IDB"}, {18, "24.5"}, {19, "22.0"}};
    struct Case {
        const char* name;
        SensorValue first;
        const char* high;
        const char* low;
    };
    // A flagged failed or power-on reading on sensor A is forced to high 0 and low 1, whatever its
    // value, and the high text then has a doubled blank after the joiner. The same values as plain
    // Fahrenheit readings are judged normally: 85 is above 24 and -100 is below 20, which keeps
    // single spacing in the high text.
    const Case cases[] = {
        {"failed Celsius", failedReading(-100, "°C"), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"power-on Celsius", powerOnReading(85, "°C"), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"failed Fahrenheit", failedReading(-148, "°F"), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"power-on Fahrenheit", powerOnReading(185, "°F"), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"a real 85.0 °F is a reading", fahrenheit(85.0), "1 AND (1 AND 1)", "1 AND (0 OR  0)"},
        {"a real -100.0 °F is a reading", fahrenheit(-100.0), "1 AND (0 AND 1)", "1 AND (1 OR  0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row(cells);
        sensors.rows = {{"A", c.first}, {"B", celsius(25.0)}};
        expectTexts(buildNormalThermostat(table, 1, sensors), c.high, c.low);
    }
}

TEST_F(ThermostatBuild, NormalFailedSensorWithoutJoinerAndThirdSensor)
{
    sensors.rows = {{"A", failedReading(-100, "°C")}};
    row({{13, "IDA"}, {14, "24"}, {15, "20"}});
    // With a single sensor, the forced pair stands alone.
    expectTexts(buildNormalThermostat(table, 1, sensors), "1 AND (0)", "1 AND (1)");

    sensors.rows = {{"A", celsius(25)}, {"B", celsius(25)}, {"C", powerOnReading(85, "°C")}};
    row({{13, "IDA"}, {14, "24"}, {15, "20"}, {16, "AND"}, {17, "IDB"}, {18, "24"}, {19, "20"}, {20, "AND"},
         {21, "IDC"}, {22, "24"}, {23, "20"}});
    // A and B both read 25, above 24, yet a power-on reading on sensor C reduces the texts to the
    // single forced pair, and no terms for A or B appear.
    expectTexts(buildNormalThermostat(table, 1, sensors), "1 AND (0)", "1 AND (1)");
}

TEST_F(ThermostatBuild, MissingSensorGivesBothTrue)
{
    row({{13, "IDA"}, {14, "24"}, {15, "20"}, {16, "AND"}, {17, "IDB"}, {18, "24"}, {19, "20"}});
    // B absent, B with a missing reading, and A with a missing reading all give "1 AND 1" on both
    // sides with sensorMissing set.
    for (const auto& rows : {std::map<QString, SensorValue>{{"A", celsius(21)}},
                             std::map<QString, SensorValue>{{"A", celsius(21)}, {"B", missingReading()}},
                             std::map<QString, SensorValue>{{"A", missingReading()}, {"B", celsius(21)}}}) {
        sensors.rows = rows;
        const auto x = buildNormalThermostat(table, 1, sensors);
        EXPECT_EQ(x.high, "1 AND 1");
        EXPECT_EQ(x.low, "1 AND 1");
        EXPECT_TRUE(x.sensorMissing);
    }
}

TEST_F(ThermostatBuild, NormalCommaLimitsAndUnreadableCells)
{
    sensors.rows = {{"A", celsius(24.5)}};
    // The comma limits are read as 24.5 and -3.5, and a reading of 24.5 reaches the upper limit.
    row({{13, "IDA"}, {14, "24,5"}, {15, "-3,5"}});
    expectTexts(buildNormalThermostat(table, 1, sensors), "1 AND (1)", "1 AND (0)");

    row({{13, "IDA"}, {14, "warm"}, {15, "20"}});
    EXPECT_THROW(buildNormalThermostat(table, 1, sensors), std::runtime_error);

    // A device flagged as not a thermometer makes the builder throw, with a message that names the
    // sensor and quotes its empty text.
    SensorValue device{QString(), std::nullopt};
    device.notThermometer = true;
    sensors.rows = {{"A", device}};
    row({{13, "IDA"}, {14, "24"}, {15, "20"}});
    try {
        buildNormalThermostat(table, 1, sensors);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Sensor A: '' is not a valid floating point value");
    }
}

TEST_F(ThermostatBuild, DifferentialAgainstSensorWithThresholdAndHysteresis)
{
    // Differential row: A is compared with sensor B (cell 122 "0", cell 123) by ">", with cell 125
    // "1" and cell 140 "2". Against B at 20, a difference of 2.5 gives high, 0.5 gives low and 1.5
    // gives neither.
    row({{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "0"}, {123, "IDB"}, {125, "1"}, {140, "2"}});
    struct Case {
        double ta;
        const char* high;
        const char* low;
    };
    for (const Case& c : {Case{22.5, "1 AND (1)", "1 AND (0)"}, Case{20.5, "1 AND (0)", "1 AND (1)"},
                          Case{21.5, "1 AND (0)", "1 AND (0)"}}) {
        SCOPED_TRACE(c.ta);
        sensors.rows = {{"A", celsius(c.ta)}, {"B", celsius(20.0)}};
        expectTexts(buildDifferentialThermostat(table, 1, sensors), c.high, c.low);
    }
}

TEST_F(ThermostatBuild, DifferentialBelowAFixedTemperatureWritesDefaultsBack)
{
    // Cell 122 "1" compares A by "<" with the fixed 20.0 in cell 124, and cell 125 is left empty.
    // 19.0 gives high, 21.5 gives low and 20.5 gives neither.
    row({{29, "1"}, {120, "IDA"}, {121, "<"}, {122, "1"}, {124, "20.0"}});
    struct Case {
        double ta;
        const char* high;
        const char* low;
    };
    for (const Case& c : {Case{19.0, "1 AND (1)", "1 AND (0)"}, Case{21.5, "1 AND (0)", "1 AND (1)"},
                          Case{20.5, "1 AND (0)", "1 AND (0)"}}) {
        SCOPED_TRACE(c.ta);
        sensors.rows = {{"A", celsius(c.ta)}};
        expectTexts(buildDifferentialThermostat(table, 1, sensors), c.high, c.low);
    }
    // The builder wrote the default threshold 1 into cell 125 and OR into cell 118.
    EXPECT_EQ(table.cell(1, 125), QStringLiteral("1"));
    EXPECT_EQ(table.cell(1, 118), QStringLiteral("OR"));
}

TEST_F(ThermostatBuild, DifferentialFixedReferenceOf85Works)
{
    // A fixed reference of 85.0 is used as a temperature, not as a power-on value, and cell 125
    // "1,5" is read as 1.5. A reading of 90 gives high and 83 gives low.
    row({{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "1"}, {124, "85.0"}, {125, "1,5"}});
    sensors.rows = {{"A", celsius(90.0)}};
    expectTexts(buildDifferentialThermostat(table, 1, sensors), "1 AND (1)", "1 AND (0)");
    sensors.rows = {{"A", celsius(83.0)}};
    expectTexts(buildDifferentialThermostat(table, 1, sensors), "1 AND (0)", "1 AND (1)");
}

TEST_F(ThermostatBuild, DifferentialThreeConditionsJoined)
{
    sensors.rows = {{"A", celsius(25)}, {"B", celsius(20)}, {"C", celsius(10)}};
    // Three conditions, each in its own block of cells: 120-125, 127-132 and 134-139. Cells 126
    // and 133 join the high sides (AND, OR), and cells 118 and 119 join the low sides.
    row({{29, "1"},
         {120, "IDA"}, {121, ">"}, {122, "1"}, {124, "22"}, {125, "1"}, {126, "AND"},
         {127, "IDB"}, {128, "<"}, {129, "0"}, {130, "IDC"}, {132, "2"}, {133, "OR"}, {119, "AND"},
         {134, "IDC"}, {135, ">"}, {136, "1"}, {138, "5.5"}});
    // 25 > 22; 10 > 20 is false, 20 - 10 = 10 > 2; 10 > 5.5, 5.5 - 10 > 1 is false.
    expectTexts(buildDifferentialThermostat(table, 1, sensors), "1 AND (1 AND 0 OR 1)",
                "1 AND (0 OR  1 AND  0)");
    // Cell 118 was empty and became OR, cell 119 keeps its AND, and the empty cell 139 received
    // the default 1.
    EXPECT_EQ(table.cell(1, 118), QStringLiteral("OR"));
    EXPECT_EQ(table.cell(1, 119), QStringLiteral("AND"));
    EXPECT_EQ(table.cell(1, 139), QStringLiteral("1"));
}

TEST_F(ThermostatBuild, DifferentialFailedReadingsSubstitute)
{
    // Condition 1 compares A with B. Condition 2, joined by cell 126, compares C (25) with the
    // fixed 20 and leaves cell 132 empty.
    const Cells cells{{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "0"}, {123, "IDB"}, {125, "1"}, {126, "OR"},
                      {127, "IDC"}, {128, ">"}, {129, "1"}, {131, "20"}};
    struct Case {
        const char* name;
        SensorValue a;
        SensorValue b;
        const char* high;
        const char* low;
    };
    // A flagged failure on A or B forces the substituted pair. A plain 185 °F on B is a real
    // value, so 190 against 185 is high, and C's 25 against 20 is high too.
    const Case cases[] = {
        {"A failed", failedReading(-148, "°F"), fahrenheit(70), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"B power-on", fahrenheit(70), powerOnReading(185, "°F"), "1 AND (0 AND  1)", "1 AND (1 OR  0)"},
        {"B a real 185 °F", fahrenheit(190), fahrenheit(185), "1 AND (1 OR 1)", "1 AND (0 OR  0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row(cells);
        sensors.rows = {{"A", c.a}, {"B", c.b}, {"C", celsius(25)}};
        expectTexts(buildDifferentialThermostat(table, 1, sensors), c.high, c.low);
    }
}

TEST_F(ThermostatBuild, DifferentialMissingSensorBIsSensorNA)
{
    row({{29, "1"}, {120, "IDA"}, {121, ">"}, {122, "0"}, {123, "IDB"}});
    // B absent, B missing, or A absent with only B listed all report the sensor as missing.
    for (const auto& rows : {std::map<QString, SensorValue>{{"A", celsius(21)}},
                             std::map<QString, SensorValue>{{"A", celsius(21)}, {"B", missingReading()}},
                             std::map<QString, SensorValue>{{"B", celsius(21)}}}) {
        sensors.rows = rows;
        const auto x = buildDifferentialThermostat(table, 1, sensors);
        EXPECT_TRUE(x.sensorMissing);
        EXPECT_EQ(x.high, "1 AND 1");
        EXPECT_EQ(x.low, "1 AND 1");
    }
}

TEST_F(ThermostatBuild, DifferentialBadCellsThrowNamingTheCell)
{
    sensors.rows = {{"A", celsius(21)}};
    // Each case breaks one cell. The message starts with the row and cell and quotes the text:
    // cell 121 must be > or <, cell 122 must be 0 or 1, and cells 124 and 125 must be numbers.
    const std::pair<Cells, const char*> cases[] = {
        {{{120, "IDA"}, {121, "="}, {122, "1"}, {124, "20"}}, "Row 1, cell 121: '=' is neither > nor <"},
        {{{120, "IDA"}, {121, ">"}, {122, "2"}, {124, "20"}}, "Row 1, cell 122: '2' is neither 0 nor 1"},
        {{{120, "IDA"}, {121, ">"}, {122, "1"}, {124, "x"}}, "Row 1, cell 124: 'x' is not a valid floating point value"},
        {{{120, "IDA"}, {121, ">"}, {122, "1"}, {124, "20"}, {125, "y"}},
         "Row 1, cell 125: 'y' is not a valid floating point value"},
    };
    for (const auto& [cells, message] : cases) {
        row(cells);
        try {
            buildDifferentialThermostat(table, 1, sensors);
            ADD_FAILURE() << "no exception for " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST_F(ThermostatBuild, AverageOfUsableReadings)
{
    struct Case {
        const char* name;
        std::map<QString, SensorValue> rows;
        const char* high;
        const char* low;
        bool missing;
    };
    // Upper 23 and lower 21 over A;B;C. A mean of 22 lies inside the band, 23.5 reaches the upper
    // limit and 21 reaches the lower. With B failed, the mean of A and C is 24. With one usable
    // reading left, the row is reported missing.
    const Case cases[] = {
        {"inside the band", {{"A", celsius(20)}, {"B", celsius(22)}, {"C", celsius(24)}}, "1 AND (0)",
         "1 AND (0)", false},
        {"above", {{"A", celsius(23)}, {"B", celsius(23.5)}, {"C", celsius(24)}}, "1 AND (1)", "1 AND (0)", false},
        {"at the lower temperature", {{"A", celsius(21)}, {"B", celsius(21)}, {"C", celsius(21)}}, "1 AND (0)",
         "1 AND (1)", false},
        {"one failed: mean of two", {{"A", celsius(24)}, {"B", failedReading(-100, "°C")}, {"C", celsius(24)}},
         "1 AND (1)", "1 AND (0)", false},
        {"one missing, one unknown: N/A", {{"A", celsius(24)}, {"B", missingReading()}}, "1 AND 1", "1 AND 1", true},
        {"two failed: N/A",
         {{"A", celsius(24)}, {"B", powerOnReading(85, "°C")}, {"C", failedReading(-100, "°C")}}, "1 AND 1",
         "1 AND 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cell 143 lists the sensors separated by semicolons; in the fifth case C is absent from
        // the map.
        row({{29, "2"}, {141, "23"}, {142, "21"}, {143, "A;B;C"}});
        sensors.rows = c.rows;
        const auto x = buildAverageThermostat(table, 1, sensors);
        EXPECT_EQ(x.high, c.high);
        EXPECT_EQ(x.low, c.low);
        EXPECT_EQ(x.sensorMissing, c.missing);
    }
}

TEST_F(ThermostatBuild, AverageNegativeLowerLimitIsNotReadAsADecimal)
{
    // A mean of 0.1 °C is above -3: neither side holds. Read as ".3" the
    // lower limit would switch at +0.3.
    sensors.rows = {{"A", celsius(0.0)}, {"B", celsius(0.2)}};
    row({{29, "2"}, {141, "0,5"}, {142, "-3"}, {143, "A;B"}});
    expectTexts(buildAverageThermostat(table, 1, sensors), "1 AND (0)", "1 AND (0)");
    sensors.rows = {{"A", celsius(-3.5)}, {"B", celsius(-3.0)}};
    // A mean of -3.25 reaches -3, so only the lower side holds.
    expectTexts(buildAverageThermostat(table, 1, sensors), "1 AND (0)", "1 AND (1)");

    // An unreadable upper limit throws, as it does for the other kinds.
    row({{29, "2"}, {141, "hot"}, {142, "-3"}, {143, "A;B"}});
    EXPECT_THROW(buildAverageThermostat(table, 1, sensors), std::runtime_error);
}

TEST_F(ThermostatBuild, AverageCountsRealFahrenheitValues)
{
    // Flags, not values, mark failures: 185 °F and 85 °F are real readings, and their mean of 135
    // is below the 140 lower limit.
    sensors.rows = {{"A", fahrenheit(185)}, {"B", fahrenheit(85)}};
    row({{29, "2"}, {141, "150"}, {142, "140"}, {143, "A;B"}});
    expectTexts(buildAverageThermostat(table, 1, sensors), "1 AND (0)", "1 AND (1)");
}

} // namespace
