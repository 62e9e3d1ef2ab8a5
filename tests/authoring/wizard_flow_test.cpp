// The wizard's page flow, driven as a user clicks through it.
#include "authoring/wizard_flow.h"
#include "demo_program.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ha;

namespace {

// Collects every question and message the flow raises through its prompts. answer is what each
// question returns, so a test sets it false to act as a user pressing No.
struct Recorded {
    QStringList questions;
    QList<std::pair<MessageKind, QString>> messages;
    bool answer = true;
};

// table is read by the flow through WizardInputs::table, so it lives in the fixture and stays
// valid while the flow is open.
class WizardFlowTest : public ::testing::Test {
public:
    WizardFlow flow;
    Recorded seen;
    ConditionTable table;
    QList<ProgramRow> demoRows = demoProgramRows();

    void SetUp() override
    {
        // The question callback records the text and returns seen.answer. The message callback
        // records its kind and text.
        flow.setPrompts({[this](const QString& q) {
                             seen.questions << q;
                             return seen.answer;
                         },
                         [this](MessageKind k, const QString& t) { seen.messages.append({k, t}); }});
    }

    // Refills table with the demo rows. Leaving out the row of the relay being made lets the
    // wizard offer that relay. The default of 0 loads every demo row, which the opening tests rely
    // on.
    WizardInputs inputs(int withoutRelay = 0)
    {
        // The demo program is loaded, except the condition of the relay being made.
        table.clearAll();
        for (const ProgramRow& r : demoRows)
            if (r.relay != withoutRelay)
                table.setRow(r.relay, r.cells);
        WizardInputs in;
        in.relays = demoRelays();
        in.table = &table;
        in.sensors = demoSensorList();
        return in;
    }

    ConditionRow demoRow(int relay) const
    {
        for (const ProgramRow& r : demoRows)
            if (r.relay == relay)
                return r.cells;
        // An unknown relay gives an empty row.
        return {};
    }

    // Returns -1 when the number is absent, which startFor then stops at through ASSERT_GE.
    static int indexOf(const QList<RelayRef>& list, int number)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].number == number)
                return i;
        return -1;
    }

    static int indexOf(const SensorList& list, const QString& name)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return i;
        return -1;
    }

    // pgTip -> pgSwitch with the relay and its type chosen, then Next.
    void startFor(ConditionFunction function, int relay, OnOff type = OnOff::None)
    {
        // Walks Tip, Next, Switch, choose the relay by its number's position in the offered list,
        // choose its type if given, then Next. tick stands for the description timer firing before
        // Next.
        flow.open(inputs(relay));
        flow.chooseFunction(function);
        ASSERT_TRUE(flow.canNext());
        flow.next();
        ASSERT_EQ(flow.page(), WizardPage::Switch);
        flow.chooseRelay(indexOf(flow.relayList(), relay));
        ASSERT_GE(flow.relayIndex(), 0);
        if (type != OnOff::None)
            flow.chooseRelayType(type);
        flow.tick();
        ASSERT_TRUE(flow.canNext());
        flow.next();
    }

    void finish()
    {
        // The final tick lets the timer run once more before Finish is checked.
        flow.tick();
        ASSERT_TRUE(flow.canFinish());
        // seen.answer is true here, so the Finish question is accepted.
        // FinishAnsweredNoStaysOnThePage covers the No answer.
        flow.finishPage();
        ASSERT_EQ(flow.page(), WizardPage::Finish);
        EXPECT_EQ(seen.questions.last(), wizard_texts::kFinishQuestion);
        EXPECT_FALSE(flow.descriptionTimerRunning());
    }

    void expectSameRow(const ConditionRow& expected)
    {
        const ConditionRow row = flow.finishedRow();
        // Comparing as std::string makes a failure print the cell text together with its index.
        for (int cell = 0; cell < kConditionCells; ++cell)
            EXPECT_EQ(row[cell].toStdString(), expected[cell].toStdString()) << "cell " << cell;
    }
};

