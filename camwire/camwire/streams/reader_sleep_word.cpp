#include "reader_sleep_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex is the atomic's own word");

namespace
{

long futex(std::atomic<uint32_t> *word, int op, uint32_t value, const timespec *timeout, uint32_t bits)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), op | FUTEX_PRIVATE_FLAG, value, timeout, nullptr,
                   bits);
}

} // namespace

uint64_t ReaderSleepWord::monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

bool ReaderSleepWord::sleepUntil(uint64_t deadlineNs)
{
    // An absolute deadline: a wait cut short by a signal or a stale wake goes
    // on to the same end, not to a fresh time-out.
    const timespec deadline{static_cast<time_t>(deadlineNs / 1000000000u), static_cast<long>(deadlineNs % 1000000000u)};
    const long rc = futex(&word_, FUTEX_WAIT_BITSET, 1, &deadline, FUTEX_BITSET_MATCH_ANY);
    return rc == 0 || errno != ETIMEDOUT;
}

void ReaderSleepWord::wakeSleepers()
{
    // Every sleeper: a queue has one reader at a time, but a reader that
    // breaks that rule must not sleep through frames.
    futex(&word_, FUTEX_WAKE, INT_MAX, nullptr, 0);
}
