#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace ha {

using Scratchpad = std::array<std::uint8_t, 9>;

struct ScratchpadTemperature {
    double celsius = 0.0;
    QString resolution;
};

// DS18B20: 16-bit two's complement in 1/16 °C; resolution from byte 4. The bits a
// lower resolution leaves undefined are used as read.
ScratchpadTemperature decodeDs18b20(const Scratchpad& pad);
// DS18S20: half-degree register, refined by COUNT_REMAIN / COUNT_PER_C when the
// latter is not 0 ("Calculated mode").
ScratchpadTemperature decodeDs18s20(const Scratchpad& pad);

} // namespace ha
