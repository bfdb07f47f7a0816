#pragma once
// Counting semaphore with a maximum count. Releasing beyond the maximum fails
// and leaves the count unchanged, so a producer can tell the consumer has
// fallen behind.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat
{

class Semaphore
{
  public:
    Semaphore(long initialCount, long maximumCount);
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // Adds `count` (> 0). Returns false, changing nothing, when the result
    // would pass the maximum. `previous` receives the count before the release.
    bool release(long count = 1, long *previous = nullptr);

    // Takes one unit, waiting up to `timeoutMs` (negative: forever).
    bool wait(int64_t timeoutMs);
    bool tryWait() { return wait(0); }

    // Wakes every waiter, which then returns false until reset(): lets a
    // stopping owner end blocked waits without posting fake units.
    void interrupt();
    void reset(long count = 0);

    long count() const;
    long maximum() const { return maximum_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    long count_;
    const long maximum_;
    bool interrupted_ = false;
};

} // namespace plat
