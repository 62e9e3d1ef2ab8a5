#pragma once

#include "platform/onewire_sim.h"

#include <memory>

namespace ha {

// ROM codes of the demo net's sensors (byte 0 the family code, byte 7 the CRC).
RomCode demoLivingRoomRom();  // DS18B20
RomCode demoOutsideRom();     // DS18B20
RomCode demoBoilerRom();      // DS18S20

// A small net for demos and manual runs: three thermometers whose temperatures
// drift slowly with the net's clock.
std::shared_ptr<OneWireSimNet> makeDemoOneWireNet(OneWireSimNet::NowFn now);

} // namespace ha
