#include "boards/tick_source.h"

#include <QCoreApplication>

namespace ha {

namespace {
std::atomic<std::uint32_t> nextSourceId{1};
}

TickSource::TickSource(QObject* receiver, std::chrono::milliseconds period)
    : receiver_(receiver), period_(period), id_(nextSourceId.fetch_add(1))
{
}

TickSource::~TickSource()
{
    stop();
}

void TickSource::start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void TickSource::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TickSource::run()
{
    std::uint32_t counter = 0;
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        counter = counter >= 10 ? 1 : counter + 1;
        threadStart_.store(counter);
        if (QObject* r = receiver_.data())
            QCoreApplication::postEvent(r, new TickEvent(id_, counter));
        // Keep the 100 ms rhythm against the clock rather than drifting.
        next += period_;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

} // namespace ha
