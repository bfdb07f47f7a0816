/*
 * Points the debug output hook at a vector and checks that a line reaches it under each of two
 * sinks, while a null line and a line sent after the hook's removal do not.
 */
#include "debug_output/plat_debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

void collect(const char *line, void *context)
{
    static_cast<std::vector<std::string> *>(context)->push_back(line);
}

TEST(DebugOutput, HookSeesEveryLineWhateverTheSink)
{
    std::vector<std::string> lines;
    plat::setDebugOutputHook(collect, &lines);
    for (plat::DebugSink sink : {plat::DebugSink::Off, plat::DebugSink::Stderr}) {
        plat::setDebugSink(sink);
        plat::debugOutput("one line");
    }
    plat::debugOutput(nullptr);
    // The hook holds a pointer to the local vector, so it is removed before that goes out of
    // scope.
    plat::setDebugOutputHook(nullptr, nullptr);
    plat::debugOutput("not seen");
    plat::setDebugSink(plat::DebugSink::Off);
    EXPECT_EQ(lines, (std::vector<std::string>{"one line", "one line"}));
}

} // namespace
