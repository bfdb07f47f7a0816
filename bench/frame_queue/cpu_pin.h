#pragma once
// Fixed placement of the benchmark's two threads: the result of a cross-core
// hand-over varies many times over with where the scheduler puts the two
// sides (same core, hyper-thread siblings, other socket), so each side is
// pinned to a core of its own and the run says which.
#include <pthread.h>
#include <sched.h>

#include <vector>

namespace bench
{

// The CPUs this process may run on, lowest first.
inline std::vector<int> allowedCpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            cpus.push_back(c);
    return cpus;
}

// Pins the calling thread to `cpu`; a negative cpu leaves it free.
inline bool pinCurrentThread(int cpu)
{
    if (cpu < 0)
        return true;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Gives the calling thread back every allowed CPU.
inline void unpinCurrentThread(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

} // namespace bench
