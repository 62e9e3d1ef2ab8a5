#pragma once

// Command codes of the DS2480B serial 1-Wire line driver, shared by the
// adapter back-end and its simulated chip.
//
// Command mode: bit 7 set is a communication command (100 v ss p 1 single
// bit, 101 h ss 01 search accelerator, 110 x ss 01 reset, 111 t ss q 1 pulse
// when ss = 11), bit 7 clear a configuration command (0 ppp vvv 1 writes a
// parameter, 0 000 ppp 1 reads one). E1h enters data mode, where every byte
// is a 1-Wire byte; E3h returns to command mode (E3h E3h sends E3h as data).

#include <cstdint>

namespace ha::ds2480b {

inline constexpr std::uint8_t kDataMode = 0xE1;
inline constexpr std::uint8_t kCommandMode = 0xE3;
inline constexpr std::uint8_t kResetCommand = 0xC1;       // regular speed; also the timing calibration byte
inline constexpr std::uint8_t kSearchAcceleratorOn = 0xB1;
inline constexpr std::uint8_t kSearchAcceleratorOff = 0xA1;
inline constexpr std::uint8_t kSingleBit = 0x81;          // | 0x10 writes a one
inline constexpr std::uint8_t kBitOne = 0x10;
inline constexpr std::uint8_t kBitStrongPullup = 0x02;    // strong pull-up right after the slot
inline constexpr std::uint8_t kPulseTerminate = 0xF1;
// Speed bits (3-2) of the reset, single-bit and search commands: 00 regular,
// 01 flexible (slew rate, write-one time and sample offset apply), 10 overdrive.
inline constexpr std::uint8_t kFlexibleSpeed = 0x04;
inline constexpr std::uint8_t kSpeedMask = 0x0C;

// Configuration parameters (bits 6-4) and their value codes (bits 3-1).
inline constexpr std::uint8_t kParamSlew = 1;             // PDSRC
inline constexpr std::uint8_t kParamStrongPullupTime = 3; // SPUD; value 7 = until terminated
inline constexpr std::uint8_t kParamWrite1Low = 4;        // W1LT
inline constexpr std::uint8_t kParamSampleOffset = 5;     // DSO/W0RT
inline constexpr std::uint8_t kParamBaudRate = 7;         // RBR: 0 9600, 1 19200, 2 57600, 3 115200
inline constexpr std::uint8_t kSpudInfinite = 7;

constexpr std::uint8_t writeParameter(std::uint8_t parameter, std::uint8_t value)
{
    return static_cast<std::uint8_t>(((parameter & 7) << 4) | ((value & 7) << 1) | 1);
}
constexpr std::uint8_t readParameter(std::uint8_t parameter)
{
    return static_cast<std::uint8_t>(((parameter & 7) << 1) | 1);
}

// The reset response: 11 0 chip-id(011) rr, rr the bus state.
inline constexpr std::uint8_t kResetResponseBase = 0xCC;
enum ResetState : std::uint8_t { kShorted = 0, kPresence = 1, kAlarmPresence = 2, kNoPresence = 3 };

// The pulse response byte once a strong pull-up ends.
inline constexpr std::uint8_t kPulseResponse = 0xEC;

// Baud rate value codes.
constexpr std::uint8_t baudCode(int baud)
{
    return baud == 19200 ? 1 : baud == 57600 ? 2 : baud == 115200 ? 3 : 0;
}
constexpr int baudOfCode(std::uint8_t code)
{
    switch (code & 3) {
    case 1: return 19200;
    case 2: return 57600;
    case 3: return 115200;
    default: return 9600;
    }
}

// Regular-speed 1-Wire timing (microseconds), for pacing the simulated chip.
inline constexpr int kResetMicros = 1100;
inline constexpr int kSlotMicros = 65;

} // namespace ha::ds2480b
