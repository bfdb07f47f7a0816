#pragma once
// Subcommands of lanprobe. Each one registers itself from its own source
// file with LANPROBE_COMMAND; main() looks the first argument up here and
// parses the rest against the options the command declares, so a mistyped
// option is refused before the command runs. Main thread only.
#include <map>
#include <string>
#include <vector>

namespace lanprobe
{

// The arguments after the subcommand name, checked against the command's
// declared options: "--name value", "--name=value" and "--flag" switches.
class Arguments
{
  public:
    // `optionSpec`: space-separated option names; "name=" takes a value,
    // "name=*" takes a value and may be repeated, a bare name is a switch.
    Arguments(const std::vector<std::string> &args, const char *optionSpec);

    bool has(const std::string &name) const { return values_.count(name) != 0; }
    std::string text(const std::string &name, const std::string &fallback = {}) const;
    std::vector<std::string> all(const std::string &name) const; // a repeated option
    // True when --help or -h was given.
    bool helpWanted() const { return help_; }
    // The first argument refused (unknown option, missing value, option
    // given twice, stray word), as a sentence; empty when all were accepted.
    const std::string &error() const { return error_; }

  private:
    std::multimap<std::string, std::string> values_;
    bool help_ = false;
    std::string error_;
};

// Runs the subcommand; the result becomes the exit status (0 = success,
// 1 = the network or the device said no or nothing was found, 2 = bad usage).
using CommandFunction = int (*)(const Arguments &args);

struct Command {
    const char *name;
    const char *usage;   // e.g. "search [--seconds N]"
    const char *summary; // what it does, one or more lines
    const char *options; // see Arguments
    CommandFunction run;
};

class CommandRegistry
{
  public:
    static CommandRegistry &instance();
    void add(const Command &command);
    const Command *find(const std::string &name) const;
    std::vector<Command> all() const; // sorted by name

  private:
    std::map<std::string, Command> commands_;
};

struct CommandRegistrar {
    explicit CommandRegistrar(const Command &command) { CommandRegistry::instance().add(command); }
};

// Prints the command's usage and summary to standard output.
void printCommandUsage(const Command &command);

} // namespace lanprobe

// Registers a subcommand at start-up:
// LANPROBE_COMMAND(search, "search", "search [--seconds N]", "...", "seconds= transport=", runSearch)
#define LANPROBE_COMMAND(id, name, usage, summary, options, function)                                                  \
    static const ::lanprobe::CommandRegistrar lanprobe_command_##id                                                    \
    {                                                                                                                  \
        ::lanprobe::Command                                                                                            \
        {                                                                                                              \
            name, usage, summary, options, function                                                                    \
        }                                                                                                              \
    }
