#pragma once
// Monotonic 64-bit millisecond tick, the time base of search records, caches,
// keepalives and every timed wait in the libraries.
#include <chrono>
#include <cstdint>

namespace plat
{

using TickClock = std::chrono::steady_clock;

// Milliseconds since an arbitrary fixed point; never goes backwards.
uint64_t tickMs();

// The steady-clock time point of a tick value, for timed waits on the same clock.
TickClock::time_point tickToTimePoint(uint64_t tick);

// Deadline `timeoutMs` from now, as a tick value.
inline uint64_t deadlineAfter(uint64_t timeoutMs)
{
    return tickMs() + timeoutMs;
}

// Milliseconds left until `deadline` (0 once it has passed).
uint64_t msUntil(uint64_t deadline);

} // namespace plat
