#pragma once
// Runs lanprobe as a program through the shell, in the test process's network
// namespace, and collects its exit status and output (standard output and
// error together). The command text is fixed test text.
#include <string>

namespace lanprobe_test
{

struct ProgramRun {
    int status = -1;
    std::string output;
};

// `environment`: "NAME=value ..." for the program; `input`: what it reads on
// standard input (nothing: /dev/null, never a terminal). No single quotes
// in `input`.
ProgramRun lanprobe(const std::string &args, const std::string &environment = {}, const std::string &input = {});

bool contains(const std::string &text, const std::string &part);

} // namespace lanprobe_test
