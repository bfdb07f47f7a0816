#include "program_run.h"

namespace lanprobe_test
{
namespace
{

std::string commandLine(const std::string &args, const std::string &environment, const std::string &input)
{
    // Secrets in the environment of the test run must not leak into a run
    // that is meant to go without them.
    return (input.empty() ? std::string() : "printf '%s' '" + input + "' | ") +
           "env -u LANPROBE_PASSWORD -u LANPROBE_LDRP_BODY " + environment + " " + LANPROBE_PATH + " " + args +
           (input.empty() ? " </dev/null" : "") + " 2>&1";
}

} // namespace

ProgramRun lanprobe(const std::string &args, const std::string &environment, const std::string &input)
{
    return quillet::test::runShellCommands({commandLine(args, environment, input)}).front();
}

std::vector<ProgramRun> lanprobeEach(const std::vector<std::string> &argsList)
{
    std::vector<std::string> commands;
    for (const std::string &args : argsList)
        commands.push_back(commandLine(args, {}, {}));
    return quillet::test::runShellCommands(commands);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace lanprobe_test
