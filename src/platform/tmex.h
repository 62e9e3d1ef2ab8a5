#pragma once

// The 1-Wire adapter interface in the shape of the TMEX calls the acquisition
// thread makes. A back-end (the simulated net, later a real adapter) implements
// it; the thread sees only these calls and their integer result codes.

#include <QString>

#include <array>
#include <cstdint>

namespace ha {

// Caller-owned search state, the size the adapter interface asks for.
inline constexpr std::size_t kTmexStateBufferSize = 15360;
using TmexStateBuffer = std::array<std::uint8_t, kTmexStateBufferSize>;

// ROM code as the adapter hands it over: entries 0..7 each hold one ROM byte,
// entry 0 the family code, entry 7 the CRC; entry 8 is unused.
using TmexRom = std::array<std::int16_t, 9>;

namespace tmex {
// Session and setup results.
inline constexpr std::int32_t kPortInUse = 0;            // TMExtendedStartSession
inline constexpr std::int32_t kInvalidSession = -200;
inline constexpr std::int32_t kDriverNotFound = -201;
inline constexpr std::int16_t kSetupFailed = 0;          // TMSetup
inline constexpr std::int16_t kSetupOk = 1;
inline constexpr std::int16_t kSetupShorted = 2;
inline constexpr std::int16_t kSetupNoNetwork = 3;
inline constexpr std::int16_t kSetupNotSupported = 4;
// General negative codes shared by most calls.
inline constexpr std::int16_t kNotInitialized = -1;
inline constexpr std::int16_t kNetworkNonexistent = -2;
inline constexpr std::int16_t kNotSupported = -3;
inline constexpr std::int16_t kAdapterCommFailure = -12;
inline constexpr std::int16_t kUnsolicitedEvent = -13;
// TMOneWireLevel arguments.
inline constexpr std::int16_t kLevelSet = 1;
inline constexpr std::int16_t kLevelNormal = 0;
inline constexpr std::int16_t kLevelStrongPullup = 1;
inline constexpr std::int16_t kPrimeNone = 0;
inline constexpr std::int16_t kPrimeAfterByte = 2;
// TMCRC type: the Dallas 8-bit CRC.
inline constexpr std::int16_t kCrc8 = 0;
} // namespace tmex

class TmexBackend {
public:
    virtual ~TmexBackend() = default;

    // Fills the default adapter port; a result of 0 or less means there is none.
    virtual std::int16_t TMReadDefaultPort(std::int16_t& portNum, std::int16_t& portType) = 0;
    // Positive session handle; 0 when the port is in use; negative on errors.
    virtual std::int32_t TMExtendedStartSession(std::int16_t portNum, std::int16_t portType) = 0;
    virtual std::int16_t TMSetup(std::int32_t handle) = 0;
    // 1 while the search finds another device; the search restarts in each session.
    virtual std::int16_t TMNext(std::int32_t handle, TmexStateBuffer& state) = 0;
    // rom[0] == 0 asks for the ROM of the device the search is at.
    virtual std::int16_t TMRom(std::int32_t handle, TmexStateBuffer& state, TmexRom& rom) = 0;
    // Reset plus Match ROM of the current device; 1 when a presence pulse came back.
    virtual std::int16_t TMAccess(std::int32_t handle, TmexStateBuffer& state) = 0;
    virtual std::int16_t TMTouchByte(std::int32_t handle, std::int16_t byte) = 0;
    virtual std::int16_t TMTouchBit(std::int32_t handle, std::int16_t bit) = 0;
    virtual std::int16_t TMOneWireLevel(std::int32_t handle, std::int16_t operation,
                                        std::int16_t levelMode, std::int16_t primedMode) = 0;
    virtual std::int16_t TMValidSession(std::int32_t handle) = 0;
    // Dallas CRC continued over `length` bytes from `running`; negative on errors.
    virtual std::int16_t TMCRC(std::int16_t length, const std::uint8_t* bytes,
                               std::uint16_t running, std::int16_t crcType);
    virtual std::int16_t TMClose(std::int32_t handle) = 0;
    // 0 when the handle was already invalid.
    virtual std::int16_t TMEndSession(std::int32_t handle) = 0;

    // From another thread: the caller is being stopped, so a blocking call
    // should give up soon. The next session clears it.
    virtual void interrupt() {}
    // What went wrong on the last failed session start or setup, for adapters
    // that know more than the code says (which device file is missing); empty
    // when the code's own text says it.
    virtual QString problemText() const { return {}; }
};

} // namespace ha
