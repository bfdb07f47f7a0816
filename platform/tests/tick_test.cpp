/*
 * Checks that ticks advance with real time, convert to the steady clock and count down to zero
 * without wrapping.
 */
#include "tick/plat_tick.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Tick, IsMonotonicAndSharesTheSteadyClock)
{
    const uint64_t before = plat::tickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    const uint64_t after = plat::tickMs();
    // Cutting both ticks down to whole milliseconds cannot lose any of a 15 ms sleep.
    EXPECT_GE(after - before, 15u);
    const auto now = plat::TickClock::now();
    const auto fromTick = plat::tickToTimePoint(plat::tickMs());
    EXPECT_LT(std::chrono::abs(fromTick - now), std::chrono::milliseconds(50));
}

TEST(Tick, MsUntilNeverUnderflows)
{
    EXPECT_EQ(plat::msUntil(0), 0u);
    const uint64_t left = plat::msUntil(plat::deadlineAfter(1000));
    EXPECT_LE(left, 1000u);
    EXPECT_GT(left, 900u);
}
