#include "engine/clock.h"

#include <chrono>

namespace ha {

std::uint64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace ha
