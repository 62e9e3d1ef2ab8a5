// One pass of the acquisition thread over 20 DS18B20 on the DS2480B serial
// back-end, against a simulated DS2480B on a pseudo-terminal that paces every
// byte at the baud rate set on the terminal and every 1-Wire slot, with real
// time for the conversions (750 ms wait, 12-bit sensors). The chip holds its
// answers for a latency per read turnaround, like the latency timer of a
// USB-serial chip (0, 1 and 16 ms: FTDI's default is 16). Both ways of
// reading run side by side: call by call (TmexOneWireNet) and in whole
// transactions (Ds2480bNet, what the program uses).
//
// Reported per sensor: the measured time; the wire floor, the conversion
// wait plus the busiest of the three lines (bytes to the chip, bytes from it,
// at 10 bits a byte, and the 1-Wire bus), which no protocol on this chip can
// beat; the overhead above it; the adapter's waits for an answer (round
// trips, the session's start included) and the bytes exchanged.

#include "onewire/sensor_thread.h"
#include "platform/ds2480b_adapter.h"
#include "platform/ds2480b_net.h"
#include "platform/ds2480b_sim.h"
#include "platform/onewire_sim.h"
#include "platform/tmex_net.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace ha;

namespace {

constexpr int kSensors = 20;
constexpr int kDelaytimeMs = 750;

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Arguments: latency per turnaround (ms), baud rate, 0 call by call / 1 whole transactions.
void BM_Ds2480bPass(benchmark::State& state)
{
    const int latencyMs = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    const bool blocks = state.range(2) != 0;
    state.SetLabel(blocks ? "whole transactions" : "call by call");
    auto net = std::make_shared<OneWireSimNet>(steadyMs);
    for (int i = 0; i < kSensors; ++i)
        net->add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 0x1000 + static_cast<std::uint64_t>(i) * 0x1357)))
            ->setTemperature(18.0 + 0.25 * i);
    SimulatedDs2480b chip(net);
    QString error;
    if (!chip.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    chip.setRealTiming(true);
    chip.setLatency(std::chrono::milliseconds(latencyMs));

    double perSensorMs = 0;
    double floorMs = 0;
    double roundTripsPerSensor = 0;
    double bytesPerSensor = 0;
    int failed = 0;
    for (auto _ : state) {
        auto adapter = std::make_shared<Ds2480bAdapter>(chip.devicePath(), baud);
        std::shared_ptr<OneWireNet> reader;
        if (blocks)
            reader = std::make_shared<Ds2480bNet>(adapter);
        else
            reader = std::make_shared<TmexOneWireNet>(adapter);
        const auto chipBefore = chip.counters();
        TSensorThread thread(reader, std::make_shared<SystemSensorClock>());
        thread.setPort(0, kDs2480bPortType);
        thread.setDelaytime(kDelaytimeMs);
        thread.setPauza(86'400'000);
        const auto started = std::chrono::steady_clock::now();
        thread.start();
        while (!thread.passSnapshot().EndReading)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const auto status = thread.status();
        thread.stop();
        if (thread.passSnapshot().SensorList.size() != kSensors || status.tmxError != 0)
            failed += 1;

        const auto chipAfter = chip.counters();
        const double byteMs = 10.0 * 1000.0 / baud;
        const double toChipMs = static_cast<double>(adapter->bytesWritten()) * byteMs;
        const double fromChipMs = static_cast<double>(adapter->bytesRead()) * byteMs;
        const double busMs = static_cast<double>(chipAfter.oneWireMicros - chipBefore.oneWireMicros) / 1000.0;
        perSensorMs = std::chrono::duration<double, std::milli>(elapsed).count() / kSensors;
        floorMs = kDelaytimeMs + std::max({toChipMs, fromChipMs, busMs}) / kSensors;
        roundTripsPerSensor = static_cast<double>(adapter->roundTrips()) / kSensors;
        bytesPerSensor = static_cast<double>(adapter->bytesWritten() + adapter->bytesRead()) / kSensors;
    }
    state.counters["per_sensor_ms"] = perSensorMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["overhead_ms"] = perSensorMs - floorMs;
    state.counters["overhead_pct"] = 100.0 * (perSensorMs - floorMs) / floorMs;
    state.counters["round_trips_per_sensor"] = roundTripsPerSensor;
    state.counters["bytes_per_sensor"] = bytesPerSensor;
    state.counters["failed_passes"] = failed;
}

} // namespace

BENCHMARK(BM_Ds2480bPass)
    ->ArgNames({"latency_ms", "baud", "blocks"})
    ->ArgsProduct({{0, 1, 16}, {9600, 115200}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
