// A process that ends with a TAVO session open: no session callback reaches
// the program once it has begun to end, also when the camera drops the
// session while the program's statics are destroyed.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(TavoProcessExit, NoSessionCallbackOnceTheProcessEnds)
{
    std::string output;
    const int status = quillet::test::runProgram({TAVOLINK_EXIT_HELPER}, &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(contains(output, "scenario session set up")) << output;
    EXPECT_TRUE(contains(output, "disconnect frames at static destruction: 1"))
        << "the session ends before the program's statics go\n"
        << output;
    EXPECT_TRUE(contains(output, "unanswered request ended at static destruction: yes")) << output;
    for (const char *fault : {"callback after exit", "Sanitizer", "runtime error"})
        EXPECT_FALSE(contains(output, fault)) << output;
}

} // namespace
