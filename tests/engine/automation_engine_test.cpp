/*
 * Tests drive an AutomationEngine against a simulated D2xx layer that holds two boards, HA1 and
 * HA2. They cover Start, Pause and Stop, the per-tick relay cycle, switching by hand and over the
 * web, error logging, and the helper types the engine uses. The fixture chains the simulator,
 * output driver, board session and engine by reference. Because the engine's own tick source is
 * switched off, each test calls onTick itself and chooses the counter value. Spy condition-logic
 * classes stand in for the real per-relay logic, so tests can record the order of the cycle's
 * calls or throw for chosen rows.
 */
#include "engine/automation_engine.h"
#include "engine/status_json.h"
#include "platform/d2xx_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace ha;
using namespace ha::d2xx;

namespace {

// Builds a relay-board definition that claims relays first..last. The board size is rb4 only when
// the range holds exactly four relays and rb8 otherwise: 9..12 gives 12-9+1 = 4, so rb4, while
// 1..8 gives rb8. ContactModes is parsed from the same mode text so the two fields agree.
TFTDIinterface relayBoard(const QString& serial, int first, int last, const char* mode)
{
    TFTDIinterface d(serial);
    d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
    d.setRelayBoard(last - first + 1 == 4 ? TRelayboard::rb4 : TRelayboard::rb8);
    d.FirstRelay = static_cast<std::uint16_t>(first);
    d.LastRelay = static_cast<std::uint16_t>(last);
    d.ContactMode = QString::fromLatin1(mode);
    parseContactMode(d.ContactMode, &d.ContactModes);
    return d;
}

// The map is captured by value, so the returned lookup stays valid after the caller's map is gone.
// A serial that is not in the map gives nullopt.
DeviceDefinitionLookup lookupOf(std::map<QString, TFTDIinterface> defs)
{
    return [defs](const QString& serial) -> std::optional<TFTDIinterface> {
        auto it = defs.find(serial);
        if (it == defs.end())
            return std::nullopt;
        return it->second;
    };
}

// Records the per-relay calls of the cycle; can throw for one relay.
class SpyLogic final : public ConditionLogic {
public:
    // Each entry is the kind of step and its row, in the order the engine made the calls.
    std::vector<std::pair<QString, int>> calls;
    // Evaluating this row throws. The default 0 matches none of the rows these tests give a
    // condition, since those start at 1.
    int throwForRow = 0;
    // Runs inside evaluation before the throw check, so a test can act in the middle of a tick.
    std::function<void(AutomationEngine&, int row)> onEvaluate;

    void ReadTDelayTimer(AutomationEngine&, RelayObject&, int row) override { calls.push_back({"delay", row}); }
    void ReadTimerweeklyStatuses(AutomationEngine&, RelayObject&, int row) override { calls.push_back({"weekly", row}); }
    void ReadTimerPulseStatuses(AutomationEngine&, RelayObject&, int row) override { calls.push_back({"pulse", row}); }
    // The call is recorded and the hook runs before any throw, so a failing row still counts as
    // evaluated.
    void ProveriUslove(AutomationEngine& e, RelayObject&, int row, RelayOutputDriver::Handle) override
    {
        calls.push_back({"evaluate", row});
        if (onEvaluate)
            onEvaluate(e, row);
        if (row == throwForRow)
            throw std::runtime_error("boom");
    }
    void ReadSinglePulse(AutomationEngine&, RelayObject&, int row) override { calls.push_back({"single", row}); }

    // Counts the recorded calls of one kind by adding the bool result of each comparison.
    int count(const QString& what) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.first == what;
        return n;
    }
};

// Members are built in declaration order, and each takes a reference to the one before it. The
// simulator must come first and the engine last.
class EngineTest : public ::testing::Test {
protected:
    // Two simulated chips, with serials HA1 and HA2.
    SimulatedD2xx sim{{{"HA1"}, {"HA2"}}};
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    QStringList logFile;

    void SetUp() override
    {
        // Stops close the boards without the real half second before the
        // resets (tests/boards checks that wait).
        boards.setCloseWait([](std::chrono::milliseconds) {});
        // Stops the engine's own tick source so that only the test's tick() calls run the cycle.
        engine.setStartTickSource(false);
        // HA1 holds relays 1–8 in normal contact mode and HA2 holds relays 9–12 in cmFirstFour
        // mode, 12 relays in all.
        engine.setDeviceDefinitions(lookupOf({{"HA1", relayBoard("HA1", 1, 8, "cmNormal")},
                                              {"HA2", relayBoard("HA2", 9, 12, "cmFirstFour")}}));
        // Every error line the engine appends is collected here, so tests can compare the file
        // with ErrorList.
        engine.setErrorLogAppender([this](const QString& line) { logFile << line; });
    }

    // Passes the engine's current tick-source id so the tick is not dropped as stale. The counter
    // defaults to 1.
    void tick(std::uint32_t counter = 1) { engine.onTick(engine.currentTickSourceId(), counter); }

    // Column 1 takes the relay number in plain decimal and column 3 the condition type, "0" by
    // default. A padded number such as "04" is not matched; see
    // RowsWithoutRelayNumberOrBoardAreSkipped.
    void setCondition(int relay, const QString& type = QStringLiteral("0"))
    {
        engine.table().setCell(relay, 1, QString::number(relay));
        engine.table().setCell(relay, 3, type);
    }
};

