#pragma once

// Time for the acquisition thread: the current time and interruptible sleeps.
// The virtual clock lets tests run passes of many seconds in milliseconds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <stop_token>

namespace ha {

class SensorClock {
public:
    virtual ~SensorClock() = default;
    virtual std::int64_t nowMs() const = 0;
    // Sleeps `ms` milliseconds or until `stop` is requested; false when interrupted.
    virtual bool sleepFor(std::int64_t ms, std::stop_token stop) = 0;
};

// Monotonic wall time.
class SystemSensorClock : public SensorClock {
public:
    std::int64_t nowMs() const override;
    bool sleepFor(std::int64_t ms, std::stop_token stop) override;

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
};

// Time that moves only when told to. In AutoAdvance mode every sleep moves time
// forward at once; in Manual mode sleepers wait until `advance` passes their end.
class VirtualSensorClock : public SensorClock {
public:
    enum class Mode { AutoAdvance, Manual };

    explicit VirtualSensorClock(Mode mode = Mode::Manual, std::int64_t startMs = 0);

    std::int64_t nowMs() const override;
    bool sleepFor(std::int64_t ms, std::stop_token stop) override;

    void advance(std::int64_t ms);
    // Waits (in real time, up to `timeout`) until some thread sleeps past now, then
    // moves time to the earliest such wake-up. False when nobody went to sleep.
    bool advanceToNextWakeup(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits (in real time) until some thread sleeps past now, without moving time.
    bool waitForSleeper(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    int sleepers() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Mode mode_;
    std::int64_t now_;
    std::multiset<std::int64_t> deadlines_;
};

} // namespace ha
