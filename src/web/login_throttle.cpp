#include "web/login_throttle.h"

namespace ha::web {

int LoginThrottle::secondsBlocked(const std::string& address, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(address);
    if (it == entries_.end() || it->second.blockedUntil <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->second.blockedUntil - now);
    return static_cast<int>(left.count());
}

bool LoginThrottle::recordFailure(const std::string& address, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= limits_.addresses && !entries_.count(address))
        prune(now);
    Entry& e = entries_[address];
    if (e.blockedUntil > now)
        return false;
    while (!e.failures.empty() && e.failures.front() <= now - limits_.window)
        e.failures.pop_front();
    e.failures.push_back(now);
    if (static_cast<int>(e.failures.size()) < limits_.failures)
        return false;
    e.failures.clear();
    e.blockedUntil = now + limits_.block;
    return true;
}

void LoginThrottle::prune(Clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        while (!e.failures.empty() && e.failures.front() <= now - limits_.window)
            e.failures.pop_front();
        if (e.failures.empty() && e.blockedUntil <= now)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Still full of live entries: forget the oldest half rather than grow without end.
    if (entries_.size() >= limits_.addresses) {
        std::size_t drop = entries_.size() / 2;
        for (auto it = entries_.begin(); it != entries_.end() && drop > 0; --drop)
            it = it->second.blockedUntil > now ? std::next(it) : entries_.erase(it);
    }
}

} // namespace ha::web
