/*
 * One mutex guards the count and the interrupted flag, and one condition variable signals changes
 * to either. A release adds units and wakes waiters, and each waiter checks the state again under
 * the lock before it takes a unit. An interrupt stays in force until a reset.
 */
#include "plat_semaphore.h"

#include "../tick/plat_tick.h"

namespace plat
{

Semaphore::Semaphore(long initialCount, long maximumCount)
    : count_(initialCount < 0 ? 0 : (initialCount > maximumCount ? maximumCount : initialCount)), maximum_(maximumCount)
{
}

bool Semaphore::release(long count, long *previous)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (previous)
        *previous = count_;
    // Comparing with the room left avoids overflow in count_ + count: at 1023 of 1024, a release
    // of 2 exceeds the room of 1 and is refused.
    if (count <= 0 || count > maximum_ - count_)
        return false;
    count_ += count;
    if (count == 1)
        cond_.notify_one();
    else
        cond_.notify_all();
    return true;
}

bool Semaphore::wait(int64_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return count_ > 0 || interrupted_; };
    if (timeoutMs < 0) {
        cond_.wait(lock, ready);
    } else if (timeoutMs > 0) {
        const auto until = tickToTimePoint(tickMs() + static_cast<uint64_t>(timeoutMs));
        cond_.wait_until(lock, until, ready);
    }
    // Interruption wins even when units are available, and then no unit is taken.
    if (interrupted_ || count_ == 0)
        return false;
    --count_;
    return true;
}

void Semaphore::interrupt()
{
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    cond_.notify_all();
}

void Semaphore::reset(long count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = false;
    count_ = count < 0 ? 0 : (count > maximum_ ? maximum_ : count);
}

long Semaphore::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

} // namespace plat
