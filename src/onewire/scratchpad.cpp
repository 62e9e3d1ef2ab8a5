#include "onewire/scratchpad.h"

#include "onewire/tmex_messages.h"

namespace ha {

ScratchpadTemperature decodeDs18b20(const Scratchpad& pad)
{
    int raw = pad[0] + 256 * (pad[1] & 7);
    if (pad[1] & 0x08)
        raw |= 0xF800;
    const auto value = static_cast<std::int16_t>(raw);
    return {value / 16.0, resolutionText(pad[4])};
}

ScratchpadTemperature decodeDs18s20(const Scratchpad& pad)
{
    int v = pad[0];
    if (pad[1] & 0x01)
        v |= 0xFF00;
    const auto signedValue = static_cast<std::int16_t>(v);
    const int tempRead = signedValue >> 1;  // arithmetic: -1 stays -1
    const int countRemain = pad[6];
    const int countPerC = pad[7];
    if (countPerC == 0)
        return {static_cast<double>(tempRead), kNineBitsText};
    const double t = tempRead + static_cast<double>(countPerC - countRemain) / countPerC - 0.25;
    return {t, kCalculatedModeText};
}

} // namespace ha