// Every kind of condition, clicked through the pages, gives byte for byte the
// row the builder gave the demo program from the same choices.
TEST_F(WizardFlowTest, SwitchReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Switch, 2, OnOff::On);
    ASSERT_EQ(flow.page(), WizardPage::SwitchConditions);
    // The relay being made (2) never appears among the relays it can watch.
    EXPECT_EQ(indexOf(flow.switchView().available, 2), -1) << "a relay never watches itself";
    EXPECT_FALSE(flow.canMoveSwitchRelay());
    flow.selectSwitchRelay(indexOf(flow.switchView().available, 1));
    EXPECT_FALSE(flow.canMoveSwitchRelay()) << "needs a state";
    flow.chooseSwitchState(OnOff::On);
    flow.tick();
    ASSERT_TRUE(flow.canMoveSwitchRelay());
    flow.moveSwitchRelay();
    finish();
    EXPECT_EQ(flow.conditionName(), "Relay2 (Boiler pump)");
    expectSameRow(demoRow(2));
}

TEST_F(WizardFlowTest, NormalThermostatReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Thermostat, 3, OnOff::Off);
    ASSERT_EQ(flow.page(), WizardPage::ThermostatType);
    flow.chooseThermostatType(ThermostatType::Normal);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::NormalThermostat);
    // Twenty 0.1 steps reach 22.0 and 21.0, so the page starts from 20.0 and 19.0. Raising high
    // before low each time keeps low below high.
    for (int i = 0; i < 20; ++i) {
        flow.highUp();
        flow.lowUp();
    }
    EXPECT_EQ(flow.normalView().highText, "22.0");
    EXPECT_EQ(flow.normalView().lowText, "21.0");
    flow.selectNormalSensor(indexOf(flow.normalView().available, "Living room"));
    flow.tick();
    flow.moveNormalSensor();
    // Finish is still possible, but a further sensor term needs a joiner first.
    EXPECT_FALSE(flow.canNextNormalTerm()) << "no sensor joiner chosen";
    finish();
    expectSameRow(demoRow(3));
}

TEST_F(WizardFlowTest, DifferentialReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Thermostat, 4, OnOff::On);
    flow.chooseThermostatType(ThermostatType::Differential);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::Differential);
    const auto& view = flow.differentialView();
    flow.selectT1(indexOf(view.t1List, "Hot water tank"));
    flow.chooseComparison(Comparison::Greater);
    flow.chooseReference(ReferenceKind::Sensor);
    flow.selectT2(indexOf(view.t2List, "Living room"));
    flow.setThreshold(5);
    flow.setDifferentialHysteresis(1, 0);
    flow.tick();
    EXPECT_TRUE(flow.differentialControls().threshold);
    // A term joiner is what opens the differential Next button.
    flow.chooseTermJoiner(Joiner::And);
    flow.tick();
    ASSERT_TRUE(flow.differentialControls().next);
    flow.nextDifferentialTerm();
    // Next moves the page to term 2 and clears the term's choices.
    EXPECT_EQ(flow.state().differential.term, 2);
    flow.selectT1(indexOf(view.t1List, "Hot water tank"));
    flow.chooseComparison(Comparison::Less);
    flow.chooseReference(ReferenceKind::Temperature);
    flow.setDifferentialTemperature(90, 0);
    // The threshold control belongs to term 1 only.
    EXPECT_FALSE(flow.differentialControls().threshold) << "the threshold belongs to term 1";
    finish();
    expectSameRow(demoRow(4));
}

TEST_F(WizardFlowTest, AverageReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Thermostat, 5, OnOff::Off);
    flow.chooseThermostatType(ThermostatType::Average);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::Average);
    EXPECT_EQ(flow.averageRows().size(), 3);
    flow.stepAverageTemperature(-50);
    flow.stepAverageHysteresis(5);
    flow.setAverageChecked(0, true);
    // A single checked sensor keeps Finish off, so two are needed.
    EXPECT_FALSE(flow.canFinish()) << "one sensor is no average";
    flow.setAverageChecked(2, true);
    EXPECT_EQ(flow.checkedCount(), 2);
    EXPECT_EQ(flow.averageText(), "13.0");
    finish();
    expectSameRow(demoRow(5));
}

