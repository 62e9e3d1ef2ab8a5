/*
 * Models 1-Wire slaves bit by bit: the net calls reset, then drive and sample once per time slot,
 * and a phase machine walks each device through a ROM command (search, match, read or skip) into a
 * function command. Function commands go to the virtual onFunctionCommand, which answers by arming
 * transmit, receive or busyUntil; the following slots then shift bytes out, collect bytes in or
 * report busy. The thermometer subclasses keep a scratchpad and an EEPROM copy, start conversions
 * on the caller's clock and store the result in refresh, which reset and drive call before using
 * the bus.
 */
#include "platform/onewire_sim_device.h"

#include "platform/tmex_crc.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ha {

namespace {
using namespace rom_command;

constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kWriteScratchpad = 0x4E;
constexpr std::uint8_t kCopyScratchpad = 0x48;
constexpr std::uint8_t kRecallEeprom = 0xB8;
constexpr std::uint8_t kReadPowerSupply = 0xB4;

constexpr int kRomBits = 64;
constexpr int kEepromCopyMs = 10;
} // namespace

SimDevice::SimDevice(const RomCode& rom) : rom_(rom) {}
SimDevice::~SimDevice() = default;

// Returns the presence answer. It is false when the device was marked during its last search by
// setLeavesAfterSearch, which also detaches it. Otherwise it is true, and the next eight slots
// collect a ROM command.
bool SimDevice::reset(std::int64_t nowMs)
{
    refresh(nowMs);
    if (leaving_) {
        leaving_ = false;
        attached_ = false;
        phase_ = Phase::Idle;
        return false;
    }
    phase_ = Phase::RomCommand;
    bitIndex_ = 0;
    shiftIn_ = 0;
    return true;
}

bool SimDevice::drive(std::int64_t nowMs)
{
    refresh(nowMs);
    switch (phase_) {
    // Each search bit takes three slots: the ROM bit, then its complement, then a released line so
    // that the master's chosen direction alone sets the level.
    case Phase::SearchRom:
        if (searchStep_ == 0)
            return romBit(bitIndex_);
        if (searchStep_ == 1)
            return !romBit(bitIndex_);
        return true;
    case Phase::ReadRom:
        return romBit(bitIndex_);
    case Phase::Transmit:
        // Data goes out LSB first; after the last byte the line stays released and reads as 1.
        if (bitIndex_ < static_cast<int>(txBytes_.size()) * 8)
            return (txBytes_[bitIndex_ / 8] >> (bitIndex_ % 8)) & 1;
        return true;
    case Phase::Busy:
        // A busy device holds the line low (reads as 0) until the stored time has passed.
        return nowMs >= busyUntilMs_;
    default:
        return true;
    }
}

void SimDevice::sample(bool line, std::int64_t nowMs)
{
    switch (phase_) {
    case Phase::RomCommand:
    case Phase::FunctionCommand:
        if (line)
            shiftIn_ |= static_cast<std::uint8_t>(1u << bitIndex_);
        // Bits arrive LSB first; the eighth bit completes the command byte.
        if (++bitIndex_ < 8)
            return;
        if (phase_ == Phase::RomCommand) {
            dispatchRomCommand(shiftIn_);
        } else {
            const std::uint8_t command = shiftIn_;
            phase_ = Phase::Idle;  // a command that does nothing leaves the device waiting for reset
            if (!onFunctionCommand(command, nowMs))
                goIdle();
        }
        return;
    case Phase::SearchRom:
        // Slots 0 and 1 only read back what the devices drove; the third slot carries the master's
        // direction bit.
        if (searchStep_ < 2) {
            ++searchStep_;
            return;
        }
        searchStep_ = 0;
        // A direction other than this device's bit drops it out of the search until the next
        // reset.
        if (line != romBit(bitIndex_)) {
            goIdle();
            return;
        }
        // Once all 64 bits have matched, this device alone stays selected and waits for a function
        // command.
        if (++bitIndex_ == kRomBits) {
            if (leavesAfterSearch_)
                leaving_ = true;
            enterFunctionStage();
        }
        return;
    case Phase::MatchRom:
        if (line != romBit(bitIndex_)) {
            goIdle();
            return;
        }
        if (++bitIndex_ == kRomBits)
            enterFunctionStage();
        return;
    // Read ROM ignores the line, so with several devices the master receives the wired-AND of
    // their ROM bits.
    case Phase::ReadRom:
        if (++bitIndex_ == kRomBits)
            enterFunctionStage();
        return;
    case Phase::Transmit:
        ++bitIndex_;
        return;
    case Phase::Receive:
        if (line)
            shiftIn_ |= static_cast<std::uint8_t>(1u << (bitIndex_ % 8));
        // Example: with rxCount_ 3, slots 8, 16 and 24 each push one byte, and the 24th slot hands
        // all three bytes to the callback.
        if (++bitIndex_ % 8 == 0) {
            rxBytes_.push_back(shiftIn_);
            shiftIn_ = 0;
            if (static_cast<int>(rxBytes_.size()) == rxCount_) {
                // The callback and the bytes are moved out before goIdle, so a phase that the
                // callback sets is not overwritten afterwards.
                auto done = std::move(rxDone_);
                auto bytes = std::move(rxBytes_);
                goIdle();
                if (done)
                    done(bytes);
            }
        }
        return;
    default:
        return;
    }
}

