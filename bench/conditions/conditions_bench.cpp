// One full automation tick with 96 relays on 12 simulated eight-relay boards,
// every relay holding a condition: switches, the three thermostats and the
// four timers. Reports CPU time per tick and D2XX calls per tick (the driver
// reads and writes each board at most once a tick).

#include "boards/board_session.h"
#include "engine/automation_engine.h"
#include "engine/relay_condition_logic.h"
#include "engine/sensor_readings.h"
#include "expr/expression_parser.h"
#include "platform/d2xx_sim.h"


#include <benchmark/benchmark.h>

#include <map>

using namespace ha;
using namespace ha::d2xx;

namespace {

constexpr int kBoards = 12;

// Counts reads and writes per board between two marks.
class PerBoardCounter final : public D2xx {
public:
    explicit PerBoardCounter(D2xx& inner) : inner_(inner) {}
    FT_STATUS FT_ListDevices(void* a, void* b, std::uint32_t f) override { return inner_.FT_ListDevices(a, b, f); }
    FT_STATUS FT_OpenEx(const char* a, std::uint32_t f, FT_HANDLE* h) override { return inner_.FT_OpenEx(a, f, h); }
    FT_STATUS FT_SetBitMode(FT_HANDLE h, std::uint8_t m, std::uint8_t mode) override
    {
        return inner_.FT_SetBitMode(h, m, mode);
    }
    FT_STATUS FT_GetBitMode(FT_HANDLE h, std::uint8_t* pins) override
    {
        ++reads[h];
        return inner_.FT_GetBitMode(h, pins);
    }
    FT_STATUS FT_Write(FT_HANDLE h, const void* buffer, std::uint32_t size, std::uint32_t* written) override
    {
        ++writes[h];
        return inner_.FT_Write(h, buffer, size, written);
    }
    FT_STATUS FT_ResetPort(FT_HANDLE h) override { return inner_.FT_ResetPort(h); }
    FT_STATUS FT_Close(FT_HANDLE h) override { return inner_.FT_Close(h); }

    void mark()
    {
        reads.clear();
        writes.clear();
    }
    static int most(const std::map<FT_HANDLE, int>& counts)
    {
        int m = 0;
        for (const auto& [handle, n] : counts)
            m = std::max(m, n);
        return m;
    }

    std::map<FT_HANDLE, int> reads;
    std::map<FT_HANDLE, int> writes;

private:
    D2xx& inner_;
};

class MapSensors final : public SensorReadings {
public:
    std::map<QString, SensorValue> rows;
    std::optional<SensorValue> find(const QString& id) const override
    {
        const auto it = rows.find(id);
        return it == rows.end() ? std::nullopt : std::optional<SensorValue>(it->second);
    }
    bool roundCompleted() const override { return true; }

    void set(int sensor, double celsius)
    {
        rows[QStringLiteral("28000000000000%1").arg(sensor, 2, 10, QLatin1Char('0'))] =
            SensorValue{QString::number(celsius, 'f', 1) + QStringLiteral("°C"), celsius};
    }
};

QString sensorCell(int sensor)
{
    return QStringLiteral("ID28000000000000%1").arg(sensor, 2, 10, QLatin1Char('0'));
}

struct Installation {
    SimulatedD2xx sim;
    PerBoardCounter perBoard{sim};
    RelayOutputDriver driver{perBoard};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    expr::TExpressionParser parser;
    MapSensors sensors;

    Installation() : sim(boardList())
    {
        engine.setStartTickSource(false);
        engine.setDeviceDefinitions(consecutiveEightRelayBoards());
        engine.setConditionLogic(std::make_unique<RelayConditionLogic>(parser, &sensors));
        for (int s = 0; s < 8; ++s)
            sensors.set(s, 20.0 + s);
        for (int n = 1; n <= 96; ++n)
            condition(n);
        engine.acStartExecute();
        for (int n = 1; n <= 96; ++n)
            if (engine.table().cell(n, 3) == QLatin1String("2")) {
                // What loading the program does for a timer relay.
                engine.relay(n)->SetTipRelea(TtipRelea::rtTimer);
                engine.relay(n)->Interval = engine.table().cell(n, 12).toInt();
            }
    }

    void cell(int n, int c, const QString& v) { engine.table().setCell(n, c, v); }