TEST_F(WizardFlowTest, PulseReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Timer, 9);
    ASSERT_EQ(flow.page(), WizardPage::TimerType);
    // Timer functions leave the relay type disabled, and Next waits for a timer type.
    EXPECT_FALSE(flow.relayTypeEnabled()) << "a timer has no type of relay";
    EXPECT_FALSE(flow.canNext());
    flow.chooseTimerType(TimerType::Pulse);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::Pulse);
    flow.setPulseDuration(1, true, 600);
    flow.setPulseDuration(1, false, 1200);
    // At the default refresh, an OFF duration of 1200 is shown as 20 minutes.
    EXPECT_EQ(flow.pulseLabel(1, false), "(00:20:00)");
    finish();
    // Cell 2 of the working row is written by the pulse page's Finish.
    EXPECT_EQ(flow.workingRow()[2], "1") << "the pulse page's Finish sets cell 2";
    expectSameRow(demoRow(9));
}

TEST_F(WizardFlowTest, WeeklyReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Timer, 10);
    flow.chooseTimerType(TimerType::Weekly);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::Weekly);
    // weekly() hands out the flow's own WeeklyDays, so edits made here go into the built row.
    WeeklyDays& week = flow.weekly();
    for (int d = 0; d < 7; ++d) {
        week.setDayChecked(d, true);
        // Checking a day seeds its first ON with "00:00:00".
        EXPECT_EQ(week.day(d).firstOn, "00:00:00");
        const bool weekday = d < 5;
        week.editField(d, TimeField::FirstOn, weekday ? "06:00:00" : "17:30:00");
        week.editField(d, TimeField::FirstOff, weekday ? "07:30:00" : "23:59:00");
        EXPECT_TRUE(week.leaveField(d, TimeField::FirstOff).keep);
        if (weekday) {
            week.setSecondChecked(d, true);
            ASSERT_TRUE(week.controls(d).secondEnabled);
            week.editField(d, TimeField::SecondOn, "18:30:00");
            week.editField(d, TimeField::SecondOff, "23:00:00");
        }
    }
    finish();
    expectSameRow(demoRow(10));
}

TEST_F(WizardFlowTest, DelayReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Timer, 11);
    flow.chooseTimerType(TimerType::Delay);
    flow.next();
    ASSERT_EQ(flow.page(), WizardPage::Delay);
    // The delay's reset list holds only relay 12, which the demo makes a single pulse.
    ASSERT_EQ(flow.resetRelays().size(), 1) << "only single-pulse relays reset a delay";
    EXPECT_EQ(flow.resetRelays()[0].number, 12);
    flow.setDelayType(OnOff::Off);
    flow.setDelaySeconds(120);
    flow.chooseResetRelay(0);
    finish();
    expectSameRow(demoRow(11));
}

TEST_F(WizardFlowTest, SinglePulseReplayGivesTheBuildersRow)
{
    startFor(ConditionFunction::Timer, 12);
    flow.chooseTimerType(TimerType::SinglePulse);
    flow.next();
    flow.setSinglePulse(500);
    finish();
    expectSameRow(demoRow(12));
}

// ---------------------------------------------------------------- opening

TEST_F(WizardFlowTest, RelaysWithAConditionInAnyRowAreNotOffered)
{
    // After Stop the running boards count no relay; a relay with a condition
    // must still not be offered, or Finish would overwrite its section.
    flow.open(inputs());
    // Relays whose rows hold a condition are filtered out even when no running board reports them.
    QList<int> offered;
    for (const RelayRef& r : flow.relayList())
        offered << r.number;
    EXPECT_EQ(offered, (QList<int>{1, 6, 7, 8})) << "relays 2-5 and 9-12 have conditions in the demo";
    EXPECT_TRUE(seen.messages.isEmpty());
}

TEST_F(WizardFlowTest, AllRelaysWithConditionsSayItAndOpenAnyway)
{
    WizardInputs in = inputs();
    // Only relays that already have conditions are passed in. The flow warns once, still opens,
    // and offers nothing.
    in.relays = {demoRelays()[1], demoRelays()[2]};
    flow.open(in);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_EQ(seen.messages[0].second, wizard_texts::kAllRelaysHaveConditions);
    EXPECT_TRUE(flow.isOpen());
    EXPECT_TRUE(flow.relayList().isEmpty());
}

