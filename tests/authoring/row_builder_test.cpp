#include "authoring/row_builder.h"
#include "wizard_replays.h"

#include <gtest/gtest.h>

#include <map>

using namespace ha;
using namespace ha::replay;

namespace {

const QString kC = QString::fromUtf8("\xC2\xB0" "C");
const SensorRef kLiving{"28A2B3C4D5E6F701", "Living"};
const SensorRef kHall{"28112233445566AA", "Hall"};
const SensorRef kAttic{"10ABCDEF01234567", "Attic"};
const SensorRef kCollector{"28A2B3C4D5E6F701", "Collector"};
const SensorRef kTank{"28112233445566AA", "Tank"};

struct BuilderCase {
    const char* label;
    WizardState first;
    std::vector<Step> steps;
    QString description;
    std::map<int, QString> cells; // cells to check; others are not looked at
};

void PrintTo(const BuilderCase& c, std::ostream* os)
{
    *os << c.label;
}

class RowBuilderCaseTest : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(RowBuilderCaseTest, BuildsDescriptionAndCells)
{
    const BuilderCase& c = GetParam();
    RowBuilder builder;
    const QString description = play(builder, c.first, c.steps);
    EXPECT_EQ(description.toStdString(), c.description.toStdString()) << c.label;
    EXPECT_EQ(builder.row()[40], c.description) << c.label;
    for (const auto& [cell, value] : c.cells)
        EXPECT_EQ(builder.row()[cell].toStdString(), value.toStdString()) << c.label << ", cell " << cell;
}

WizardState averageOf(const QList<AverageRow>& rows, const QString& temperature, const QString& hysteresis)
{
    WizardState s = thermostat(relay(2, "Heater"), OnOff::Off, ThermostatType::Average);
    s.average.rows = rows;
    s.average.temperature = temperature;
    s.average.hysteresis = hysteresis;
    return s;
}

WizardState differentialTerm1(int threshold)
{
    WizardState s = thermostat(relay(4, "Pump"), OnOff::On, ThermostatType::Differential);
    s.differential.t1 = kCollector;
    s.differential.comparison = Comparison::Greater;
    s.differential.reference = ReferenceKind::Sensor;
    s.differential.t2 = kTank;
    s.differential.threshold = threshold;
    return s;
}

WizardState weekly(std::initializer_list<std::pair<int, WeeklyDayState>> days)
{
    WizardState s = timer(relay(8, "Garden"), TimerType::Weekly);
    for (const auto& [index, day] : days)
        s.weekly.days[index] = day;
    return s;
}

WizardState delay(int seconds, std::optional<RelayRef> reset, OnOff type = OnOff::On)
{
    WizardState s = timer(relay(6, "Gate"), TimerType::Delay);
    s.delay.seconds = seconds;
    s.delay.resetRelay = reset;
    s.delay.type = type;
    return s;
}

WizardState pulse(int refreshMs, std::array<bool, 4> used)
{
    WizardState s = timer(relay(5, "Lamp"), TimerType::Pulse);
    s.pulse.refreshMs = refreshMs;
    s.pulse.used = used;
    s.pulse.on = {5, 2, 3, 4};
    s.pulse.off = {5, 6, 7, 8};
    return s;
}

const WeeklyDayState kMorning{true, "06:30:00", "07:30:00", false, {}, {}};

INSTANTIATE_TEST_SUITE_P(
    Examples, RowBuilderCaseTest,
    ::testing::Values(
        BuilderCase{"switch, two relays",
                    start(ConditionFunction::Switch, relay(1, "Pump"), OnOff::On),
                    concat({switchTerm(relay(2, "Boiler"), OnOff::On),
                            switchTerm(relay(3, "Fan"), OnOff::Off, Joiner::And)}),
                    "Turn ON Relay1 (Pump) if is turned ON Relay2 (Boiler) AND is turned OFF Relay3 (Fan) ",
                    {{0, "0"}, {1, "1"}, {2, "1"}, {3, "0"}, {4, ""}, {5, "Relay2"}, {6, "AND NOT"},
                     {7, "Relay3"}, {8, ""}, {12, "10"}, {39, "Relay1 (Pump)"}}},
        BuilderCase{"normal thermostat, two sensors",
                    [] {
                        WizardState s = thermostat(relay(1, "Heater"), OnOff::Off, ThermostatType::Normal);
                        s.normal.offJoiner = Joiner::And;
                        return s;
                    }(),
                    concat({normalTerm(kLiving, "21.0", "20.0"), normalTerm(kHall, "20.5", "19.5", Joiner::Or)}),
                    "Turn OFF Relay1 (Heater) if Living is > 21.0" + kC + " OR Hall is > 20.5" + kC
                        + "\r\nTurn ON Relay1 (Heater) if Living is <= 20.0" + kC + " AND Hall is <= 19.5" + kC,
                    {{2, "0"}, {3, "1"}, {13, "ID28A2B3C4D5E6F701"}, {14, "21.0"}, {15, "20.0"}, {16, "OR"},
                     {17, "ID28112233445566AA"}, {18, "20.5"}, {19, "19.5"}, {24, "AND"}, {20, ""}, {29, "0"}}},
        BuilderCase{"differential, two terms",
                    differentialTerm1(3),
                    {[](WizardState& s) { s.differential.termJoiner = Joiner::And; },
                     nextDifferentialTerm(),
                     [](WizardState& s) {
                         s.differential.t1 = kCollector;
                         s.differential.comparison = Comparison::Less;
                         s.differential.reference = ReferenceKind::Temperature;
                         s.differential.temperatureDegrees = 90;
                         s.differential.temperatureDecimal = 0;
                     }},
                    "Turn ON Relay4 (Pump) if (Collector > Tank + Thld(3)) AND (Collector < 90.0" + kC
                        + ")\r\nTurn OFF Relay4 (Pump) if (NOT condition1) OR (NOT condition2)",
                    {{29, "1"}, {118, "OR"}, {120, "ID28A2B3C4D5E6F701"}, {121, ">"}, {122, "0"},
                     {123, "ID28112233445566AA"}, {124, ""}, {125, "1.0"}, {126, "AND"}, {140, "3"}, {119, "OR"},
                     {127, "ID28A2B3C4D5E6F701"}, {128, "<"}, {129, "1"}, {130, ""}, {131, "90.0"}, {132, "1.0"},
                     {133, ""}}},
        BuilderCase{"average",
                    averageOf({{"28A2B3C4D5E6F701", "Living", "21.3" + kC, true},
                               {"10ABCDEF01234567", "Attic", "30.0" + kC, false},
                               {"28112233445566AA", "Hall", "20.1" + kC, true}},
                              "21.5", "1.0"),
                    {},
                    "Turn OFF Relay2 (Heater) if Living, Hall AVERAGE Temperature is > 21.5" + kC
                        + "\r\nTurn ON Relay2 (Heater) if Living, Hall AVERAGE Temperature is <= 20.5" + kC,
                    {{29, "2"}, {141, "21.5"}, {142, "20.5"}, {143, "28A2B3C4D5E6F701;28112233445566AA"}}},
        BuilderCase{"pulse", timer(relay(5, "Lamp"), TimerType::Pulse), {},
                    "Pulse Relay5 (Lamp) ON (00:00:05) OFF (00:00:05), ",
                    {{3, "2"}, {12, "10"}, {41, "5"}, {42, "5"}, {43, ""}, {52, "1"}, {53, "0"}}},
        BuilderCase{"weekly", weekly({{0, kMorning}, {4, {true, "18:00:00", "23:00:00", true, "23:10:00", "23:50:00"}}}),
                    {}, "Weekly timer: Monday, Friday, ",
                    {{60, "2"}, {61, "1"}, {62, "06:30:00"}, {63, "07:30:00"}, {64, ""}, {95, "6"}, {96, "1"},
                     {99, "AND"}, {100, "23:10:00"}, {101, "23:50:00"}, {67, ""}, {52, "1"}, {53, "1"}}},
        BuilderCase{"delay", delay(150, relay(7, "Bell")), {},
                    "Turn ON Relay6 (Gate) after 02:30 min/sec\r\nReset timer with Relay7 (Bell)",
                    {{2, "1"}, {30, "150"}, {32, "Relay7"}, {52, "1"}, {53, "2"}}},
        BuilderCase{"single pulse", timer(relay(9, "Bell"), TimerType::SinglePulse), {},
                    "Single pulse relay - ON time is 250msec.", {{31, "250"}, {52, ""}, {53, "3"}, {2, ""}}},

        // Edge cases.
        BuilderCase{"delay of one hour shows 00:00", delay(3600, std::nullopt), {},
                    "Turn ON Relay6 (Gate) after 00:00 min/sec", {{30, "3600"}, {32, ""}}},
        BuilderCase{"delay of 125 s, OFF", delay(125, std::nullopt, OnOff::Off), {},
                    "Turn OFF Relay6 (Gate) after 02:05 min/sec", {{2, "0"}}},
        BuilderCase{"weekly day without valid times is still named",
                    weekly({{3, {true, "  :  :  ", "07:00:00", true, "08:00:00", "09:00:00"}}, {6, kMorning}}), {},
                    "Weekly timer: Thursday, Sunday",
                    {{88, "5"}, {89, "0"}, {90, ""}, {91, ""}, {92, "AND"}, {93, "08:00:00"}, {109, "1"},
                     {110, "1"}, {81, ""}, {87, ""}}},
        BuilderCase{"weekly second interval needs its box and valid times",
                    weekly({{1, {true, "06:00:00", "07:00:00", false, "08:00:00", "09:00:00"}},
                            {2, {true, "06:00:00", "07:00:00", true, "08:00:00", "25:00:00"}}}),
                    {}, "Weekly timer: Tuesday, Wednesday, ",
                    {{67, "3"}, {71, ""}, {72, ""}, {74, "4"}, {78, ""}, {79, ""}, {80, ""}}},
        BuilderCase{"threshold 0 adds no threshold text", differentialTerm1(0), {},
                    "Turn ON Relay4 (Pump) if (Collector > Tank)\r\nTurn OFF Relay4 (Pump) if (NOT condition1)",
                    {{140, "0"}, {126, ""}, {118, "OR"}}},
        BuilderCase{"negative threshold",
                    differentialTerm1(-2), {},
                    "Turn ON Relay4 (Pump) if (Collector > Tank + Thld(-2))\r\nTurn OFF Relay4 (Pump) if (NOT condition1)",
                    {{140, "-2"}}},
        BuilderCase{"reference chosen as temperature drops the sensor",
                    differentialTerm1(4),
                    {[](WizardState& s) {
                        s.differential.reference = ReferenceKind::Temperature;
                        s.differential.t2.reset();
                        s.differential.temperatureDegrees = -5;
                        s.differential.temperatureDecimal = 0;
                        s.differential.hysteresisDegrees = 2;
                        s.differential.hysteresisDecimal = 5;
                    }},
                    "Turn ON Relay4 (Pump) if (Collector > -5.0" + kC + ")\r\nTurn OFF Relay4 (Pump) if (NOT condition1)",
                    {{122, "1"}, {123, ""}, {124, "-5.0"}, {125, "2.5"}}},
        BuilderCase{"differential, three terms with AND joiner for the negations",
                    [] {
                        WizardState s = differentialTerm1(0);
                        s.differential.offJoiner = Joiner::And;
                        return s;
                    }(),
                    {[](WizardState& s) { s.differential.termJoiner = Joiner::Or; },
                     nextDifferentialTerm(),
                     [](WizardState& s) {
                         s.differential.t1 = kTank;
                         s.differential.comparison = Comparison::Less;
                         s.differential.reference = ReferenceKind::Sensor;
                         s.differential.t2 = kCollector;
                         s.differential.termJoiner = Joiner::And;
                     },
                     nextDifferentialTerm(),
                     [](WizardState& s) {
                         s.differential.t1 = kCollector;
                         s.differential.comparison = Comparison::Greater;
                         s.differential.reference = ReferenceKind::Temperature;
                         s.differential.temperatureDegrees = 20;
                         s.differential.temperatureDecimal = 5;
                     }},
                    "Turn ON Relay4 (Pump) if (Collector > Tank) OR (Tank < Collector) AND (Collector > 20.5" + kC
                        + ")\r\nTurn OFF Relay4 (Pump) if (NOT condition1) AND (NOT condition2) AND (NOT condition3)",
                    {{118, "AND"}, {119, "AND"}, {126, "OR"}, {133, "AND"}, {134, "ID28A2B3C4D5E6F701"},
                     {135, ">"}, {136, "1"}, {137, ""}, {138, "20.5"}, {139, "1.0"}}},
        BuilderCase{"normal thermostat, three sensors, type ON",
                    thermostat(relay(3, "Cooler"), OnOff::On, ThermostatType::Normal),
                    concat({normalTerm(kLiving, "25.0", "24.0"), normalTerm(kHall, "26.0", "25.0", Joiner::And),
                            normalTerm(kAttic, "30.0", "29.0", Joiner::Or)}),
                    "Turn ON Relay3 (Cooler) if Living is > 25.0" + kC + " AND Hall is > 26.0" + kC
                        + " OR Attic is > 30.0" + kC + "\r\nTurn OFF Relay3 (Cooler) if Living is <= 24.0" + kC
                        + " OR Hall is <= 25.0" + kC + " OR Attic is <= 29.0" + kC,
                    {{16, "AND"}, {20, "OR"}, {21, "ID10ABCDEF01234567"}, {22, "30.0"}, {23, "29.0"},
                     {24, "OR"}, {25, "OR"}}},
        BuilderCase{"switch, four relays, NOT on the first",
                    start(ConditionFunction::Switch, relay(10, "Fan"), OnOff::Off),
                    concat({switchTerm(relay(1, "A"), OnOff::Off), switchTerm(relay(2, "B"), OnOff::On, Joiner::Or),
                            switchTerm(relay(3, "C"), OnOff::Off, Joiner::Or),
                            switchTerm(relay(12, "D"), OnOff::On, Joiner::And)}),
                    "Turn OFF Relay10 (Fan) if is turned OFF Relay1 (A) OR is turned ON Relay2 (B) OR is turned OFF "
                    "Relay3 (C) AND is turned ON Relay12 (D) ",
                    {{4, "NOT"}, {5, "Relay1"}, {6, "OR"}, {7, "Relay2"}, {8, "OR NOT"}, {9, "Relay3"},
                     {10, "AND"}, {11, "Relay12"}, {2, "0"}}},
        BuilderCase{"average lower limit keeps its digits",
                    averageOf({{"a", "Living", "20.0" + kC, true}, {"b", "Hall", "n/a", true}}, "20.3", "1.1"), {},
                    "Turn OFF Relay2 (Heater) if Living, Hall AVERAGE Temperature is > 20.3" + kC
                        + "\r\nTurn ON Relay2 (Heater) if Living, Hall AVERAGE Temperature is <= 19.2" + kC,
                    {{142, "19.2"}, {143, "a;b"}}},
        BuilderCase{"average whole lower limit", averageOf({{"a", "Living", "20.0" + kC, true}}, "20.0", "1.0"), {},
                    "Turn OFF Relay2 (Heater) if Living AVERAGE Temperature is > 20.0" + kC
                        + "\r\nTurn ON Relay2 (Heater) if Living AVERAGE Temperature is <= 19" + kC,
                    {{142, "19"}}},
        BuilderCase{"average needs a readable checked temperature",
                    averageOf({{"a", "Living", "-100er", true}, {"b", "Hall", "20.0" + kC, false}}, "20.0", "1.0"),
                    {}, "Turn OFF Relay2 (Heater) if ", {{29, ""}, {141, ""}}},
        BuilderCase{"pulse of 100 ms steps with every interval",
                    pulse(100, {true, true, true, true}), {},
                    "Pulse Relay5 (Lamp) ON (500 msec.) OFF (500 msec.), ON (200 msec.) OFF (600 msec.), "
                    "ON (300 msec.) OFF (700 msec.), ON (400 msec.) OFF (800 msec.), ",
                    {{12, "1"}, {43, "AND"}, {44, "2"}, {45, "6"}, {46, "AND"}, {49, "AND"}, {50, "4"}, {51, "8"}}},
        BuilderCase{"pulse intervals unchecked again are emptied", pulse(1000, {true, true, true, false}),
                    {[](WizardState& s) { s.pulse.used = {true, true, false, false}; }},
                    "Pulse Relay5 (Lamp) ON (00:00:05) OFF (00:00:05), ON (00:00:02) OFF (00:00:06), ",
                    {{43, "AND"}, {46, ""}, {47, ""}, {48, ""}}},
        BuilderCase{"Fahrenheit unit",
                    [] {
                        WizardState s = thermostat(relay(1, "Heater"), OnOff::Off, ThermostatType::Normal);
                        s.unit = QString::fromUtf8("\xC2\xB0" "F");
                        s.normal.selected = kLiving;
                        s.normal.high = "70.0";
                        s.normal.low = "68.0";
                        return s;
                    }(),
                    {},
                    QString::fromUtf8("Turn OFF Relay1 (Heater) if Living is > 70.0\xC2\xB0" "F\r\nTurn ON Relay1 "
                                      "(Heater) if Living is <= 68.0\xC2\xB0" "F"),
                    {{13, "ID28A2B3C4D5E6F701"}}},
        BuilderCase{"nothing chosen yet", WizardState{}, {}, "", {{0, "0"}, {1, ""}, {3, ""}, {12, "10"}, {39, ""}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RowBuilder, NeverWritesTheCellsWithoutMeaning)
{
    const std::vector<WizardState> states = {
        differentialTerm1(2),
        averageOf({{"a", "Living", "20.0" + kC, true}}, "20.0", "1.0"),
        pulse(1000, {true, true, true, true}),
        weekly({{0, kMorning}, {1, kMorning}, {2, kMorning}, {3, kMorning}, {4, kMorning}, {5, kMorning}, {6, kMorning}}),
        delay(10, relay(7, "Bell")),
        timer(relay(9, "Bell"), TimerType::SinglePulse),
    };
    RowBuilder builder;
    for (const WizardState& s : states)
        builder.build(s);
    const std::vector<std::pair<int, int>> unused = {{26, 28}, {33, 38}, {54, 59}, {81, 87}, {116, 117}, {144, 150}};
    for (const auto& [first, last] : unused)
        for (int cell = first; cell <= last; ++cell)
            EXPECT_TRUE(builder.row()[cell].isEmpty()) << "cell " << cell;
}

TEST(RowBuilder, TimersStartTheirDescriptionAfresh)
{
    RowBuilder builder;
    WizardState s = start(ConditionFunction::Switch, relay(1, "Pump"), OnOff::On);
    s.switchPage.selected = relay(2, "Boiler");
    s.switchPage.state = OnOff::On;
    builder.build(s);
    ASSERT_FALSE(builder.fragment(3).isEmpty());
    s.function = ConditionFunction::Timer;
    s.timerType = TimerType::SinglePulse;
    s.switchPage.selected.reset();
    EXPECT_EQ(builder.build(s), "Single pulse relay - ON time is 250msec.");
    EXPECT_TRUE(builder.fragment(3).isEmpty());
}

TEST(RowBuilder, ResetsEmptyTheirPagesCellsAndFragments)
{
    RowBuilder builder;
    WizardState s = start(ConditionFunction::Switch, relay(1, "Pump"), OnOff::On);
    s.switchPage.selected = relay(2, "Boiler");
    s.switchPage.state = OnOff::On;
    builder.build(s);
    builder.resetSwitchPage();
    for (int cell = 0; cell <= 11; ++cell)
        EXPECT_TRUE(builder.row()[cell].isEmpty()) << cell;
    EXPECT_EQ(builder.row()[39], "Relay1 (Pump)");
    EXPECT_TRUE(builder.description().isEmpty());

    builder.build(differentialTerm1(3));
    builder.resetDifferentialPage();
    for (int cell = 118; cell <= 140; ++cell)
        EXPECT_TRUE(builder.row()[cell].isEmpty()) << cell;
    EXPECT_EQ(builder.row()[29], "1");

    WizardState n = thermostat(relay(3, "Heater"), OnOff::Off, ThermostatType::Normal);
    n.normal.selected = kLiving;
    builder.build(n);
    builder.resetNormalThermostatPage();
    for (int cell = 0; cell <= 25; ++cell)
        EXPECT_TRUE(builder.row()[cell].isEmpty()) << cell;

    builder.build(n);
    builder.clear();
    for (const QString& cell : builder.row())
        EXPECT_TRUE(cell.isEmpty());
    for (int i = 0; i < RowBuilder::kFragmentCount; ++i)
        EXPECT_TRUE(builder.fragment(i).isEmpty());
}

TEST(RowBuilder, FinishGivesTheRowTheWizardWrites)
{
    RowBuilder builder;
    const WizardState s = delay(150, relay(7, "Bell"));
    builder.build(s);
    EXPECT_EQ(builder.nameFieldText(), "Condition for Relay6 (Gate)");
    const ConditionRow row = builder.finishedRow("Gate opener");
    EXPECT_EQ(row[39], "Gate opener");
    EXPECT_EQ(row[40], "Turn ON Relay6 (Gate) after 02:30 min/sec, Reset timer with Relay7 (Bell)");
    EXPECT_EQ(builder.row()[40], "Turn ON Relay6 (Gate) after 02:30 min/sec\r\nReset timer with Relay7 (Bell)");

    WizardState p = pulse(1000, {true, false, false, false});
    builder.clear();
    builder.build(p);
    EXPECT_TRUE(builder.row()[2].isEmpty());
    builder.confirmTimerPageFinish(p);
    EXPECT_EQ(builder.row()[2], "1");
    builder.confirmTimerPageFinish(delay(5, std::nullopt, OnOff::Off));
    EXPECT_EQ(builder.row()[2], "1");
}

TEST(RowBuilder, BackOnTheSwitchPageLeavesAClearedRowAfterTheNextRun)
{
    RowBuilder builder;
    WizardState s = start(ConditionFunction::Switch, relay(1, "Pump"), OnOff::On);
    play(builder, s, switchTerm(relay(2, "Boiler"), OnOff::On));
    builder.clear(); // "Created condition will be deleted. Continue?" answered Yes
    s.switchPage = {};
    EXPECT_EQ(builder.build(s), "Turn ON Relay1 (Pump) if ");
    EXPECT_TRUE(builder.row()[5].isEmpty());
}

} // namespace