// Start drives the pins preset to 0xFF down to 0 and sets async bit-bang mode. It binds relay 8 to
// HA1 and relay 9 to HA2. Until the first tick, relays report no running board and no snapshot is
// published.
TEST_F(EngineTest, StartOpensBoardsAllOffAndBindsRelays)
{
    sim.setPins("HA1", 0xFF);
    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    EXPECT_TRUE(sim.isOpen("HA1"));
    EXPECT_TRUE(sim.isOpen("HA2"));
    EXPECT_EQ(sim.bitMode("HA1"), FT_BITMODE_ASYNC_BITBANG);
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    EXPECT_EQ(engine.relayCount(), 12);
    EXPECT_EQ(engine.relay(8)->ftID, QStringLiteral("HA1"));
    EXPECT_EQ(engine.relay(9)->ftID, QStringLiteral("HA2"));
    EXPECT_EQ(engine.FNumberOfAssignedRelays, 12);
    EXPECT_EQ(engine.statusPanel(1), QStringLiteral("Assigned relays: 12"));
    EXPECT_EQ(engine.statusPanel(2), QStringLiteral("Active relays: 12"));
    EXPECT_TRUE(engine.relay(1)->hasNoRunningBoard());
    EXPECT_EQ(engine.web().errorServerResponse(), QStringLiteral("Starting program..."));
    EXPECT_TRUE(engine.web().jsonResponse().isEmpty());
    EXPECT_FALSE(engine.acStartEnabled());
    EXPECT_TRUE(engine.acStopEnabled());
}

// In Both mode the assigned and active counts share a single panel line.
TEST_F(EngineTest, BothModePanelText)
{
    engine.settings().mode = ApplicationMode::Both;
    engine.acStartExecute();
    EXPECT_EQ(engine.statusPanel(1), QStringLiteral("Assigned:12 Active:12 relays"));
}

// A one-board engine with relays 1–2. Pin value 0x01 sets bit 0, so Relay1 reads "1". A non-empty
// column 40 on row 1 gives Relay1 "YES" in the third field, while Relay2, with no text there, gets
// "NO".
TEST_F(EngineTest, SnapshotBytes)
{
    SimulatedD2xx one{{{"ONE"}}};
    RelayOutputDriver d{one};
    BoardSession b{d};
    AutomationEngine e{d, b, clock};
    e.setStartTickSource(false);
    e.setDeviceDefinitions(lookupOf({{"ONE", relayBoard("ONE", 1, 2, "cmNormal")}}));
    e.acStartExecute();
    e.table().setCell(1, 40, QStringLiteral("Relay1 follows something"));
    one.setPins("ONE", 0x01);
    e.onTick(e.currentTickSourceId(), 1);
    EXPECT_EQ(e.web().jsonResponse(), QStringLiteral(R"({"relay":[["Relay1","1","YES"],["Relay2","0","NO"]]})"));
    EXPECT_TRUE(e.relay(1)->Status());
    EXPECT_FALSE(e.relay(1)->hasNoRunningBoard());
}

// With two open boards the snapshot repeats the relay list once per device, so Relay1 and Relay12
// each occur twice.
TEST_F(EngineTest, SeveralDevicesGiveOneEntryPerDevice)
{
    engine.acStartExecute();
    tick();
    const QString json = engine.web().jsonResponse();
    EXPECT_EQ(json.count(QStringLiteral("[\"Relay1\",")), 2);
    EXPECT_EQ(json.count(QStringLiteral("[\"Relay12\",")), 2);
}

// With no relays the snapshot holds a placeholder Relay0 entry with unquoted zeros. "°C" becomes
// "&degC", while quotes and backslashes are escaped. An empty sensor vector gives an empty
// "sensor" array, and a null pointer leaves the key out.
TEST(StatusJson, NoRelaysAndEscapingAndDegrees)
{
    EXPECT_EQ(buildStatusSnapshot({}, true, nullptr), QStringLiteral(R"({"relay":[["Relay0",0,0]]})"));
    std::vector<SensorEntry> sensors{{QStringLiteral("28A2"), QStringLiteral("21.5°C"), QStringLiteral("Living \"room\" \\")}};
    EXPECT_EQ(buildStatusSnapshot({{QStringLiteral("Relay1"), true, false}}, false, &sensors),
              QStringLiteral(R"({"relay":[["Relay1","1","NO"]],"sensor": [["28A2","21.5&degC","Living \"room\" \\"]]})"));
    std::vector<SensorEntry> none;
    EXPECT_EQ(buildStatusSnapshot({}, true, &none), QStringLiteral(R"({"relay":[["Relay0",0,0]],"sensor": []})"));
    EXPECT_EQ(buildRelayAnswer(QStringLiteral("Relay3"), false, kRelayBoardNA),
              QStringLiteral(R"({"relayid":"Relay3","statusnum":"0","statusstring":"<span class=sid style=color:red;><strong>Relay Board N/A</strong></span>"})"));
}