TEST_F(WizardFlowTest, PreselectsTheContextMenusRelay)
{
    WizardInputs in = inputs();
    // The preselect text must equal a relay's label exactly. A relay that is not offered leaves
    // relayNumber at 0.
    in.preselect = "Relay7 (Relay7)";
    flow.open(in);
    EXPECT_EQ(flow.relayNumber(), 7);
    in.preselect = "Relay3 (Heater)"; // has a condition: not in the list, nothing selected
    // The flow is closed before it is opened again with the new preselect.
    flow.close();
    flow.open(in);
    EXPECT_EQ(flow.relayNumber(), 0);
}

TEST_F(WizardFlowTest, FinishRefusesARelayThatHasGainedACondition)
{
    startFor(ConditionFunction::Timer, 7);
    flow.chooseTimerType(TimerType::SinglePulse);
    flow.next();
    finish();
    EXPECT_TRUE(flow.problemBeforeWrite(table).isEmpty());
    // problemBeforeWrite looks at the table at write time, so a condition added to relay 7 after
    // Finish is still caught.
    table.setCell(7, 1, "7");
    EXPECT_EQ(flow.problemBeforeWrite(table), "Relay7 (Relay7) has already a condition.");
}

// ---------------------------------------------------------------- Next buttons and questions

TEST_F(WizardFlowTest, NextButtonsFollowTheChoices)
{
    flow.open(inputs());
    // Next stays off until a function is chosen.
    EXPECT_FALSE(flow.canNext());
    flow.chooseFunction(ConditionFunction::Switch);
    EXPECT_EQ(flow.explanation(), wizard_texts::functionText(ConditionFunction::Switch));
    ASSERT_TRUE(flow.canNext());
    flow.next();
    EXPECT_TRUE(flow.relayTypeEnabled());
    EXPECT_FALSE(flow.canNext());
    flow.chooseRelay(0);
    // The Switch function also needs the relay type, not only the relay.
    EXPECT_FALSE(flow.canNext()) << "a switch needs its type of relay";
    flow.chooseRelayType(OnOff::Off);
    EXPECT_TRUE(flow.canNext());
    flow.back();
    EXPECT_EQ(flow.page(), WizardPage::Tip);
    EXPECT_TRUE(seen.questions.isEmpty()) << "Back from pgSwitch asks nothing";
}

TEST_F(WizardFlowTest, ThermostatWithoutSensors)
{
    WizardInputs in = inputs();
    // With the sensor list hidden and empty, choosing Thermostat gives an Information message.
    // Next keeps its earlier state, so it stays off.
    in.sensorListVisible = false;
    in.sensors.clear();
    flow.open(in);
    flow.chooseFunction(ConditionFunction::Thermostat);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_EQ(seen.messages[0], std::make_pair(MessageKind::Information, wizard_texts::kSensorsNotIncluded));
    EXPECT_FALSE(flow.canNext()) << "Next is not re-evaluated";
    flow.chooseFunction(ConditionFunction::Switch);
    flow.chooseFunction(ConditionFunction::Thermostat);
    // Switch turned Next on, and the second Thermostat choice does not turn it back off.
    EXPECT_TRUE(flow.canNext()) << "it keeps the state the Switch choice gave";
    flow.next();
    flow.chooseRelay(0);
    flow.chooseRelayType(OnOff::On);
    flow.next();
    // Next from the Switch page refuses with ErrorCancel and stays on the Switch page.
    EXPECT_EQ(flow.page(), WizardPage::Switch);
    EXPECT_EQ(seen.messages.last(), std::make_pair(MessageKind::ErrorCancel, wizard_texts::kSensorsNotDetected));
}

TEST_F(WizardFlowTest, AverageNeedsTwoSensors)
{
    WizardInputs in = inputs();
    // With only one sensor, Average is refused on Next and the flow stays on the thermostat type
    // page.
    in.sensors = {demoSensorList()[0]};
    flow.open(in);
    flow.chooseFunction(ConditionFunction::Thermostat);
    flow.next();
    flow.chooseRelay(0);
    flow.chooseRelayType(OnOff::On);
    flow.next();
    flow.chooseThermostatType(ThermostatType::Average);
    flow.next();
    EXPECT_EQ(flow.page(), WizardPage::ThermostatType);
    EXPECT_EQ(seen.messages.last(), std::make_pair(MessageKind::InformationCancel, wizard_texts::kOnlyOneSensor));
}

