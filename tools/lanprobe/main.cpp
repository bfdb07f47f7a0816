// lanprobe: a test program for the LAN side of the camera protocols.
#include "command_registry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

void printUsage()
{
    std::printf("usage: lanprobe <command> [options]\n\ncommands:\n");
    for (const lanprobe::Command &command : lanprobe::CommandRegistry::instance().all())
        std::printf("  %s\n      %s\n", command.usage, command.summary);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        printUsage();
        return argc < 2 ? 2 : 0;
    }
    const lanprobe::Command *command = lanprobe::CommandRegistry::instance().find(argv[1]);
    if (command == nullptr) {
        std::fprintf(stderr, "lanprobe: unknown command '%s'\n", argv[1]);
        printUsage();
        return 2;
    }
    const lanprobe::Arguments args(std::vector<std::string>(argv + 2, argv + argc));
    return command->run(args);
}
