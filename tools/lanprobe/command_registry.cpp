/*
 * Turns the words after a subcommand into checked option values and keeps the table of
 * subcommands. Parsing compares each word with the command's option text and stops at the first
 * mistake, which is kept as a message instead of thrown, so a caller has to look at helpWanted()
 * and error() before it reads values. The table is filled by static registrars before main() and
 * afterwards searched by name.
 */
#include "command_registry.h"

#include <cstdio>
#include <sstream>

namespace lanprobe
{
namespace
{

// The defaults describe an unknown option; lookUp() returns them when no word of the specification
// matches.
struct OptionKind {
    bool known = false;
    bool takesValue = false;
    bool repeatable = false;
};

// Strips the suffix of each specification word before comparing: in "seconds= transport=" the name
// "seconds" matches the first word and comes back as known, taking a value and not repeatable. A
// null specification declares no options.
OptionKind lookUp(const char *optionWords, const std::string &name)
{
    std::istringstream words(optionWords ? optionWords : "");
    std::string word;
    while (words >> word) {
        OptionKind kind;
        kind.known = true;
        if (word.size() > 2 && word.compare(word.size() - 2, 2, "=*") == 0) {
            kind.takesValue = kind.repeatable = true;
            word.resize(word.size() - 2);
        } else if (!word.empty() && word.back() == '=') {
            kind.takesValue = true;
            word.pop_back();
        }
        if (word == name)
            return kind;
    }
    return {};
}

} // namespace

Arguments::Arguments(const std::vector<std::string> &args, const char *optionSpec)
{
    // --help wins over every other mistake, so that a user who asks for the
    // usage always gets it.
    for (const std::string &arg : args)
        if (arg == "--help" || arg == "-h")
            help_ = true;
    if (help_)
        return;
    for (size_t i = 0; i < args.size() && error_.empty(); ++i) {
        const std::string &arg = args[i];
        // Three characters is the shortest option, so a lone "--" is refused here like a stray
        // word.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            error_ = "unexpected argument '" + arg + "'";
            break;
        }
        const size_t eq = arg.find('=');
        // For "--seconds=5" the equals sign is at index 9, so seven characters from index 2 give
        // "seconds".
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const OptionKind kind = lookUp(optionSpec, name);
        if (!kind.known) {
            error_ = "unknown option '--" + name + "'";
        } else if (has(name) && !kind.repeatable) {
            error_ = "option --" + name + " given twice";
        } else if (!kind.takesValue) {
            // A switch is stored with an empty value, which is enough for has() to report it.
            if (eq != std::string::npos)
                error_ = "option --" + name + " takes no value";
            else
                values_.emplace(name, std::string());
        } else if (eq != std::string::npos) {
            values_.emplace(name, arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            // The next word is taken as it stands, even when it starts with dashes, and the
            // increment keeps the loop from parsing it again.
            values_.emplace(name, args[++i]);
        } else {
            error_ = "option --" + name + " needs a value";
        }
    }
}

std::string Arguments::text(const std::string &name, const std::string &fallback) const
{
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Arguments::all(const std::string &name) const
{
    std::vector<std::string> out;
    auto range = values_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

CommandRegistry &CommandRegistry::instance()
{
    // Built on first use, because registrars in other source files may run before this file's own
    // statics are set up.
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(const Command &command)
{
    // A second command with the same name replaces the first.
    commands_[command.name] = command;
}

const Command *CommandRegistry::find(const std::string &name) const
{
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<Command> CommandRegistry::all() const
{
    std::vector<Command> out;
    for (const auto &entry : commands_)
        out.push_back(entry.second);
    return out;
}

void printCommandUsage(const Command &command)
{
    std::printf("usage: lanprobe %s\n\n%s\n", command.usage, command.summary);
}

} // namespace lanprobe