// reach drives the flow onto page from. Back should land on to and ask the discard question only
// when asks is set.
struct BackCase {
    const char* label;
    std::function<void(WizardFlowTest&, WizardFlow&)> reach;
    WizardPage from, to;
    bool asks;
};

TEST_F(WizardFlowTest, DiscardingBackAsksWhereThePageSaysAndNoKeepsThePage)
{
    // Each factory captures the type by value and returns a reach step that opens the flow for
    // relay 1.
    const auto timerPage = [](TimerType t) {
        return [t](WizardFlowTest& self, WizardFlow& f) {
            self.startFor(ConditionFunction::Timer, 1);
            f.chooseTimerType(t);
            f.next();
        };
    };
    const auto thermostatPage = [](ThermostatType t) {
        return [t](WizardFlowTest& self, WizardFlow& f) {
            self.startFor(ConditionFunction::Thermostat, 1, OnOff::On);
            f.chooseThermostatType(t);
            f.next();
        };
    };
    // Per these cases, differential, pulse and weekly always ask on Back. Switch asks only once a
    // relay has been used, and normal, average, delay and single pulse do not ask when nothing is
    // used.
    const std::vector<BackCase> cases = {
        {"switch, nothing used", [](WizardFlowTest& self, WizardFlow&) { self.startFor(ConditionFunction::Switch, 1, OnOff::On); },
         WizardPage::SwitchConditions, WizardPage::Switch, false},
        {"switch, a relay used",
         [](WizardFlowTest& self, WizardFlow& f) {
             self.startFor(ConditionFunction::Switch, 1, OnOff::On);
             f.selectSwitchRelay(0);
             f.chooseSwitchState(OnOff::Off);
             f.moveSwitchRelay();
         },
         WizardPage::SwitchConditions, WizardPage::Switch, true},
        {"normal, nothing used", thermostatPage(ThermostatType::Normal), WizardPage::NormalThermostat,
         WizardPage::ThermostatType, false},
        {"differential", thermostatPage(ThermostatType::Differential), WizardPage::Differential,
         WizardPage::ThermostatType, true},
        {"average", thermostatPage(ThermostatType::Average), WizardPage::Average, WizardPage::ThermostatType, false},
        {"pulse", timerPage(TimerType::Pulse), WizardPage::Pulse, WizardPage::TimerType, true},
        {"weekly", timerPage(TimerType::Weekly), WizardPage::Weekly, WizardPage::TimerType, true},
        {"delay", timerPage(TimerType::Delay), WizardPage::Delay, WizardPage::TimerType, false},
        {"single pulse", timerPage(TimerType::SinglePulse), WizardPage::SinglePulse, WizardPage::TimerType, false},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.label);
        flow.close();
        // Resetting seen clears earlier records and sets answer back to true, so the No answer is
        // set again below.
        seen = {};
        c.reach(*this, flow);
        ASSERT_EQ(flow.page(), c.from);
        flow.tick();
        seen.answer = false;
        flow.back();
        // The first Back is answered No, so a page that asks must stay where it is.
        EXPECT_EQ(seen.questions.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(seen.questions[0], wizard_texts::kDiscard);
            EXPECT_EQ(flow.page(), c.from) << "No keeps the page";
            seen.answer = true;
            flow.back();
        }
        EXPECT_EQ(flow.page(), c.to);
        // Each Back, whether asked or not, empties the working row, and cell 39 is the sample
        // checked here.
        EXPECT_TRUE(flow.builder().row()[39].isEmpty()) << "the working row is emptied";
    }
}

TEST_F(WizardFlowTest, FinishAnsweredNoStaysOnThePage)
{
    startFor(ConditionFunction::Timer, 1);
    flow.chooseTimerType(TimerType::Delay);
    flow.next();
    seen.answer = false;
    // A No to the Finish question keeps the page, and the description timer keeps running.
    flow.finishPage();
    EXPECT_EQ(flow.page(), WizardPage::Delay);
    EXPECT_TRUE(flow.descriptionTimerRunning());
}

// ---------------------------------------------------------------- enabling rules of the term pages

