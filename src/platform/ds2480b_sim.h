#pragma once

// A simulated DS2480B on a pseudo-terminal, driving the bit-accurate
// simulated 1-Wire net: the adapter back-end opens the terminal's device path
// as it would /dev/ttyUSB0. The chip answers configuration, reset, single-bit,
// search-accelerator, pulse and data-mode bytes as the datasheet describes;
// with real timing on, it paces every byte at the baud rate set on the
// terminal and every 1-Wire slot. A terminal carries no break: the chip
// listens on the terminal's break channel (serial_break_channel.h), which the
// test harness's interposer feeds, and a break then resets it as on a real
// chip (9600 baud, command mode, the next byte calibrates). Without the
// interposer it never sees one: the adapter's timing byte then reaches it as
// a 1-Wire reset.
//
// Like a USB-serial chip, it can hold its answers for a latency per read
// turnaround (an FTDI chip's latency timer): bytes wait in a 62-byte buffer
// until the timer runs out or the buffer is full.
//
// Faults: the cable pulled (the terminal hangs up) and garbage bytes ahead of
// an answer.

#include "platform/onewire_sim.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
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
    // Answers wait up to this long in the chip's buffer before they travel
    // (0: at once). A USB-serial chip's latency timer, 16 ms by default on FTDI.
    void setLatency(std::chrono::microseconds latency) { latencyMicros_ = latency.count(); }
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
        int calibrations = 0;            // timing bytes taken after power-up or a break
        int breaks = 0;                  // breaks seen on the break channel
        int turnarounds = 0;             // times the buffered answers were sent
        // 1-Wire operations (resets, bits, bytes) by speed: regular, flexible, overdrive.
        std::array<std::uint64_t, 3> operationsAtSpeed{};
    };
    Counters counters() const;

private:
    enum class Mode { Command, Data };

    void run();
    // A host on the break channel: what came before the break is handled,
    // then the chip is reset.
    void takeBreak();
    void powerUp();
    void countOperation(int speed);
    // Takes the bytes the host sent: answers go into the chip's buffer.
    void receive(const std::uint8_t* bytes, std::size_t size);
    // When the buffered answers travel next; nullopt when there are none.
    std::optional<std::chrono::steady_clock::time_point> nextSend() const;
    // Sends what is due by `now`.
    void sendDue(std::chrono::steady_clock::time_point now);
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
    int breakListener_ = -1;
    std::string breakChannel_;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cablePulled_{false};
    std::atomic<bool> realTiming_{false};
    std::atomic<bool> mute_{false};
    std::atomic<std::int64_t> latencyMicros_{0};

    // The chip's state, on the simulation thread only.
    bool calibrated_ = false;
    Mode mode_ = Mode::Command;
    bool pendingCommandSwitch_ = false;  // E3h seen in data mode, next byte decides
    bool searchAccelerator_ = false;
    bool pullupArmed_ = false;
    bool pulseActive_ = false;
    int speed_ = 0;  // of the last communication command; data mode uses it
    std::chrono::steady_clock::time_point lastReceived_{}, lastOnWire_{}, lastSent_{};
    // Answer bytes with the moment each is ready to leave.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint8_t>> outbox_;
    std::uint8_t parameters_[8] = {};

    mutable std::mutex mutex_;
    std::vector<std::uint8_t> garbage_;
    int garbageSkip_ = 0;
    Counters counters_;
};

} // namespace ha
