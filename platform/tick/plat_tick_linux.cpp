/*
 * Reads the monotonic clock as whole milliseconds and derives steady-clock time points and
 * remaining times from that value.
 */
#include "plat_tick.h"

#include <time.h>

namespace plat
{

uint64_t tickMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

TickClock::time_point tickToTimePoint(uint64_t tick)
{
    // libstdc++'s steady_clock reads CLOCK_MONOTONIC, so both share one origin.
    static_assert(TickClock::is_steady);
    return TickClock::time_point(std::chrono::duration_cast<TickClock::duration>(std::chrono::milliseconds(tick)));
}

uint64_t msUntil(uint64_t deadline)
{
    const uint64_t now = tickMs();
    // Compared before subtracting, since an unsigned difference would wrap to a huge wait once the
    // deadline has passed.
    return deadline > now ? deadline - now : 0;
}

} // namespace plat