TEST_F(WizardFlowTest, SwitchPageHoldsAtMostFourRelays)
{
    startFor(ConditionFunction::Switch, 6, OnOff::On);
    // Each term moves the first available relay. After a move the list and the state choice close
    // until the next term, and Finish is possible while no joiner is pending.
    for (int term = 0; term < 4; ++term) {
        SCOPED_TRACE(term);
        EXPECT_TRUE(flow.switchView().availableEnabled);
        flow.selectSwitchRelay(0);
        // The states alternate between Off and On so the four terms differ.
        flow.chooseSwitchState(term % 2 ? OnOff::On : OnOff::Off);
        flow.moveSwitchRelay();
        EXPECT_FALSE(flow.switchView().availableEnabled);
        EXPECT_FALSE(flow.switchView().stateEnabled);
        EXPECT_TRUE(flow.canFinish()) << "no joiner chosen yet";
        if (term == 3)
            break;
        EXPECT_TRUE(flow.switchView().joinerEnabled);
        flow.chooseSwitchJoiner(Joiner::Or);
        EXPECT_FALSE(flow.canFinish()) << "a chosen joiner waits for its term";
        ASSERT_TRUE(flow.canNextSwitchTerm());
        flow.nextSwitchTerm();
        EXPECT_FALSE(flow.switchView().joinerEnabled);
        // The joiner stays stored while its control is disabled, and it is then used for the next
        // term.
        EXPECT_EQ(flow.state().switchPage.joiner, Joiner::Or) << "kept while disabled";
    }
    EXPECT_EQ(flow.switchView().used.size(), 4);
    EXPECT_FALSE(flow.switchView().joinerEnabled) << "no fifth term";
    EXPECT_FALSE(flow.canNextSwitchTerm());

    // Resetting returns every used relay to the available list in ascending number order and
    // empties cells 4 to 11.
    flow.resetSwitchPage();
    EXPECT_TRUE(flow.switchView().used.isEmpty());
    EXPECT_TRUE(flow.switchView().availableEnabled);
    for (int i = 1; i < flow.switchView().available.size(); ++i)
        EXPECT_LT(flow.switchView().available[i - 1].number, flow.switchView().available[i].number);
    for (int cell = 4; cell <= 11; ++cell)
        EXPECT_TRUE(flow.workingRow()[cell].isEmpty()) << cell;
}

TEST_F(WizardFlowTest, NormalPageHoldsAtMostThreeSensors)
{
    startFor(ConditionFunction::Thermostat, 6, OnOff::Off);
    flow.chooseThermostatType(ThermostatType::Normal);
    flow.next();
    EXPECT_FALSE(flow.normalOffJoinerEnabled());
    // The OFF joiner opens only from the second sensor, and the sensor joiner only while fewer
    // than three sensors are used.
    for (int term = 0; term < 3; ++term) {
        SCOPED_TRACE(term);
        flow.selectNormalSensor(0);
        EXPECT_EQ(flow.normalOffJoinerEnabled(), term > 0);
        flow.moveNormalSensor();
        EXPECT_EQ(flow.normalView().sensorJoinerEnabled, term < 2);
        EXPECT_TRUE(flow.canFinish());
        if (term == 2)
            break;
        flow.chooseSensorJoiner(Joiner::And);
        ASSERT_TRUE(flow.canNextNormalTerm());
        flow.nextNormalTerm();
    }
    EXPECT_FALSE(flow.canMoveNormalSensor());
    // Cell 21 holds "ID" followed by the third sensor's id.
    EXPECT_EQ(flow.workingRow()[21], "ID" + demoSensorList()[2].id);
}

TEST_F(WizardFlowTest, LimitSpinnersKeepLowUnderHigh)
{
    // Values are whole tenths, here high 20.0 and low 19.0.
    LimitPair p{200, 190};
    for (int i = 0; i < 15; ++i)
        p.lowUp();
    // Low stops one tenth under high, so 15 steps give 199, not 205.
    EXPECT_EQ(p.low, 199) << "raising low stops at high - 0.1";
    // Lowering high to 199 pushes low down to 198.
    p.highDown();
    EXPECT_EQ(p.high, 199);
    EXPECT_EQ(p.low, 198);
    for (int i = 0; i < 1000; ++i)
        p.highUp();
    // 199 plus 1000 tenths is 1199, printed "119.9", with no floating drift.
    EXPECT_EQ(tenthsText(p.high), "119.9") << "a thousand 0.1 steps do not drift";
    for (int i = 0; i < 2000; ++i)
        p.lowDown();
    // 198 minus 2000 tenths is -1802, printed "-180.2".
    EXPECT_EQ(tenthsText(p.low), "-180.2");
    EXPECT_EQ(tenthsText(-5), "-0.5");
    EXPECT_EQ(tenthsText(0), "0.0");
}