// A tick whose source id differs from the current one, here by 1000, publishes nothing. A tick
// with the current id does publish.
TEST_F(EngineTest, StaleTickIsIgnored)
{
    engine.acStartExecute();
    engine.onTick(engine.currentTickSourceId() + 1000, 1);
    EXPECT_TRUE(engine.web().jsonResponse().isEmpty());
    tick();
    EXPECT_FALSE(engine.web().jsonResponse().isEmpty());
}

// Relay 1 has interval 1 and relay 2 has interval 10. Across counters 1..10, every tick evaluates
// and reads the weekly timer for both relays, giving 2×10 = 20 of each. The delay step runs once
// per relay per ten-counter cycle, giving 2. The pulse step runs on each tick for relay 1 (10) and
// once for relay 2 (1).
TEST_F(EngineTest, CounterGatesDelayAndPulseSteps)
{
    auto spy = std::make_unique<SpyLogic>();
    SpyLogic* s = spy.get();
    engine.setConditionLogic(std::move(spy));
    setCondition(1);
    setCondition(2);
    engine.acStartExecute();
    engine.relay(1)->Interval = 1;
    engine.relay(2)->Interval = 10;
    for (std::uint32_t c = 1; c <= 10; ++c)
        tick(c);
    EXPECT_EQ(s->count("evaluate"), 20);
    EXPECT_EQ(s->count("weekly"), 20);
    EXPECT_EQ(s->count("delay"), 2); // once a second for each relay
    int pulse1 = 0, pulse2 = 0;
    for (const auto& c : s->calls)
        if (c.first == "pulse")
            (c.second == 1 ? pulse1 : pulse2)++;
    EXPECT_EQ(pulse1, 10);
    EXPECT_EQ(pulse2, 1);
    // A burst of queued ticks carries its own counters: nothing skipped.
    s->calls.clear();
    // Gating follows the counter value each tick carries, not how many ticks arrive. The burst 10,
    // 1, 2 therefore still runs the delay step once per relay.
    for (std::uint32_t c : {10u, 1u, 2u})
        tick(c);
    EXPECT_EQ(s->count("delay"), 2);
}

// Row 3 has no relay number and row 4 has "04", so neither is evaluated even though both have a
// condition type.
TEST_F(EngineTest, RowsWithoutRelayNumberOrBoardAreSkipped)
{
    auto spy = std::make_unique<SpyLogic>();
    SpyLogic* s = spy.get();
    engine.setConditionLogic(std::move(spy));
    engine.table().setCell(3, 3, QStringLiteral("0")); // no cell 1
    engine.table().setCell(4, 1, QStringLiteral("04")); // not a component name
    engine.table().setCell(4, 3, QStringLiteral("0"));
    engine.acStartExecute();
    tick();
    EXPECT_EQ(s->count("evaluate"), 0);
}

// While paused, the board is still read: pin 0x04 sets bit 2, so relay 3 turns on. The snapshot
// stays unpublished and the error response reports the pause. A second pause call resumes the
// program, and the next tick publishes again.
TEST_F(EngineTest, PauseKeepsStatusButHidesSnapshot)
{
    engine.acStartExecute();
    engine.acpauseExecute();
    EXPECT_EQ(engine.statusPanel(1), QStringLiteral("PAUSED"));
    sim.setPins("HA1", 0x04);
    tick();
    EXPECT_TRUE(engine.relay(3)->Status());
    EXPECT_TRUE(engine.web().jsonResponse().isEmpty());
    EXPECT_EQ(engine.web().errorServerResponse(), QStringLiteral("Program is paused"));
    engine.acpauseExecute();
    EXPECT_EQ(engine.statusPanel(1), QStringLiteral("RUNS"));
    tick();
    EXPECT_FALSE(engine.web().jsonResponse().isEmpty());
}

