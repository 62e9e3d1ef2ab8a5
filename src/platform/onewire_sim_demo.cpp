/*
 * Builds a simulated 1-Wire net with two DS18B20 models and one DS18S20 model. Each is fed by a
 * sine-shaped temperature source, which is read at the net clock's time whenever a conversion
 * starts.
 */
#include "platform/onewire_sim_demo.h"

#include <cmath>
#include <numbers>

namespace ha {

namespace {

// Slow sine drift around a base value.
SimThermometer::TemperatureSource drift(double base, double amplitude, double periodMinutes)
{
    return [=](std::int64_t nowMs) {
        // The period is in minutes, so each minute is 60000 ms. With periodMinutes 10 and nowMs
        // 150000 the phase is π/2, and the living-room sensor reads 21.5 + 0.8 = 22.3.
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(nowMs) / (periodMinutes * 60000.0);
        return base + amplitude * std::sin(phase);
    };
}

} // namespace

RomCode demoLivingRoomRom() { return makeRomCode(0x28, 0xA2B3C4D5E6F7ULL); }
RomCode demoOutsideRom() { return makeRomCode(0x28, 0x112233445566ULL); }
RomCode demoBoilerRom() { return makeRomCode(0x10, 0xCDEF01234567ULL); }

std::shared_ptr<OneWireSimNet> makeDemoOneWireNet(OneWireSimNet::NowFn now)
{
    auto net = std::make_shared<OneWireSimNet>(std::move(now));
    net->add(std::make_shared<SimDs18b20>(demoLivingRoomRom()))->setTemperatureSource(drift(21.5, 0.8, 10));
    net->add(std::make_shared<SimDs18b20>(demoOutsideRom()))->setTemperatureSource(drift(-3.0, 2.5, 30));
    net->add(std::make_shared<SimDs18s20>(demoBoilerRom()))->setTemperatureSource(drift(55.0, 3.0, 20));
    return net;
}

} // namespace ha
