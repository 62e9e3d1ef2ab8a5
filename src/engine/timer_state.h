#pragma once

#include <array>
#include <cstdint>

namespace ha {

struct DelayTimerState {
    std::int32_t Remaining = 0; // seconds
    std::int32_t Running = 0;   // 1 running, 0 run out
};

// A single pulse's window on the monotonic millisecond clock.
struct SinglePulseWindowState {
    std::uint64_t StartTick = 0;
    std::uint64_t EndTick = 0;
};

// The run-time timer state of one relay; not saved.
struct RelayTimerState {
    std::array<bool, 8> PulsePhaseActive{};          // ON1, OFF1, ... ON4, OFF4
    std::array<std::int32_t, 8> PulseCountdown{};    // remaining steps per phase
    DelayTimerState DelayTimer;
    SinglePulseWindowState SinglePulseWindow;
    std::uint8_t SinglePulseArmed = 0;
};

// Index 0 unused; relays 1..96.
using TimerStates = std::array<RelayTimerState, 97>;

} // namespace ha
