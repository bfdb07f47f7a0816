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

struct ShellRun {
    int status = -1;    // exit status, -1 when it could not run or was killed
    std::string output; // standard output and error together, if the command joins them
};

// Runs each command line (fixed test text) through the shell and collects
// what each printed, in the order given. The commands run side by side, a
// few at a time: each start of a sanitized program costs a fraction of a
// second of processor time, and tens of them one after another take minutes
// on a loaded machine.
std::vector<ShellRun> runShellCommands(const std::vector<std::string> &commands);

} // namespace quillet::test
