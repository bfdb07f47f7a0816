// The open-file limit a program raises at start for a large fleet.
#include "plat_open_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

enum CaseResult { Passed = 0, CannotSetUp = 3, WrongSoft = 4, HardChanged = 5 };

// In a child process, so that every case starts from this process's limits
// and none is left lowered for the next.
int runCase(rlim_t soft, rlim_t hard, unsigned long wanted, rlim_t expectSoft)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit set{soft, hard};
        if (setrlimit(RLIMIT_NOFILE, &set) != 0)
            _exit(CannotSetUp);
        if (plat::raiseOpenFileLimit(wanted) != expectSoft)
            _exit(WrongSoft);
        rlimit after{};
        getrlimit(RLIMIT_NOFILE, &after);
        if (after.rlim_cur != expectSoft)
            _exit(WrongSoft);
        _exit(after.rlim_max == hard ? Passed : HardChanged);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(OpenFileLimit, RaisedTowardsTheHardLimitButNoFurtherThanWanted)
{
    // Hard limits at most this process's own, so that every case can be set
    // up without privilege; `wanted` stands for the program's bound.
    struct Case {
        rlim_t soft, hard;
        unsigned long wanted;
        rlim_t expectSoft;
        const char *what;
    };
    const Case cases[] = {
        {64, 256, 1000, 256, "a low hard limit is as far as it goes"},
        {64, 64, 1000, 64, "nothing to raise"},
        {64, 256, 200, 200, "a high hard limit: up to what is wanted"},
        {250, 256, 200, 250, "a soft limit above what is wanted is kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runCase(c.soft, c.hard, c.wanted, c.expectSoft), Passed)
            << "3: cannot be set up, 4: wrong soft limit, 5: hard limit changed";
    }
}
