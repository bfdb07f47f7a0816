#pragma once
// Subcommands of lanprobe. Each one registers itself from its own source
// file with LANPROBE_COMMAND; main() looks the first argument up here.
#include <map>
#include <string>
#include <vector>

namespace lanprobe
{

// The arguments after the subcommand name, as "--name value" pairs and
// "--flag" switches.
class Arguments
{
  public:
    explicit Arguments(const std::vector<std::string> &args);

    bool has(const std::string &name) const { return values_.count(name) != 0; }
    std::string text(const std::string &name, const std::string &fallback = {}) const;
    std::vector<std::string> all(const std::string &name) const; // a repeated option
    // The number given, or `fallback`; false through `ok` when not a number.
    long number(const std::string &name, long fallback, bool *ok = nullptr) const;
    // Arguments that are not options, in order.
    const std::vector<std::string> &positional() const { return positional_; }
    // The first malformed argument, if any.
    const std::string &error() const { return error_; }

  private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> positional_;
    std::string error_;
};

// Runs the subcommand; the result becomes the exit status (0 = success).
using CommandFunction = int (*)(const Arguments &args);

struct Command {
    const char *name;
    const char *usage;   // e.g. "search [--seconds N]"
    const char *summary; // one line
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

} // namespace lanprobe

// Registers a subcommand at start-up: LANPROBE_COMMAND(search, "search", "search [--seconds N]", "...", runSearch)
#define LANPROBE_COMMAND(id, name, usage, summary, function)                                                           \
    static const ::lanprobe::CommandRegistrar lanprobe_command_##id                                                    \
    {                                                                                                                  \
        ::lanprobe::Command                                                                                            \
        {                                                                                                              \
            name, usage, summary, function                                                                             \
        }                                                                                                              \
    }
