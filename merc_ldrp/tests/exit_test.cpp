// A process that ends while merc_ldrp's transports run: the library stops
// every sniffer and the UDP service at exit and waits for their threads,
// also for a capture thread that had already ended with its adapter, and
// no thread calls back into the program once its statics are destroyed,
// also those made after the library started.
// Each case runs the helper program in a child process and reads its
// output, sanitizer reports included.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(LdrpProcessExit, ThreadsAreJoinedBeforeStaticsGo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the helper needs root for its network namespace";
    struct Case {
        const char *mode;
        std::vector<std::string> afterMain; // log lines written by the exit path
    } cases[] = {
        {"idle", {}},
        {"running", {"sniffer 1 on ldrpx0 stopped", "service on ldrpx0 stopped", " exit"}},
        {"vanished", {"sniffer 1 on ldrpx0 stopped", "service on ldrpx0 stopped"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        std::string output;
        const int status = quillet::test::runProgram({MERC_LDRP_EXIT_HELPER, c.mode}, &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(contains(output, std::string("scenario ") + c.mode + " set up")) << output;
        for (const std::string &line : c.afterMain)
            EXPECT_TRUE(contains(output, "after main: ") && contains(output, line)) << line << "\n" << output;
        for (const char *fault : {"log after exit", "Sanitizer", "runtime error"})
            EXPECT_FALSE(contains(output, fault)) << output;
    }
}

} // namespace