void SimDevice::dispatchRomCommand(std::uint8_t command)
{
    bitIndex_ = 0;
    searchStep_ = 0;
    switch (command) {
    case kSearchRom:
        phase_ = Phase::SearchRom;
        break;
    case kMatchRom:
        phase_ = Phase::MatchRom;
        break;
    case kReadRom:
        phase_ = Phase::ReadRom;
        break;
    // Skip ROM selects every listening device at once and goes straight to the function stage.
    case kSkipRom:
        enterFunctionStage();
        break;
    default:  // alarm search and unknown commands: no alarm set, nothing to answer
        goIdle();
        break;
    }
}

void SimDevice::enterFunctionStage()
{
    phase_ = Phase::FunctionCommand;
    bitIndex_ = 0;
    shiftIn_ = 0;
}

// The base device knows no function commands, so it goes idle after any ROM command.
bool SimDevice::onFunctionCommand(std::uint8_t, std::int64_t)
{
    return false;
}

void SimDevice::transmit(std::vector<std::uint8_t> bytes)
{
    txBytes_ = std::move(bytes);
    phase_ = Phase::Transmit;
    bitIndex_ = 0;
}

void SimDevice::receive(int count, std::function<void(const std::vector<std::uint8_t>&)> done)
{
    rxBytes_.clear();
    rxCount_ = count;
    rxDone_ = std::move(done);
    phase_ = Phase::Receive;
    bitIndex_ = 0;
    shiftIn_ = 0;
}

void SimDevice::busyUntil(std::int64_t untilMs)
{
    busyUntilMs_ = untilMs;
    phase_ = Phase::Busy;
}

void SimDevice::goIdle()
{
    phase_ = Phase::Idle;
    bitIndex_ = 0;
}

// --- thermometers ---------------------------------------------------------

SimThermometer::SimThermometer(const RomCode& rom, std::array<std::uint8_t, 9> powerOnScratchpad)
    : SimDevice(rom), pad_(powerOnScratchpad)
{
    // The EEPROM starts as scratchpad bytes 2..4, the bytes that Write, Copy and Recall work on.
    eeprom_ = {pad_[2], pad_[3], pad_[4]};
}

void SimThermometer::setTemperature(double celsius)
{
    source_ = [celsius](std::int64_t) { return celsius; };
}

void SimThermometer::setTemperatureSource(TemperatureSource source)
{
    source_ = std::move(source);
}

std::array<std::uint8_t, 9> SimThermometer::scratchpad() const
{
    auto bytes = pad_;
    // The CRC is recomputed from bytes 0..7 on every call, so changes to pad_ never leave a stale
    // check byte.
    bytes[8] = dallasCrc8(bytes.data(), 8);
    return bytes;
}

