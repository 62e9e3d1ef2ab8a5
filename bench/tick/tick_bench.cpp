// One full automation tick: 96 relays on 12 simulated eight-relay boards,
// every row holding a condition. Reports CPU time per tick and D2XX calls
// per tick, with and without a simulated USB latency per call.

#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "support/full_installation.h"

#include <benchmark/benchmark.h>

using namespace ha;
using namespace ha::d2xx;

namespace {

void runTicks(benchmark::State& state, std::chrono::microseconds latency)
{
    bench::RunningInstallation inst;
    inst.sim.setLatency(latency);
    inst.sim.resetCounters();
    std::uint32_t counter = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        counter = counter >= 10 ? 1 : counter + 1;
        inst.engine.onTick(inst.engine.currentTickSourceId(), counter);
        ++ticks;
    }
    const double perTick = static_cast<double>(inst.sim.totalCalls()) / static_cast<double>(ticks);
    state.counters["d2xx_calls_per_tick"] = perTick;
    state.counters["reads_per_tick"] = static_cast<double>(inst.sim.calls(D2xxCall::GetBitMode)) / ticks;
    state.counters["writes_per_tick"] = static_cast<double>(inst.sim.calls(D2xxCall::Write)) / ticks;
}

void BM_FullTick96Relays(benchmark::State& state)
{
    runTicks(state, std::chrono::microseconds(0));
}
BENCHMARK(BM_FullTick96Relays)->Unit(benchmark::kMicrosecond);

void BM_FullTick96RelaysWith1msUsbLatency(benchmark::State& state)
{
    runTicks(state, std::chrono::microseconds(1000));
}
BENCHMARK(BM_FullTick96RelaysWith1msUsbLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
