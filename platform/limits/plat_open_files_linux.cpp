/*
 * Raises the process's soft RLIMIT_NOFILE with setrlimit() and reports the value in force, which
 * is the old one if the raise is refused.
 */
#include "plat_open_files.h"

#include <sys/resource.h>

namespace plat
{

unsigned long raiseOpenFileLimit(unsigned long wantedFiles)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    rlim_t wanted = wantedFiles;
    // A hard limit of 4096 turns a wish for 65536 into 4096, as setrlimit() refuses a soft limit
    // above the hard one.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? wantedFiles : static_cast<unsigned long>(limit.rlim_cur);
}

} // namespace plat
