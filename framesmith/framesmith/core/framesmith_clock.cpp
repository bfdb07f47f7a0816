/*
 * Supplies the current time from one replaceable, mutex-guarded function.
 */
#include "framesmith_clock.h"

#include <mutex>

namespace framesmith
{
namespace
{

std::mutex &clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

Clock &clockSlot()
{
    static Clock clock;
    return clock;
}

} // namespace

QDateTime currentDateTime()
{
    // The function is copied under the lock and called after it, so a slow replacement blocks
    // nobody.
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        clock = clockSlot();
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

void setClock(const Clock &clock)
{
    std::lock_guard<std::mutex> lock(clockMutex());
    clockSlot() = clock;
}

} // namespace framesmith