// Relay 2 is switched on as bit 1 (0x02) and the clock moves 65 000 ms, which reads as 1 min 5
// sec. Stop drives the pins to 0, then resets and closes each of the two boards once, so each
// count is 2. It gives the relays the stopped look and the relay count 0. The relay objects stay,
// and a new Start rebinds them.
TEST_F(EngineTest, StopSwitchesOffClosesAndReportsDuration)
{
    engine.acStartExecute();
    engine.toggleRelay(2);
    ASSERT_EQ(*sim.pins("HA1"), 0x02);
    clock.advanceMs(65'000);
    sim.resetCounters();
    engine.acStopExecute();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    EXPECT_EQ(sim.calls(D2xxCall::ResetPort), 2);
    EXPECT_EQ(sim.calls(D2xxCall::Close), 2);
    EXPECT_FALSE(sim.isOpen("HA1"));
    EXPECT_EQ(engine.statusPanel(1), QStringLiteral("STOPPED"));
    EXPECT_EQ(engine.statusPanel(2), QStringLiteral("Duration: 0 days, 0 hours, 1 min, 5 sec"));
    EXPECT_EQ(engine.web().errorServerResponse(), QStringLiteral("Program is stopped"));
    EXPECT_EQ(engine.boardStatus().text, QStringLiteral("Connection aborted"));
    EXPECT_EQ(engine.relay(2)->panelMode(), RelayPanelMode::Stopped);
    EXPECT_EQ(engine.relay(2)->look().panelColor, colors::grey);
    EXPECT_EQ(engine.relay(2)->look().fontColor, colors::black);
    EXPECT_EQ(engine.relay(2)->look().nameLabelColor, colors::white) << "the name label keeps its own font";
    EXPECT_EQ(engine.relayCount(), 0);
    // Relays survive Stop; a second Start rebinds them.
    engine.acStartExecute();
    EXPECT_TRUE(engine.relay(2)->hasNoRunningBoard());
}

// In cmNormal, relay 3 is bit 2 (0x04). On HA2 in cmFirstFour, relay 10 is the second relay of
// 9..12, so bit 1 (0x02). Switching all on fills eight bits on HA1 (0xFF) but only the low four on
// HA2 (0x0F).
TEST_F(EngineTest, HandSwitchingUsesEachBoardsContactMode)
{
    EXPECT_FALSE(engine.toggleRelay(1)) << "needs running boards";
    engine.acStartExecute();
    engine.toggleRelay(3);
    engine.toggleRelay(10);
    EXPECT_EQ(*sim.pins("HA1"), 0x04);
    EXPECT_EQ(*sim.pins("HA2"), 0x02);
    engine.toggleRelay(3);
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    engine.SverelejiON1Click();
    EXPECT_EQ(*sim.pins("HA1"), 0xFF);
    EXPECT_EQ(*sim.pins("HA2"), 0x0F);
    engine.SvirelejiOFF1Click();
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    EXPECT_EQ(*sim.pins("HA2"), 0x00);
}

// With DragWithCtrl a Ctrl-click does not switch and a plain click toggles. OnOffWithCtrl is the
// reverse.
TEST_F(EngineTest, ClickTogglesByTheCtrlSetting)
{
    engine.acStartExecute();
    engine.settings().click = ClickSetting::DragWithCtrl;
    engine.relayClicked(1, true);
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    engine.relayClicked(1, false);
    EXPECT_EQ(*sim.pins("HA1"), 0x01);
    engine.settings().click = ClickSetting::OnOffWithCtrl;
    engine.relayClicked(1, false);
    EXPECT_EQ(*sim.pins("HA1"), 0x01);
    engine.relayClicked(1, true);
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
}

// The enum values are fixed at 0 and 1, and the default is OnOffWithCtrl, so a plain click leaves
// a relay alone until the setting changes.
TEST_F(EngineTest, PlainClickNeverSwitchesByDefault)
{
    EXPECT_EQ(static_cast<int>(ClickSetting::OnOffWithCtrl), 0) << "ClickMode 0";
    EXPECT_EQ(static_cast<int>(ClickSetting::DragWithCtrl), 1);
    EXPECT_EQ(EngineSettings{}.click, ClickSetting::OnOffWithCtrl);
    engine.acStartExecute();
    engine.relayClicked(1, false);
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    engine.relayClicked(1, true);
    EXPECT_EQ(*sim.pins("HA1"), 0x01);
}

// For each of the four setting and Ctrl combinations, the click plus double-click must flip only
// bit 1 relative to the pins before the gesture: one net toggle.
TEST_F(EngineTest, DoubleClickIsOneToggleWhateverTheClickSetting)
{
    engine.acStartExecute();
    for (ClickSetting setting : {ClickSetting::OnOffWithCtrl, ClickSetting::DragWithCtrl}) {
        engine.settings().click = setting;
        for (bool ctrl : {false, true}) {
            const std::uint8_t before = *sim.pins("HA1");
            // The gesture: the click of its first release, then the double-click.
            engine.relayClicked(2, ctrl);
            engine.relayDoubleClicked(2, ctrl);
            EXPECT_EQ(*sim.pins("HA1"), before ^ 0x02)
                << "setting " << static_cast<int>(setting) << ", ctrl " << ctrl;
        }
    }
}

// Row 5 is condition type 2 with column 53 set to "3". A hand toggle calls the single-pulse step
// once and leaves SinglePulseArmed at 0.
TEST_F(EngineTest, HandToggleOfSinglePulseOpensItsWindow)
{
    auto spy = std::make_unique<SpyLogic>();
    SpyLogic* s = spy.get();
    engine.setConditionLogic(std::move(spy));
    setCondition(5, QStringLiteral("2"));
    engine.table().setCell(5, 53, QStringLiteral("3"));
    engine.acStartExecute();
    engine.toggleRelay(5);
    EXPECT_EQ(s->count("single"), 1);
    EXPECT_EQ(engine.timer(5).SinglePulseArmed, 0);
}

// A web request for a relay with no condition is applied on the next tick and then cleared from
// the pending slot. The text answer is available only after timerwebclickTimer runs.
TEST_F(EngineTest, WebToggleOfRelayWithoutCondition)
{
    engine.acStartExecute();
    engine.web().SetRelay(QStringLiteral("Relay2"));
    tick();
    EXPECT_EQ(*sim.pins("HA1"), 0x02);
    EXPECT_TRUE(engine.web().selectRelay().isEmpty());
    engine.timerwebclickTimer();
    EXPECT_EQ(engine.web().relayResponse(),
              QStringLiteral(R"({"relayid":"Relay2","statusnum":"1","statusstring":"Relay2 is <strong>ON</strong>"})"));
    // Asking again toggles it back.
    engine.web().SetRelay(QStringLiteral("Relay2"));
    tick();
    engine.timerwebclickTimer();
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    EXPECT_TRUE(engine.web().relayResponse().contains(QStringLiteral("is <strong>OFF</strong>")));
}

// Uses the real event loop. The answer is absent right after the tick, and the loop polls in 20 ms
// slices for up to 2 s. The test requires at least 150 ms to pass before the answer appears.
TEST_F(EngineTest, WebToggleAnswersAfter200ms)
{
    engine.acStartExecute();
    engine.web().SetRelay(QStringLiteral("Relay1"));
    tick();
    EXPECT_TRUE(engine.web().relayResponse().isEmpty());
    QElapsedTimer t;
    t.start();
    while (engine.web().relayResponse().isEmpty() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(t.elapsed(), 150);
    EXPECT_TRUE(engine.web().relayResponse().contains(QStringLiteral("\"statusnum\":\"1\"")));
}

// A relay that has a condition is not switched from the web. The request is answered and cleared
// on the same tick.
TEST_F(EngineTest, WebRequestForRelayWithCondition)
{
    setCondition(4);
    engine.acStartExecute();
    engine.web().SetRelay(QStringLiteral("Relay4"));
    tick();
    EXPECT_EQ(*sim.pins("HA1"), 0x00);
    EXPECT_EQ(engine.web().relayResponse(),
              QStringLiteral(R"({"relayid":"Relay4","statusnum":"0","statusstring":"Status depend of conditions"})"));
    EXPECT_TRUE(engine.web().selectRelay().isEmpty());
}

// HA2 claims relays 20–23, yet there are still 12 relay objects. Relays 9–12 have no board, so
// only 8 are assigned.
TEST_F(EngineTest, WebRequestForRelayWithoutBoardSaysBoardNA)
{
    // The second board claims relays 20-23: relays 9-12 exist without a board.
    engine.setDeviceDefinitions(lookupOf({{"HA1", relayBoard("HA1", 1, 8, "cmNormal")},
                                          {"HA2", relayBoard("HA2", 20, 23, "cmFirstFour")}}));
    engine.acStartExecute();
    ASSERT_EQ(engine.relayCount(), 12);
    EXPECT_TRUE(engine.relay(10)->ftID.isEmpty());
    EXPECT_EQ(engine.FNumberOfAssignedRelays, 8);
    // The pause shows that a request for a relay without a board is answered even while the
    // program is paused.
    engine.acpauseExecute(); // settled even while paused
    engine.web().SetRelay(QStringLiteral("Relay10"));
    tick();
    EXPECT_EQ(engine.web().relayResponse(), buildRelayAnswer(QStringLiteral("Relay10"), false, kRelayBoardNA));
    EXPECT_TRUE(engine.web().selectRelay().isEmpty());
}

// A name that matches no relay is neither answered nor cleared. It stays pending.
TEST_F(EngineTest, RequestForUnknownNameStaysPending)
{
    engine.acStartExecute();
    engine.web().SetRelay(QStringLiteral("Relay77"));
    tick();
    EXPECT_EQ(engine.web().selectRelay(), QStringLiteral("Relay77"));
}

// While Relay2 is pending, the hook writes Relay10 during the first evaluation. The tick settles
// only Relay2 and keeps Relay10 for the next tick. That tick switches bit 1 on HA2, since relay 10
// is that board's second relay.
TEST_F(EngineTest, RequestWrittenDuringTickIsNotLostNorMisrouted)
{
    auto spy = std::make_unique<SpyLogic>();
    SpyLogic* s = spy.get();
    setCondition(1);
    bool written = false;
    s->onEvaluate = [&](AutomationEngine& e, int) {
        if (!written) {
            e.web().SetRelay(QStringLiteral("Relay10")); // as a web thread would, mid-tick
            written = true;
        }
    };
    engine.setConditionLogic(std::move(spy));
    engine.acStartExecute();
    engine.web().SetRelay(QStringLiteral("Relay2"));
    tick();
    EXPECT_EQ(*sim.pins("HA1"), 0x02);
    EXPECT_EQ(*sim.pins("HA2"), 0x00);
    EXPECT_EQ(engine.web().selectRelay(), QStringLiteral("Relay10"));
    tick();
    EXPECT_EQ(*sim.pins("HA2"), 0x02);
    EXPECT_EQ(*sim.pins("HA1"), 0x02);
}

// Row 2 throws on every tick, yet row 3 is still evaluated all 10 times. The first failure logs
// one line and sets panel 3 to the message. Stop then logs the 9 repeats, which are the 10
// failures minus the one already logged.
TEST_F(EngineTest, FailingRelayDoesNotStopTheOthersAndRepeatsAreCounted)
{
    auto spy = std::make_unique<SpyLogic>();
    SpyLogic* s = spy.get();
    s->throwForRow = 2;
    engine.setConditionLogic(std::move(spy));
    setCondition(2);
    setCondition(3);
    engine.acStartExecute();
    for (std::uint32_t c = 1; c <= 10; ++c)
        tick(c);
    int evaluated3 = 0;
    for (const auto& c : s->calls)
        evaluated3 += c.first == "evaluate" && c.second == 3;
    EXPECT_EQ(evaluated3, 10);
    EXPECT_EQ(engine.statusPanel(3), QStringLiteral("boom"));
    ASSERT_EQ(engine.ErrorList().size(), 1);
    EXPECT_TRUE(engine.ErrorList().first().endsWith(QStringLiteral(": Software (relay conditions) error(boom)")));
    EXPECT_EQ(logFile, engine.ErrorList());
    engine.acStopExecute();
    ASSERT_EQ(engine.ErrorList().size(), 2);
    EXPECT_TRUE(engine.ErrorList().last().contains(QStringLiteral("repeated 9 times")));
}

// Throws a message of its own for each row listed.
class FailingRowsLogic final : public ConditionLogic {
public:
    // Rows whose evaluation throws "boom <row>".
    std::set<int> failing;
    void ReadTDelayTimer(AutomationEngine&, RelayObject&, int) override {}
    void ReadTimerweeklyStatuses(AutomationEngine&, RelayObject&, int) override {}
    void ReadTimerPulseStatuses(AutomationEngine&, RelayObject&, int) override {}
    void ProveriUslove(AutomationEngine&, RelayObject&, int row, RelayOutputDriver::Handle) override
    {
        if (failing.count(row))
            throw std::runtime_error("boom " + std::to_string(row));
    }
    void ReadSinglePulse(AutomationEngine&, RelayObject&, int) override {}
};

// Repeats are counted separately for each relay and message. Relay 3 fails on 10+10+1+1 = 22
// ticks, so Stop reports 22-1 = 21 repeats. Relay 2's second failure has no repeats yet, so Stop
// logs nothing for it.
TEST_F(EngineTest, RepeatsAreCountedPerRelayAndMessage)
{
    auto logic = std::make_unique<FailingRowsLogic>();
    FailingRowsLogic* l = logic.get();
    l->failing = {2, 3};
    engine.setConditionLogic(std::move(logic));
    setCondition(2);
    setCondition(3);
    engine.acStartExecute();
    std::uint32_t counter = 0;
    const auto ticks = [&](int n) {
        // counter % 10 + 1 cycles 1..10: 0 gives 1, 9 gives 10 and 10 gives 1 again.
        for (int i = 0; i < n; ++i)
            tick(counter = counter % 10 + 1);
    };
    const QString error = QStringLiteral(": Software (relay conditions) error(");
    ticks(10);
    ASSERT_EQ(engine.ErrorList().size(), 2) << "two failing relays: one line each, not 20";
    EXPECT_TRUE(engine.ErrorList()[0].endsWith(error + "boom 2)"));
    EXPECT_TRUE(engine.ErrorList()[1].endsWith(error + "boom 3)"));

    // Relay 2 recovers: once a whole counter cycle has passed, its count is logged.
    l->failing = {3};
    // After relay 2's last failure, ten more ticks, a full counter cycle, pass without a log line.
    // The eleventh tick writes its count of 9.
    ticks(10);
    EXPECT_EQ(engine.ErrorList().size(), 2);
    ticks(1);
    ASSERT_EQ(engine.ErrorList().size(), 3);
    EXPECT_TRUE(engine.ErrorList()[2].endsWith(error + "boom 2) repeated 9 times"));
    // It fails again later: a new occurrence, logged again.
    l->failing = {2, 3};
    ticks(1);
    ASSERT_EQ(engine.ErrorList().size(), 4);
    EXPECT_TRUE(engine.ErrorList()[3].endsWith(error + "boom 2)"));

    engine.acStopExecute();
    ASSERT_EQ(engine.ErrorList().size(), 5) << "Stop logs the count still open; relay 2's new one has none";
    EXPECT_TRUE(engine.ErrorList()[4].endsWith(error + "boom 3) repeated 21 times"));
    EXPECT_EQ(logFile, engine.ErrorList());
}

// Row 6 has type 2 with column 52 "1" and column 53 "0". Start loads pulse countdowns 0, 1 and 4
// from columns 41, 42 and 47. Column 48 does not parse, so index 5 keeps 42, and phase flags are
// cleared. Row 7, with column 53 "2", starts its delay timer from column 30 = 90.
TEST_F(EngineTest, StartPrimesPulseAndDelayTimers)
{
    setCondition(6, QStringLiteral("2"));
    engine.table().setCell(6, 52, QStringLiteral("1"));
    engine.table().setCell(6, 53, QStringLiteral("0"));
    engine.table().setCell(6, 41, QStringLiteral("5"));
    engine.table().setCell(6, 42, QStringLiteral("3"));
    engine.table().setCell(6, 47, QStringLiteral("7"));
    engine.table().setCell(6, 48, QStringLiteral("x")); // does not parse: left as it was
    engine.timer(6).PulseCountdown[5] = 42;
    engine.timer(6).PulsePhaseActive[1] = true;
    setCondition(7, QStringLiteral("2"));
    engine.table().setCell(7, 52, QStringLiteral("1"));
    engine.table().setCell(7, 53, QStringLiteral("2"));
    engine.table().setCell(7, 30, QStringLiteral("90"));
    engine.acStartExecute();
    const RelayTimerState& p = engine.timer(6);
    EXPECT_EQ(p.PulseCountdown[0], 5);
    EXPECT_EQ(p.PulseCountdown[1], 3);
    EXPECT_EQ(p.PulseCountdown[4], 7);
    EXPECT_EQ(p.PulseCountdown[5], 42);
    EXPECT_FALSE(p.PulsePhaseActive[1]);
    EXPECT_EQ(engine.timer(7).DelayTimer.Remaining, 90);
    EXPECT_EQ(engine.timer(7).DelayTimer.Running, 1);
}

// Row 4 is a 30 s delay whose reset relay is Relay9. With relay 9 off, a tick leaves the stopped
// timer alone. Once relay 9 is on, the next tick restarts the timer at 30.
TEST_F(EngineTest, DelayRestartsWhileItsResetRelayIsOn)
{
    setCondition(4, QStringLiteral("2"));
    engine.table().setCell(4, 30, QStringLiteral("30"));
    engine.table().setCell(4, 32, QStringLiteral("Relay9"));
    engine.acStartExecute();
    engine.timer(4).DelayTimer = {3, 0};
    tick();
    EXPECT_EQ(engine.timer(4).DelayTimer.Running, 0);
    engine.toggleRelay(9);
    tick();
    EXPECT_EQ(engine.timer(4).DelayTimer.Running, 1);
    EXPECT_EQ(engine.timer(4).DelayTimer.Remaining, 30);
}

// The reset works on a type-1 row too. It loads column 30 (12), starts the timer and records the
// row in FTempEdit. Row 6 has no condition, so the call returns false.
TEST_F(EngineTest, ResetDelayTimerFindsTheRow)
{
    setCondition(5, QStringLiteral("1")); // not a delay: still reset
    engine.table().setCell(5, 30, QStringLiteral("12"));
    engine.acStartExecute();
    EXPECT_TRUE(engine.mnresetClick(5));
    EXPECT_EQ(engine.timer(5).DelayTimer.Running, 1);
    EXPECT_EQ(engine.timer(5).DelayTimer.Remaining, 12);
    EXPECT_EQ(engine.FTempEdit, 5);
    EXPECT_FALSE(engine.mnresetClick(6));
}

// When OpenEx fails, the program stays stopped with the board error set and the restarter enabled.
// The status shows the red retry text, and hand toggles are refused.
TEST_F(EngineTest, OpenFailureLeavesProgramStopped)
{
    sim.failCall(D2xxCall::OpenEx, FT_DEVICE_NOT_FOUND);
    engine.acStartExecute();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(engine.FBoardError);
    EXPECT_TRUE(engine.restarterEnabled());
    EXPECT_EQ(engine.boardStatus().text, QStringLiteral("Try again - Device not found..."));
    EXPECT_EQ(engine.boardStatus().color, colors::red);
    EXPECT_FALSE(engine.toggleRelay(1));
}

// A bit-mode failure fails the whole Start, and HA1, which had already been opened, ends up
// closed.
TEST_F(EngineTest, SetBitModeFailureFailsStartAndClosesWhatWasOpened)
{
    sim.failCall(D2xxCall::SetBitMode, FT_IO_ERROR);
    engine.acStartExecute();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(engine.FBoardError);
    EXPECT_FALSE(sim.isOpen("HA1"));
    EXPECT_EQ(engine.boardStatus().text, QStringLiteral("Try again - General IO error..."));
}

// With no chips at all, the board status and the web error both show the not-detected message.
TEST_F(EngineTest, NoDevicesMeansNotDetected)
{
    SimulatedD2xx none;
    RelayOutputDriver d{none};
    BoardSession b{d};
    AutomationEngine e{d, b, clock};
    e.setStartTickSource(false);
    e.acStartExecute();
    EXPECT_FALSE(e.isRunning());
    EXPECT_EQ(e.boardStatus().text, QStringLiteral("Not detected FTDI devices..."));
    EXPECT_EQ(e.web().errorServerResponse(), QStringLiteral("Not detected FTDI devices..."));
}

// Both chips have definitions that are not relay boards. The hint names the chip count, 2, and the
// snapshot is the Relay0 placeholder.
TEST_F(EngineTest, ChipsButNoRelayBoardShowTheHint)
{
    TFTDIinterface other(QStringLiteral("HA1"));
    engine.setDeviceDefinitions(lookupOf({{"HA1", other}, {"HA2", other}}));
    engine.acStartExecute();
    EXPECT_TRUE(engine.relayHintVisible());
    EXPECT_EQ(engine.relayHintText(),
              QStringLiteral("There is a 2 FTDI devices detected, but none defined as relay board...\r\n\r\nCLICK HERE to define connected devices."));
    tick();
    EXPECT_EQ(engine.web().jsonResponse(), QStringLiteral(R"({"relay":[["Relay0",0,0]]})"));
}

// Fourteen eight-relay boards claim 14×8 = 112 relays. Only 96 are kept, so relay 97 is null and
// missing from the snapshot.
TEST_F(EngineTest, RelayCountIsClampedTo96)
{
    std::vector<SimulatedBoardSpec> specs;
    for (int i = 0; i < 14; ++i)
        specs.push_back({"B" + std::to_string(i)});
    SimulatedD2xx many(specs);
    RelayOutputDriver d{many};
    BoardSession b{d};
    AutomationEngine e{d, b, clock};
    e.setStartTickSource(false);
    e.setDeviceDefinitions(consecutiveEightRelayBoards());
    e.acStartExecute(); // 14 eight-relay boards claim 112 relays
    EXPECT_EQ(e.relayCount(), 96);
    EXPECT_EQ(e.relay(97), nullptr);
    e.onTick(e.currentTickSourceId(), 1);
    EXPECT_FALSE(e.web().jsonResponse().contains(QStringLiteral("Relay97")));
}

// With all 12 relays conditioned, a tick reads each board once (2 GetBitMode calls) and writes
// nothing.
TEST_F(EngineTest, OneReadPerBoardPerTick)
{
    for (int n = 1; n <= 12; ++n)
        setCondition(n);
    engine.acStartExecute();
    sim.resetCounters();
    tick();
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 2);
    EXPECT_EQ(sim.calls(D2xxCall::Write), 0);
}

// A failed read still costs one call per board, and that result serves the rest of the tick. The
// next tick reads again, bringing the total to 4.
TEST_F(EngineTest, FailingBoardIsReadOncePerTickToo)
{
    for (int n = 1; n <= 12; ++n)
        setCondition(n);
    engine.acStartExecute();
    sim.failCall(D2xxCall::GetBitMode, FT_IO_ERROR);
    sim.resetCounters();
    tick();
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 2) << "one failed read per board, kept for the tick";
    EXPECT_EQ(sim.calls(D2xxCall::Write), 0);
    tick();
    EXPECT_EQ(sim.calls(D2xxCall::GetBitMode), 4) << "the next tick asks the board again";
    sim.failCall(D2xxCall::GetBitMode, FT_OK);
}

