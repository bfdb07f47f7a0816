#pragma once
// sdkprobe's command line: the options, their checks, and the usage text.
// Every value is checked before the SDK starts, so a refused option sends
// nothing. Main thread only.
#include <string>
#include <vector>

namespace sdkprobe
{

struct Options {
    int passes = 1;
    int waitMs = 3000;
    int mask = 0x5;
    int dedupMs = 10000;
    int readyMs = 10000;
    bool verbose = false;
    bool log = false;
};

enum class ParseResult { Run, Help, Refused };

// Fills `options`; on Refused, `error` names the argument refused.
ParseResult parseOptions(const std::vector<std::string> &args, Options *options, std::string *error);

void printUsage();

} // namespace sdkprobe
