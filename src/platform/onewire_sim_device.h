#pragma once

// Bit-level models of 1-Wire slaves for the simulated net. Each slot the net
// asks every attached device which level it leaves on the line (wired-AND with
// the master's bit) and then lets every device sample the resulting level, so
// the ROM search, Match ROM and data transfer behave as on a real bus.

#include "platform/onewire_rom.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ha {

// ROM commands every 1-Wire device answers after a reset.
namespace rom_command {
inline constexpr std::uint8_t kSearchRom = 0xF0;
inline constexpr std::uint8_t kMatchRom = 0x55;
inline constexpr std::uint8_t kReadRom = 0x33;
inline constexpr std::uint8_t kSkipRom = 0xCC;
} // namespace rom_command

class SimDevice {
public:
    explicit SimDevice(const RomCode& rom);
    virtual ~SimDevice();

    const RomCode& rom() const { return rom_; }
    bool romBit(int index) const { return (rom_[index / 8] >> (index % 8)) & 1; }

    // Unplugged devices ignore the bus entirely.
    bool attached() const { return attached_; }
    void setAttached(bool attached) { attached_ = attached; }
    // Fault: the device is unplugged right after the search has found it, so the
    // next reset (the access that follows the search) no longer sees it.
    void setLeavesAfterSearch(bool leaves) { leavesAfterSearch_ = leaves; }

    // Bus primitives, called by the net for attached devices only.
    bool reset(std::int64_t nowMs);
    bool drive(std::int64_t nowMs);
    void sample(bool line, std::int64_t nowMs);

protected:
    // A function command after a successful ROM command. Returns false for a
    // command the device does not know; it then ignores the bus until reset.
    virtual bool onFunctionCommand(std::uint8_t command, std::int64_t nowMs);
    // Lets a device finish timed work (a conversion) before the bus is used.
    virtual void refresh(std::int64_t nowMs) {}

    // Read slots shift these bytes out LSB first, then read as 1.
    void transmit(std::vector<std::uint8_t> bytes);
    // The next `count` bytes the master writes are handed to `done`.
    void receive(int count, std::function<void(const std::vector<std::uint8_t>&)> done);
    // Read slots read 0 until `untilMs`, then 1 (conversion, EEPROM copy).
    void busyUntil(std::int64_t untilMs);
    // The device stops listening until the next reset.
    void goIdle();

private:
    enum class Phase { Idle, RomCommand, SearchRom, MatchRom, ReadRom, FunctionCommand, Transmit, Receive, Busy };

    void dispatchRomCommand(std::uint8_t command);
    void enterFunctionStage();

    RomCode rom_;
    bool attached_ = true;
    bool leavesAfterSearch_ = false;
    bool leaving_ = false;

    Phase phase_ = Phase::Idle;
    int bitIndex_ = 0;      // bit position inside the current phase
    int searchStep_ = 0;    // 0: id bit, 1: complement, 2: direction
    std::uint8_t shiftIn_ = 0;
    std::vector<std::uint8_t> txBytes_;
    std::vector<std::uint8_t> rxBytes_;
    int rxCount_ = 0;
    std::function<void(const std::vector<std::uint8_t>&)> rxDone_;
    std::int64_t busyUntilMs_ = 0;
};

// A device that only has a ROM (DS2401 and the like).
class SimRomOnlyDevice : public SimDevice {
public:
    using SimDevice::SimDevice;
};

// Common part of the DS18B20 and DS18S20 models: scratchpad, EEPROM copy,
// Convert T with its conversion time on the injected clock.
class SimThermometer : public SimDevice {
public:
    using TemperatureSource = std::function<double(std::int64_t nowMs)>;

    SimThermometer(const RomCode& rom, std::array<std::uint8_t, 9> powerOnScratchpad);

    void setTemperature(double celsius);
    void setTemperatureSource(TemperatureSource source);
    // Fault: the CRC byte of every scratchpad read is wrong.
    void setCorruptCrc(bool corrupt) { corruptCrc_ = corrupt; }
    // The scratchpad as the device holds it now (CRC byte included).
    std::array<std::uint8_t, 9> scratchpad() const;
    int conversionsStarted() const { return conversions_; }

protected:
    bool onFunctionCommand(std::uint8_t command, std::int64_t nowMs) override;
    void refresh(std::int64_t nowMs) override;

    virtual int conversionTimeMs() const = 0;
    virtual void storeTemperature(double celsius) = 0;
    virtual int writableBytes() const = 0;  // bytes taken by Write Scratchpad

    std::array<std::uint8_t, 9> pad_{};     // bytes 0..7; byte 8 is computed on read
    std::array<std::uint8_t, 3> eeprom_{};  // TH, TL and (DS18B20) configuration

private:
    TemperatureSource source_;
    bool corruptCrc_ = false;
    bool converting_ = false;
    std::int64_t conversionEndMs_ = 0;
    double pendingCelsius_ = 0.0;
    int conversions_ = 0;
};

class SimDs18b20 : public SimThermometer {
public:
    explicit SimDs18b20(const RomCode& rom);
    // 9 to 12 bits; sets the configuration register in scratchpad and EEPROM.
    void setResolutionBits(int bits);

protected:
    int conversionTimeMs() const override;
    void storeTemperature(double celsius) override;
    int writableBytes() const override { return 3; }
};

class SimDs18s20 : public SimThermometer {
public:
    explicit SimDs18s20(const RomCode& rom);

protected:
    int conversionTimeMs() const override { return 750; }
    void storeTemperature(double celsius) override;
    int writableBytes() const override { return 2; }
};

} // namespace ha