// The panel colour goes navy when new, green when on and relayBlue when off. A thermostat with
// "Sensor N/A" timer text shows the timer pictures, with a yellow timer label when off and white
// when on. An empty name does not replace "Pump". relayBlue packs to 0x3777BE.
TEST(RelayObjectLook, ColoursByFunctionAndState)
{
    RelayObject r(3);
    EXPECT_EQ(r.look().panelColor, colors::navy);
    r.SetStatus(true);
    EXPECT_EQ(r.look().panelColor, colors::green);
    EXPECT_EQ(r.look().picture, RelayPicture::Close);
    r.SetStatus(false);
    EXPECT_EQ(r.look().panelColor, colors::relayBlue);
    EXPECT_EQ(r.look().picture, RelayPicture::Open);
    r.SetTipRelea(TtipRelea::rtThermostat);
    r.SetTajmerTekst(QStringLiteral("Sensor N/A"));
    EXPECT_EQ(r.look().picture, RelayPicture::OnTimer);
    EXPECT_EQ(r.look().timerLabelColor, colors::yellow);
    r.SetStatus(true);
    EXPECT_EQ(r.look().timerLabelColor, colors::white);
    EXPECT_EQ(r.look().picture, RelayPicture::OfTimer);
    r.SetftNaziv(QStringLiteral("Pump"));
    r.SetftNaziv(QString());
    EXPECT_EQ(r.ftNaziv(), QStringLiteral("Pump"));
    EXPECT_EQ(relayListText(r), QStringLiteral("Relay3 (Pump)"));
    EXPECT_EQ(colors::toRgb(colors::relayBlue), 0x3777BEu);
}

