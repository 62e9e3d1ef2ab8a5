#pragma once

// The 100 ms heartbeat: a thread that posts a tick event to a receiver object.
// The tick carries its counter (1..10) and the source's ID, so a receiver can
// ignore late ticks of a replaced source and a burst of queued ticks after a
// stall neither skips nor repeats a one-second step.

#include <QEvent>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class QObject;

namespace ha {

class TickEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 29); // 1029

    TickEvent(std::uint32_t sourceId, std::uint32_t counter)
        : QEvent(kType), sourceId_(sourceId), counter_(counter) {}

    std::uint32_t sourceId() const { return sourceId_; }
    std::uint32_t counter() const { return counter_; }

private:
    std::uint32_t sourceId_;
    std::uint32_t counter_;
};

class TickSource {
public:
    explicit TickSource(QObject* receiver,
                        std::chrono::milliseconds period = std::chrono::milliseconds(100));
    ~TickSource(); // stops and joins

    TickSource(const TickSource&) = delete;
    TickSource& operator=(const TickSource&) = delete;

    void start();
    void stop(); // returns once the thread has ended; no tick is posted afterwards

    std::uint32_t id() const { return id_; }
    // The counter of the last tick posted (ThreadStart).
    std::uint32_t threadStart() const { return threadStart_.load(); }

private:
    void run();

    QPointer<QObject> receiver_;
    std::chrono::milliseconds period_;
    std::uint32_t id_;
    std::atomic<std::uint32_t> threadStart_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ha
