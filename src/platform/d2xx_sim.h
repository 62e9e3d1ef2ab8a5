#pragma once

// Simulated FTDI relay boards behind the D2XX-style interface: used by the
// tests and to run the program without hardware.

#include "platform/d2xx.h"

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ha::d2xx {

enum class D2xxCall { ListDevices, OpenEx, SetBitMode, GetBitMode, Write, ResetPort, Close, Count };

struct SimulatedBoardSpec {
    std::string serial;
    std::string description = "FT245R USB FIFO";
    std::uint8_t pins = 0;
    bool serialReadable = true;
    bool descriptionReadable = true;
};

class SimulatedD2xx final : public D2xx {
public:
    explicit SimulatedD2xx(std::vector<SimulatedBoardSpec> boards = {});

    // D2xx
    FT_STATUS FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) override;
    FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t size,
                       std::uint32_t* written) override;
    FT_STATUS FT_ResetPort(FT_HANDLE handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;

    // Boards
    void addBoard(const SimulatedBoardSpec& spec); // attached at once
    bool unplug(const std::string& serial);          // open handles go dead
    bool plug(const std::string& serial);            // attached again, pins 0
    std::optional<std::uint8_t> pins(const std::string& serial) const;
    void setPins(const std::string& serial, std::uint8_t pins);
    bool isOpen(const std::string& serial) const;
    std::uint8_t bitMode(const std::string& serial) const;
    std::vector<std::string> attachedSerials() const;

    // Called after a board is plugged (true) or unplugged (false); runs on the
    // caller's thread of plug()/unplug().
    void setHotplugListener(std::function<void(const std::string& serial, bool inserted)> listener);

    // Fault injection: the next calls of `call` return `status` (FT_OK clears).
    void failCall(D2xxCall call, FT_STATUS status, int times = 1'000'000);
    // Every call sleeps this long first, like a slow USB exchange.
    void setLatency(std::chrono::microseconds latency);

    // Per-function call counters.
    int calls(D2xxCall call) const;
    int totalCalls() const;
    void resetCounters();

private:
    struct Board {
        SimulatedBoardSpec spec;
        bool attached = true;
        std::uint8_t bitMode = FT_BITMODE_RESET;
        FT_HANDLE openHandle = 0;
    };
    struct Fault {
        FT_STATUS status = FT_OK;
        int remaining = 0;
    };

    FT_STATUS enter(D2xxCall call); // counts, sleeps, returns an injected fault
    // Counts the call, then runs fn on the board of an open, attached handle.
    template <typename Fn>
    FT_STATUS onOpenBoard(D2xxCall call, FT_HANDLE handle, Fn fn);
    Board* boardForHandle(FT_HANDLE handle);
    Board* findBoard(const std::string& serial);
    const Board* findBoard(const std::string& serial) const;
    std::vector<Board*> attached();

    mutable std::mutex mutex_;
    std::vector<Board> boards_;
    std::array<int, static_cast<int>(D2xxCall::Count)> counters_{};
    std::array<Fault, static_cast<int>(D2xxCall::Count)> faults_{};
    std::chrono::microseconds latency_{0};
    FT_HANDLE nextHandle_ = 0x1000;
    std::function<void(const std::string&, bool)> hotplugListener_;
};

} // namespace ha::d2xx
