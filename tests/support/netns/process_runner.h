#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillet::test
{

// Runs a program with fixed arguments (no shell) and waits for it; returns its
// exit status, or -1 when it could not run. Output goes to /dev/null unless
// `output` is given, which then receives stdout and stderr.
int runProgram(const std::vector<std::string> &argv, std::string *output = nullptr);

// Starts a program in the background; `beforeExec` runs in the child between
// fork and exec (e.g. to enter a namespace). Returns the pid, or -1.
pid_t startProgram(const std::vector<std::string> &argv, void (*beforeExec)(void *) = nullptr, void *context = nullptr);

// Ends a background program: SIGTERM, then SIGKILL after `graceMs`; reaps it.
void stopProgram(pid_t pid, int graceMs = 2000);

} // namespace quillet::test
