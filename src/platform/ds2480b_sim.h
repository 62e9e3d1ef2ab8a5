#pragma once

// A simulated DS2480B on a pseudo-terminal, driving the bit-accurate
// simulated 1-Wire net: the adapter back-end opens the terminal's device path
// as it would /dev/ttyUSB0. The chip answers configuration, reset, single-bit,
// search-accelerator, pulse and data-mode bytes as the datasheet describes;
// with real timing on, it paces every byte at the baud rate set on the
// terminal and every 1-Wire slot at regular speed. A terminal carries no
// break, so the simulated chip never sees one: after a break the adapter's
// timing byte reaches it as a 1-Wire reset, which the adapter drops.
//
// Faults: the cable pulled (the terminal hangs up) and garbage bytes ahead of
// an answer.

#include "platform/onewire_sim.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ha {

class SimulatedDs2480b {
public:
    explicit SimulatedDs2480b(std::shared_ptr<OneWireSimNet> net);
    ~SimulatedDs2480b();
    SimulatedDs2480b(const SimulatedDs2480b&) = delete;
    SimulatedDs2480b& operator=(const SimulatedDs2480b&) = delete;

    // Opens the pseudo-terminal and starts answering; false with the reason
    // when the system has none to give.
    bool start(QString* error = nullptr);
    // The device path to open (/dev/pts/N).
    QString devicePath() const { return slavePath_; }

    // Bytes paced at the terminal's baud rate and 1-Wire slots at regular
    // speed; off, answers come at once.
    void setRealTiming(bool on) { realTiming_ = on; }
    // The USB-serial link is gone: the terminal hangs up for good.
    void pullCable();
    // Noise on the line: these bytes arrive ahead of an answer, the next one
    // or the one after `skipAnswers` more.
    void injectGarbage(std::vector<std::uint8_t> bytes, int skipAnswers = 0);
    // The chip takes bytes but answers nothing (a hung adapter).
    void setMute(bool mute) { mute_ = mute; }

    struct Counters {
        std::uint64_t received = 0;      // bytes from the host
        std::uint64_t sent = 0;          // bytes to the host, garbage included
        std::int64_t oneWireMicros = 0;  // time the 1-Wire bus was busy
        int busResets = 0;
        int calibrations = 0;            // timing bytes taken after power-up
    };
    Counters counters() const;

private:
    enum class Mode { Command, Data };

    void run();
    std::vector<std::uint8_t> process(std::uint8_t byte, std::int64_t& oneWireMicros);
    std::vector<std::uint8_t> command(std::uint8_t byte, std::int64_t& oneWireMicros);
    std::vector<std::uint8_t> dataByte(std::uint8_t byte, std::int64_t& oneWireMicros);
    std::uint8_t searchByte(std::uint8_t byte, std::int64_t& oneWireMicros);
    int terminalBaud() const;
    void closeTerminal();

    std::shared_ptr<OneWireSimNet> net_;
    int master_ = -1;
    int slave_ = -1;   // held open, so the host may close and reopen its side
    int wake_ = -1;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cablePulled_{false};
    std::atomic<bool> realTiming_{false};
    std::atomic<bool> mute_{false};

    // The chip's state, on the simulation thread only.
    bool calibrated_ = false;
    Mode mode_ = Mode::Command;
    bool pendingCommandSwitch_ = false;  // E3h seen in data mode, next byte decides
    bool searchAccelerator_ = false;
    bool pullupArmed_ = false;
    bool pulseActive_ = false;
    std::uint8_t parameters_[8] = {};

    mutable std::mutex mutex_;
    std::vector<std::uint8_t> garbage_;
    int garbageSkip_ = 0;
    Counters counters_;
};

} // namespace ha
