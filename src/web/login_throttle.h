#pragma once

// Failed logins per client address: after ten failures within a minute the
// address is refused (429) for a minute, whatever it sends. Any thread.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ha::web {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int failures = 10;
        std::chrono::seconds window{60};
        std::chrono::seconds block{60};
        std::size_t addresses = 4096; // addresses remembered at most
    };

    LoginThrottle() = default;
    explicit LoginThrottle(Limits limits) : limits_(limits) {}

    // Seconds the address must still wait; 0 when it may try.
    int secondsBlocked(const std::string& address, Clock::time_point now);
    // Counts one failure; true when it starts the address's block.
    bool recordFailure(const std::string& address, Clock::time_point now);

    const Limits& limits() const { return limits_; }

private:
    struct Entry {
        std::deque<Clock::time_point> failures;
        Clock::time_point blockedUntil{};
    };
    void prune(Clock::time_point now);

    Limits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace ha::web
