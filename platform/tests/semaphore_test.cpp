/*
 * Exercises the semaphore's release limit, its timed waits, waking across threads and
 * interruption. The threaded tests do not fix which thread runs first. Their results must
 * therefore hold whether the waiter is already blocked or starts after the release or interrupt.
 */
#include "sync/plat_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST(Semaphore, ReleaseBeyondMaximumFailsAndKeepsCount)
{
    struct Case {
        long initial, maximum, release;
        bool accepted;
        long countAfter;
    };
    const Case cases[] = {
        {0, 1, 1, true, 1},           {1, 1, 1, false, 1},  {0, 1024, 1024, true, 1024},
        {1023, 1024, 2, false, 1023}, {5, 10, 0, false, 5}, {5, 10, -1, false, 5},
    };
    for (const Case &c : cases) {
        plat::Semaphore sem(c.initial, c.maximum);
        long previous = -1;
        EXPECT_EQ(sem.release(c.release, &previous), c.accepted) << c.initial << "+" << c.release;
        // The earlier count is reported even when the release is refused.
        EXPECT_EQ(previous, c.initial);
        EXPECT_EQ(sem.count(), c.countAfter);
    }
}

TEST(Semaphore, WaitTakesOneUnitOrTimesOut)
{
    plat::Semaphore sem(2, 4);
    EXPECT_TRUE(sem.wait(0));
    EXPECT_TRUE(sem.tryWait());
    // Both units are gone, so this wait runs its full 20 ms and must leave the count at 0.
    EXPECT_FALSE(sem.wait(20));
    EXPECT_EQ(sem.count(), 0);
}

TEST(Semaphore, ReleaseWakesWaiterOnAnotherThread)
{
    plat::Semaphore sem(0, 1);
    std::atomic<bool> got{false};
    std::thread waiter([&] { got = sem.wait(10000); });
    EXPECT_TRUE(sem.release());
    waiter.join();
    EXPECT_TRUE(got);
}

TEST(Semaphore, InterruptEndsBlockedWaitsUntilReset)
{
    plat::Semaphore sem(0, 8);
    std::thread waiter([&] { EXPECT_FALSE(sem.wait(-1)); });
    sem.interrupt();
    waiter.join();
    // The flag outlasts the wait it ended, so a later wait fails too.
    EXPECT_FALSE(sem.wait(0));
    sem.reset(1);
    EXPECT_TRUE(sem.wait(0));
}

} // namespace
