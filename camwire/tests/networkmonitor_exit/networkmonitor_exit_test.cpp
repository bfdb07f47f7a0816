// A program without a QCoreApplication that ends with the network monitor
// running, stopped, or with the SDK initialised, released or only released:
// each case runs in a child process and must end cleanly, with no sanitizer
// report, no thread destroyed while running, and no log line from the
// monitor's threads once the program's statics are being destroyed.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(NetworkMonitorProcessExit, EndsCleanlyInEveryState)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the helper needs root for its network namespace";
    for (const char *mode : {"handler", "handler-stopped", "sdk", "sdk-released", "release-only"}) {
        for (const char *app : {"", "app"}) {
            SCOPED_TRACE(std::string(mode) + " " + app);
            std::string output;
            const int status = quillet::test::runProgram({NETWORKMONITOR_EXIT_HELPER, mode, app}, &output);
            EXPECT_EQ(status, 0) << output;
            const std::string setUp = std::string("scenario ") + mode + (*app ? " app" : "") + " set up";
            EXPECT_TRUE(contains(output, setUp)) << output;
            for (const char *fault :
                 {"Sanitizer", "runtime error", "Destroyed while thread is still running", "log after exit"})
                EXPECT_FALSE(contains(output, fault)) << output;
        }
    }
}

} // namespace