// clearSelectRelayIf clears only when the name matches the current pending request. answer stores
// the response and clears the matching request.
TEST(WebExchangeTest, ClearOnlyWhatWasSettled)
{
    WebExchange w;
    EXPECT_EQ(w.errorServerResponse(), QStringLiteral("Program not started"));
    w.SetRelay(QStringLiteral("Relay1"));
    w.SetRelay(QStringLiteral("Relay2"));
    EXPECT_FALSE(w.clearSelectRelayIf(QStringLiteral("Relay1")));
    EXPECT_EQ(w.selectRelay(), QStringLiteral("Relay2"));
    w.answer(QStringLiteral("Relay2"), QStringLiteral("{}"));
    EXPECT_TRUE(w.selectRelay().isEmpty());
    EXPECT_EQ(w.relayResponse(), QStringLiteral("{}"));
}

// Rows run up to 96 and columns up to 150. Writes outside those bounds, including negative rows,
// are dropped, and reads there return empty. clearAll empties every cell.
TEST(ConditionTableTest, BoundsChecked)
{
    ConditionTable t;
    t.setCell(97, 0, QStringLiteral("x"));
    t.setCell(1, 151, QStringLiteral("x"));
    t.setCell(-1, 0, QStringLiteral("x"));
    EXPECT_TRUE(t.cell(97, 0).isEmpty());
    EXPECT_TRUE(t.cell(1, 151).isEmpty());
    t.setCell(96, 150, QStringLiteral("last"));
    EXPECT_EQ(t.cell(96, 150), QStringLiteral("last"));
    t.clearAll();
    EXPECT_TRUE(t.cell(96, 150).isEmpty());
}

} // namespace
