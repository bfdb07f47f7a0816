#include "program_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace lanprobe_test
{

ProgramRun lanprobe(const std::string &args, const std::string &environment, const std::string &input)
{
    // Secrets in the environment of the test run must not leak into a run
    // that is meant to go without them.
    const std::string command = (input.empty() ? std::string() : "printf '%s' '" + input + "' | ") +
                                "env -u LANPROBE_PASSWORD -u LANPROBE_LDRP_BODY " + environment + " " + LANPROBE_PATH +
                                " " + args + (input.empty() ? " </dev/null" : "") + " 2>&1";
    ProgramRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace lanprobe_test
