#pragma once
// Runs lanprobe as a program through the shell, in the test process's network
// namespace, and collects its exit status and output (standard output and
// error together). The command text is fixed test text.
#include "process_runner.h"

#include <string>
#include <vector>

namespace lanprobe_test
{

using ProgramRun = quillet::test::ShellRun;

// `environment`: "NAME=value ..." for the program; `input`: what it reads on
// standard input (nothing: /dev/null, never a terminal). No single quotes
// in `input`.
ProgramRun lanprobe(const std::string &args, const std::string &environment = {}, const std::string &input = {});

// Runs lanprobe once for each entry of `argsList` (no environment, no
// input), side by side; the results are in the order given.
std::vector<ProgramRun> lanprobeEach(const std::vector<std::string> &argsList);

bool contains(const std::string &text, const std::string &part);

} // namespace lanprobe_test
