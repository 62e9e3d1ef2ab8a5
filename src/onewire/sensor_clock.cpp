#include "onewire/sensor_clock.h"

namespace ha {

std::int64_t SystemSensorClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SystemSensorClock::sleepFor(std::int64_t ms, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return !stop.stop_requested();
}

VirtualSensorClock::VirtualSensorClock(Mode mode, std::int64_t startMs) : mode_(mode), now_(startMs) {}

std::int64_t VirtualSensorClock::nowMs() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualSensorClock::sleepFor(std::int64_t ms, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (stop.stop_requested())
        return false;
    if (mode_ == Mode::AutoAdvance) {
        now_ += std::max<std::int64_t>(ms, 0);
        return true;
    }
    const std::int64_t deadline = now_ + std::max<std::int64_t>(ms, 0);
    const auto entry = deadlines_.insert(deadline);
    changed_.notify_all();
    const bool reached = changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    deadlines_.erase(entry);
    changed_.notify_all();
    return reached;
}

void VirtualSensorClock::advance(std::int64_t ms)
{
    std::lock_guard lock(mutex_);
    now_ += ms;
    changed_.notify_all();
}

bool VirtualSensorClock::advanceToNextWakeup(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const auto sleeperAhead = [&] { return !deadlines_.empty() && *deadlines_.rbegin() > now_; };
    if (!changed_.wait_for(lock, timeout, sleeperAhead))
        return false;
    for (const auto deadline : deadlines_) {
        if (deadline > now_) {
            now_ = deadline;
            break;
        }
    }
    changed_.notify_all();
    return true;
}

bool VirtualSensorClock::waitForSleeper(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !deadlines_.empty() && *deadlines_.rbegin() > now_; });
}

int VirtualSensorClock::sleepers() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(deadlines_.size());
}

} // namespace ha
