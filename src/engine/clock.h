#pragma once

#include <QDateTime>

#include <cstdint>

namespace ha {

// Time as the engine sees it; tests inject a manual clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t monotonicMs() const = 0; // never wraps
    virtual QDateTime now() const = 0;             // local date and time
};

class SystemClock final : public Clock {
public:
    std::uint64_t monotonicMs() const override;
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(12, 0)))
        : now_(std::move(start)) {}
    std::uint64_t monotonicMs() const override { return ms_; }
    QDateTime now() const override { return now_; }
    void advanceMs(std::uint64_t ms)
    {
        ms_ += ms;
        now_ = now_.addMSecs(static_cast<qint64>(ms));
    }
    void setNow(const QDateTime& dt) { now_ = dt; }

private:
    std::uint64_t ms_ = 1'000'000;
    QDateTime now_;
};

} // namespace ha
