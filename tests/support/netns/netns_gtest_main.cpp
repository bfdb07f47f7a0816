// main() of test executables that send broadcast, multicast or raw frames:
// the process leaves the host's network before anything else runs.
#include "netns_isolation.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    std::string whyNot;
    if (!quillet::test::isolateProcessNetwork(&whyNot))
        std::fprintf(stderr, "network namespace tests will be skipped: %s\n", whyNot.c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
