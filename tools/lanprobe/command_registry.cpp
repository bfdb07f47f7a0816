#include "command_registry.h"

#include <cstdlib>

namespace lanprobe
{

Arguments::Arguments(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            positional_.push_back(arg);
            continue;
        }
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            values_.emplace(arg.substr(2, eq - 2), arg.substr(eq + 1));
        } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
            values_.emplace(arg.substr(2), args[i + 1]);
            ++i;
        } else {
            values_.emplace(arg.substr(2), std::string());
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

long Arguments::number(const std::string &name, long fallback, bool *ok) const
{
    if (ok)
        *ok = true;
    auto it = values_.find(name);
    if (it == values_.end())
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(it->second.c_str(), &end, 0);
    if (it->second.empty() || end == nullptr || *end != '\0') {
        if (ok)
            *ok = false;
        return fallback;
    }
    return value;
}

CommandRegistry &CommandRegistry::instance()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(const Command &command)
{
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

} // namespace lanprobe