struct DifferentialRule {
    const char* label;
    std::function<void(WizardFlow&)> act;
    DifferentialControls expected;
};

TEST_F(WizardFlowTest, DifferentialControlsFollowTheTerm)
{
    startFor(ConditionFunction::Thermostat, 6, OnOff::On);
    flow.chooseThermostatType(ThermostatType::Differential);
    flow.next();
    // t1List, comparison, reference, temperature, hysteresis, t2List, termJoiner, next, finish, threshold, offJoiner
    const std::vector<DifferentialRule> steps = {
        {"nothing chosen", [](WizardFlow&) {}, {true, false, false, false, false, false, false, false, false, false, false}},
        {"T1", [](WizardFlow& f) { f.selectT1(0); }, {true, true, false, false, false, false, false, false, false, false, true}},
        {"operator", [](WizardFlow& f) { f.chooseComparison(Comparison::Greater); },
         {true, true, true, false, false, false, false, false, false, false, true}},
        {"sensor reference", [](WizardFlow& f) { f.chooseReference(ReferenceKind::Sensor); },
         {true, true, true, false, true, true, false, false, false, false, true}},
        {"T2", [](WizardFlow& f) { f.selectT2(1); }, {true, true, true, false, true, true, true, false, true, true, true}},
        {"temperature reference drops T2", [](WizardFlow& f) { f.chooseReference(ReferenceKind::Temperature); },
         {true, true, true, true, true, false, true, false, true, false, true}},
        {"joiner", [](WizardFlow& f) { f.chooseTermJoiner(Joiner::Or); },
         {true, true, true, true, true, false, true, true, false, false, true}},
        {"next term", [](WizardFlow& f) { f.nextDifferentialTerm(); },
         {true, false, false, false, false, false, false, false, false, false, false}},
        {"term 2 complete", [](WizardFlow& f) {
             // Term 2 is finished and Next is pressed, then term 3 is filled with a temperature
             // reference and no joiner.
             f.selectT1(1);
             f.chooseComparison(Comparison::Less);
             f.chooseReference(ReferenceKind::Temperature);
             f.chooseTermJoiner(Joiner::And);
             f.nextDifferentialTerm();
             f.selectT1(2);
             f.chooseComparison(Comparison::Less);
             f.chooseReference(ReferenceKind::Temperature);
         },
         {true, true, true, true, true, false, false, false, true, false, false}},
    };
    // The steps are applied one after another, so each expected set reflects every action before
    // it.
    for (const DifferentialRule& s : steps) {
        SCOPED_TRACE(s.label);
        s.act(flow);
        const DifferentialControls c = flow.differentialControls();
        const DifferentialControls& e = s.expected;
        EXPECT_EQ(c.t1List, e.t1List);
        EXPECT_EQ(c.comparison, e.comparison);
        EXPECT_EQ(c.reference, e.reference);
        EXPECT_EQ(c.temperature, e.temperature);
        EXPECT_EQ(c.hysteresis, e.hysteresis);
        EXPECT_EQ(c.t2List, e.t2List);
        EXPECT_EQ(c.termJoiner, e.termJoiner);
        EXPECT_EQ(c.next, e.next);
        EXPECT_EQ(c.finish, e.finish);
        EXPECT_EQ(c.threshold, e.threshold);
        EXPECT_EQ(c.offJoiner, e.offJoiner);
    }
    // Two Next presses left the page on term 3, and resetting returns it to term 1.
    EXPECT_EQ(flow.state().differential.term, 3);
    flow.resetDifferentialPage();
    EXPECT_EQ(flow.state().differential.term, 1);
}