    // Twelve relays of each kind, in blocks.
    void condition(int n)
    {
        cell(n, 0, QStringLiteral("0"));
        cell(n, 1, QString::number(n));
        cell(n, 2, QStringLiteral("1"));
        cell(n, 12, QStringLiteral("10"));
        cell(n, 40, QStringLiteral("Condition"));
        const int s = n % 8;
        switch ((n - 1) / 12) {
        case 0: // four-relay switch across boards
            cell(n, 3, QStringLiteral("0"));
            cell(n, 4, QStringLiteral("NOT"));
            cell(n, 5, QStringLiteral("Relay%1").arg(n % 96 + 1));
            cell(n, 6, QStringLiteral("AND"));
            cell(n, 7, QStringLiteral("Relay%1").arg((n + 13) % 96 + 1));
            cell(n, 8, QStringLiteral("OR NOT"));
            cell(n, 9, QStringLiteral("Relay%1").arg((n + 29) % 96 + 1));
            cell(n, 10, QStringLiteral("OR"));
            cell(n, 11, QStringLiteral("Relay%1").arg((n + 47) % 96 + 1));
            break;
        case 1: // normal thermostat, three sensors
            cell(n, 3, QStringLiteral("1"));
            cell(n, 29, QStringLiteral("0"));
            cell(n, 13, sensorCell(s));
            cell(n, 14, QStringLiteral("24.0"));
            cell(n, 15, QStringLiteral("20.0"));
            cell(n, 16, QStringLiteral("AND"));
            cell(n, 17, sensorCell((s + 1) % 8));
            cell(n, 18, QStringLiteral("25,5"));
            cell(n, 19, QStringLiteral("21.0"));
            cell(n, 20, QStringLiteral("OR"));
            cell(n, 21, sensorCell((s + 2) % 8));
            cell(n, 22, QStringLiteral("26"));
            cell(n, 23, QStringLiteral("22"));
            break;
        case 2: // differential thermostat, two conditions
            cell(n, 3, QStringLiteral("1"));
            cell(n, 29, QStringLiteral("1"));
            cell(n, 120, sensorCell(s));
            cell(n, 121, QStringLiteral(">"));
            cell(n, 122, QStringLiteral("0"));
            cell(n, 123, sensorCell((s + 3) % 8));
            cell(n, 125, QStringLiteral("1.0"));
            cell(n, 126, QStringLiteral("OR"));
            cell(n, 140, QStringLiteral("2"));
            cell(n, 127, sensorCell((s + 1) % 8));
            cell(n, 128, QStringLiteral("<"));
            cell(n, 129, QStringLiteral("1"));
            cell(n, 131, QStringLiteral("23.5"));
            break;
        case 3: // average thermostat over four sensors
            cell(n, 3, QStringLiteral("1"));
            cell(n, 29, QStringLiteral("2"));
            cell(n, 141, QStringLiteral("23.5"));
            cell(n, 142, QStringLiteral("22.5"));
            cell(n, 143, QStringLiteral("28000000000000%1;28000000000000%2;28000000000000%3;28000000000000%4")
                             .arg(s, 2, 10, QLatin1Char('0'))
                             .arg((s + 1) % 8, 2, 10, QLatin1Char('0'))
                             .arg((s + 2) % 8, 2, 10, QLatin1Char('0'))
                             .arg((s + 3) % 8, 2, 10, QLatin1Char('0')));
            break;
        case 4: // pulse timer, two intervals, 100 ms steps
            cell(n, 3, QStringLiteral("2"));
            cell(n, 12, QStringLiteral("1"));
            cell(n, 52, QStringLiteral("1"));
            cell(n, 53, QStringLiteral("0"));
            cell(n, 41, QString::number(3 + s));
            cell(n, 42, QStringLiteral("4"));
            cell(n, 43, QStringLiteral("AND"));
            cell(n, 44, QStringLiteral("2"));
            cell(n, 45, QStringLiteral("5"));
            break;
        case 5: // weekly timer, every day with two windows
            cell(n, 3, QStringLiteral("2"));
            cell(n, 52, QStringLiteral("1"));
            cell(n, 53, QStringLiteral("1"));
            for (int d = 0; d < 7; ++d) {
                static constexpr int kDays[7] = {60, 67, 74, 88, 95, 102, 109};
                const int b = kDays[d];
                cell(n, b, QString::number((d + 1) % 7 + 1));
                cell(n, b + 1, QStringLiteral("1"));
                cell(n, b + 2, QStringLiteral("08:00:00"));
                cell(n, b + 3, QStringLiteral("11:30:00"));
                cell(n, b + 4, QStringLiteral("AND"));
                cell(n, b + 5, QStringLiteral("13:00:00"));
                cell(n, b + 6, QStringLiteral("18:00:00"));
            }
            break;
        case 6: // delay timer, restarted by a switch relay
            cell(n, 3, QStringLiteral("2"));
            cell(n, 52, QStringLiteral("1"));
            cell(n, 53, QStringLiteral("2"));
            cell(n, 30, QString::number(5 + s));
            cell(n, 32, QStringLiteral("Relay%1").arg(s + 1));
            break;
        default: // single pulse
            cell(n, 2, QString());
            cell(n, 3, QStringLiteral("2"));
            cell(n, 53, QStringLiteral("3"));
            cell(n, 31, QStringLiteral("400"));
            break;
        }
    }