bool SimThermometer::onFunctionCommand(std::uint8_t command, std::int64_t nowMs)
{
    switch (command) {
    case kConvertT:
        // The temperature is taken when the conversion starts and becomes readable only once
        // refresh runs after conversionTimeMs. Without a source the value is 85.0.
        pendingCelsius_ = source_ ? source_(nowMs) : 85.0;
        converting_ = true;
        conversionEndMs_ = nowMs + conversionTimeMs();
        ++conversions_;
        busyUntil(conversionEndMs_);
        return true;
    case kReadScratchpad: {
        auto bytes = scratchpad();
        // Flipping every bit makes sure the CRC byte differs from the correct one.
        if (corruptCrc_)
            bytes[8] ^= 0xFF;
        transmit(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return true;
    }
    case kRecallEeprom:
        for (int i = 0; i < writableBytes(); ++i)
            pad_[2 + i] = eeprom_[i];
        // Recall finishes at once, so read slots report done immediately.
        busyUntil(nowMs);
        return true;
    case kWriteScratchpad:
        receive(writableBytes(), [this](const std::vector<std::uint8_t>& bytes) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                pad_[2 + i] = bytes[i];
            // On the three-byte model the configuration byte keeps its bits 5 and 6, gets bits 0
            // to 4 set and gets bit 7 cleared.
            if (writableBytes() == 3)
                pad_[4] = static_cast<std::uint8_t>((pad_[4] & 0x60) | 0x1F);
        });
        return true;
    case kCopyScratchpad:
        for (int i = 0; i < writableBytes(); ++i)
            eeprom_[i] = pad_[2 + i];
        // Copy takes kEepromCopyMs on the clock, so read slots report busy for 10 ms.
        busyUntil(nowMs + kEepromCopyMs);
        return true;
    case kReadPowerSupply:
        transmit({0xFF});  // externally powered
        return true;
    default:
        return false;
    }
}

void SimThermometer::refresh(std::int64_t nowMs)
{
    // Runs before each reset and drive, so a finished conversion is in the scratchpad before the
    // master reads it. The value is clamped to -55..125 first.
    if (converting_ && nowMs >= conversionEndMs_) {
        converting_ = false;
        storeTemperature(std::clamp(pendingCelsius_, -55.0, 125.0));
    }
}

// Power-on scratchpads as the data sheets give them: 85 °C, TH 75, TL 70.
SimDs18b20::SimDs18b20(const RomCode& rom)
    : SimThermometer(rom, {0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x00})
{
}

void SimDs18b20::setResolutionBits(int bits)
{
    // Example: 11 bits gives code 2 and a configuration byte of (2 << 5) | 0x1F = 0x5F. Values
    // outside 9..12 are clamped.
    const int code = std::clamp(bits, 9, 12) - 9;
    pad_[4] = static_cast<std::uint8_t>((code << 5) | 0x1F);
    // Also written to the EEPROM, so a Recall EEPROM keeps the resolution.
    eeprom_[2] = pad_[4];
}

int SimDs18b20::conversionTimeMs() const
{
    static constexpr int kTimes[4] = {94, 188, 375, 750};
    // Indexed by the resolution code in bits 5 and 6: code 0 (9 bits) takes 94 ms, and code 3 (12
    // bits) takes 750 ms.
    return kTimes[(pad_[4] >> 5) & 3];
}

void SimDs18b20::storeTemperature(double celsius)
{
    const int resolutionCode = (pad_[4] >> 5) & 3;
    // Sixteenths of a degree. Example: 21.6 °C gives 346; at 9 bits (code 0) the mask is ~7, and
    // 346 & ~7 = 344, which is 21.5 °C.
    int raw = static_cast<int>(std::lround(celsius * 16.0));
    raw &= ~((1 << (3 - resolutionCode)) - 1);  // bits a lower resolution does not convert
    pad_[0] = static_cast<std::uint8_t>(raw & 0xFF);
    pad_[1] = static_cast<std::uint8_t>((raw >> 8) & 0xFF);
}

SimDs18s20::SimDs18s20(const RomCode& rom)
    : SimThermometer(rom, {0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x00})
{
}

void SimDs18s20::storeTemperature(double celsius)
{
    // Half-degree register plus COUNT_REMAIN so that
    // TEMP_READ - 0.25 + (16 - COUNT_REMAIN) / 16 gives the temperature back.
    const int raw = static_cast<int>(std::floor(2.0 * celsius + 0.5));
    // Example for 21.3 °C: raw = floor(42.6 + 0.5) = 43 half-degrees and tempRead = 21. Then
    // fraction = 0.55, counted = lround(8.8) = 9 and COUNT_REMAIN = 7, so 21 - 0.25 + 9/16 =
    // 21.3125 comes back.
    const int tempRead = raw >> 1;
    const double fraction = celsius + 0.25 - tempRead;
    const int counted = static_cast<int>(std::lround(fraction * 16.0));
    pad_[0] = static_cast<std::uint8_t>(raw & 0xFF);
    // The high byte carries only the sign: all ones below zero.
    pad_[1] = raw < 0 ? 0xFF : 0x00;
    // counted is clamped to 0..16 so that COUNT_REMAIN stays within 0..16.
    pad_[6] = static_cast<std::uint8_t>(16 - std::clamp(counted, 0, 16));
    pad_[7] = 0x10;
}

} // namespace ha