TEST_F(WizardFlowTest, SameSensorAsT1AndT2IsOnlyAWarning)
{
    startFor(ConditionFunction::Thermostat, 6, OnOff::On);
    flow.chooseThermostatType(ThermostatType::Differential);
    flow.next();
    flow.selectT1(0);
    flow.chooseComparison(Comparison::Greater);
    flow.chooseReference(ReferenceKind::Sensor);
    // Choosing the T1 sensor as T2 only raises an ErrorCancel message, and the selection is kept.
    flow.selectT2(0);
    EXPECT_EQ(seen.messages.last(), std::make_pair(MessageKind::ErrorCancel, wizard_texts::kSameSensor));
    EXPECT_EQ(flow.differentialView().t2, 0);
}

TEST_F(WizardFlowTest, PulseIntervalsOpenInOrder)
{
    startFor(ConditionFunction::Timer, 6);
    flow.chooseTimerType(TimerType::Pulse);
    flow.next();
    // Interval 2's checkbox is enabled first. Interval 3 opens only after 2 is checked, and
    // checking it early is ignored.
    EXPECT_TRUE(flow.pulseIntervalCheckEnabled(2));
    EXPECT_FALSE(flow.pulseIntervalCheckEnabled(3));
    flow.setPulseInterval(3, true);
    EXPECT_FALSE(flow.state().pulse.used[2]) << "interval 3 waits for 2";
    flow.setPulseInterval(2, true);
    flow.setPulseInterval(3, true);
    flow.setPulseInterval(4, true);
    flow.setPulseDuration(4, true, 100000);
    // Durations are kept between 1 and 86399.
    EXPECT_EQ(flow.state().pulse.on[3], 86399);
    flow.setPulseDuration(4, true, 0);
    EXPECT_EQ(flow.state().pulse.on[3], 1);
    // Unchecking interval 2 also clears the intervals after it.
    flow.setPulseInterval(2, false);
    EXPECT_EQ(flow.state().pulse.used, (std::array<bool, 4>{true, false, false, false}));
    flow.setPulseRefresh(100);
    flow.setPulseDuration(1, true, 5);
    // With a refresh of 100, a duration of 5 is shown as 500 ms.
    EXPECT_EQ(flow.pulseLabel(1, true), "(500 msec.)");
    flow.tick();
    EXPECT_EQ(flow.workingRow()[12], "1");
}

TEST_F(WizardFlowTest, OpeningAgainKeepsTheValuesThePartKeeps)
{
    startFor(ConditionFunction::Timer, 6);
    flow.chooseTimerType(TimerType::SinglePulse);
    flow.next();
    // Values the flow keeps between uses (single-pulse milliseconds, delay seconds) survive close
    // and open. The weekly page, timer type, function and working row start empty again.
    flow.setSinglePulse(700);
    flow.setDelaySeconds(60);
    flow.weekly().setDayChecked(0, true);
    flow.close();
    flow.open(inputs());
    EXPECT_EQ(flow.state().singlePulse.milliseconds, 700);
    EXPECT_EQ(flow.state().delay.seconds, 60);
    EXPECT_FALSE(flow.weekly().day(0).checked) << "the weekly page starts empty";
    EXPECT_EQ(flow.state().timerType, TimerType::None);
    EXPECT_EQ(flow.state().function, ConditionFunction::None);
    EXPECT_TRUE(flow.workingRow()[1].isEmpty());
}

TEST_F(WizardFlowTest, AThermostatOfAnEarlierUseLeavesNothingInASwitchRow)
{
    // A T1 choice left from an earlier thermostat use must not leak into the later switch row.
    startFor(ConditionFunction::Thermostat, 6, OnOff::On);
    flow.chooseThermostatType(ThermostatType::Differential);
    flow.next();
    flow.selectT1(0);
    flow.tick();
    flow.close();

    startFor(ConditionFunction::Switch, 7, OnOff::On);
    flow.selectSwitchRelay(0);
    flow.chooseSwitchState(OnOff::On);
    flow.moveSwitchRelay();
    finish();
    const ConditionRow row = flow.finishedRow();
    // Cell 29 and cells 118 to 143 stay empty in the switch row.
    EXPECT_TRUE(row[29].isEmpty());
    for (int cell = 118; cell <= 143; ++cell)
        EXPECT_TRUE(row[cell].isEmpty()) << cell;
    // The description ends with a space, and that space is part of the stored text.
    EXPECT_EQ(row[40], "Turn ON Relay7 (Relay7) if is turned ON Relay1 (Boiler) ");
}

} // namespace