    static std::vector<SimulatedBoardSpec> boardList()
    {
        std::vector<SimulatedBoardSpec> s;
        for (int i = 0; i < kBoards; ++i)
            s.push_back({"COND" + std::to_string(i)});
        return s;
    }
};

void runTicks(benchmark::State& state, bool varyReadings, bool passive = false)
{
    Installation inst;
    if (passive)
        inst.engine.setConditionLogic(std::make_unique<PassiveConditionLogic>());
    if (inst.engine.relayCount() != 96) {
        state.SkipWithError("the installation did not start with 96 relays");
        return;
    }
    std::uint32_t counter = 0;
    std::int64_t ticks = 0;
    // The first ticks switch every relay to its condition's state; measure
    // the running installation after them.
    for (int i = 0; i < 20; ++i) {
        counter = counter >= 10 ? 1 : counter + 1;
        inst.clock.advanceMs(100);
        inst.engine.onTick(inst.engine.currentTickSourceId(), counter);
    }
    inst.sim.resetCounters();
    int maxReads = 0;
    int maxWrites = 0;
    int maxBoardReads = 0;
    int maxBoardWrites = 0;
    for (auto _ : state) {
        counter = counter >= 10 ? 1 : counter + 1;
        inst.clock.advanceMs(100);
        if (varyReadings)
            for (int s = 0; s < 8; ++s)
                inst.sensors.set(s, 19.0 + s * 0.7 + (ticks % 50) * 0.1);
        // Every tenth tick a web request arms a single pulse.
        if (ticks % 10 == 0)
            inst.engine.web().SetRelay(QStringLiteral("Relay%1").arg(85 + ticks / 10 % 12));
        const int reads = inst.sim.calls(D2xxCall::GetBitMode);
        const int writes = inst.sim.calls(D2xxCall::Write);
        inst.perBoard.mark();
        inst.engine.onTick(inst.engine.currentTickSourceId(), counter);
        maxBoardReads = std::max(maxBoardReads, PerBoardCounter::most(inst.perBoard.reads));
        maxBoardWrites = std::max(maxBoardWrites, PerBoardCounter::most(inst.perBoard.writes));
        maxReads = std::max(maxReads, inst.sim.calls(D2xxCall::GetBitMode) - reads);
        maxWrites = std::max(maxWrites, inst.sim.calls(D2xxCall::Write) - writes);
        ++ticks;
    }
    const double n = static_cast<double>(ticks);
    state.counters["d2xx_calls_per_tick"] = inst.sim.totalCalls() / n;
    state.counters["reads_per_tick"] = inst.sim.calls(D2xxCall::GetBitMode) / n;
    state.counters["writes_per_tick"] = inst.sim.calls(D2xxCall::Write) / n;
    state.counters["max_reads_in_a_tick"] = maxReads;
    state.counters["max_writes_in_a_tick"] = maxWrites;
    state.counters["max_reads_one_board_one_tick"] = maxBoardReads;
    state.counters["max_writes_one_board_one_tick"] = maxBoardWrites;
    state.counters["boards"] = kBoards;
    state.counters["cached_expressions"] = inst.parser.ExpressionCount();
    state.counters["logged_errors"] = inst.engine.ErrorList().size();
}

void BM_ConditionTick96Relays(benchmark::State& state)
{
    runTicks(state, false);
}
BENCHMARK(BM_ConditionTick96Relays)->Unit(benchmark::kMicrosecond);

void BM_ConditionTick96RelaysChangingReadings(benchmark::State& state)
{
    runTicks(state, true);
}
BENCHMARK(BM_ConditionTick96RelaysChangingReadings)->Unit(benchmark::kMicrosecond);

// The same installation with conditions left out: the cycle's own share
// (status pass, snapshot) for comparison.
void BM_PassiveTick96Relays(benchmark::State& state)
{
    runTicks(state, false, true);
}
BENCHMARK(BM_PassiveTick96Relays)->Unit(benchmark::kMicrosecond);

} // namespace
