// A process that ends with a libmerc connection open: the library closes it
// at exit, before the program's statics go, and logs nothing afterwards.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(MercProcessExit, OpenConnectionsAreClosedBeforeStaticsGo)
{
    std::string output;
    const int status = quillet::test::runProgram({LIBMERC_EXIT_HELPER}, &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(contains(output, "scenario connected set up")) << output;
    EXPECT_TRUE(contains(output, "after main: ") && contains(output, "released (1 connections closed)")) << output;
    for (const char *fault : {"log after exit", "Sanitizer", "runtime error"})
        EXPECT_FALSE(contains(output, fault)) << output;
}

} // namespace
