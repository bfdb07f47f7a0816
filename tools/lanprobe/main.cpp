// lanprobe: a test program for the LAN side of the camera protocols.
#include "command_registry.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

void printUsage(FILE *out)
{
    std::fprintf(out, "usage: lanprobe <command> [options]\n"
                      "       lanprobe <command> --help   (the command's options)\n\n"
                      "Every value is checked before anything is sent. Exit status: 0 done, 1 the\n"
                      "network or the device said no (or nothing answered), 2 bad usage.\n\ncommands:\n");
    for (const lanprobe::Command &command : lanprobe::CommandRegistry::instance().all())
        std::fprintf(out, "  %s\n", command.usage);
}

} // namespace

int main(int argc, char **argv)
{
    // OpenSSL loads its configuration at first use. Done here, on the main
    // thread, rather than inside the TAVO library's session thread (the
    // password digest), whose per-thread OpenSSL state would otherwise be
    // left behind when the program ends while that thread still exists.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        // "help COMMAND" is the same as "COMMAND --help".
        const lanprobe::Command *command = argc > 2 ? lanprobe::CommandRegistry::instance().find(argv[2]) : nullptr;
        if (argc > 2 && command == nullptr) {
            std::fprintf(stderr, "lanprobe: unknown command '%s'\n", argv[2]);
            return 2;
        }
        if (command)
            lanprobe::printCommandUsage(*command);
        else
            printUsage(stdout);
        return 0;
    }
    const lanprobe::Command *command = lanprobe::CommandRegistry::instance().find(first);
    if (command == nullptr) {
        std::fprintf(stderr, "lanprobe: unknown command '%s'\n", argv[1]);
        printUsage(stderr);
        return 2;
    }
    const lanprobe::Arguments args(std::vector<std::string>(argv + 2, argv + argc), command->options);
    if (args.helpWanted()) {
        lanprobe::printCommandUsage(*command);
        return 0;
    }
    if (!args.error().empty()) {
        std::fprintf(stderr, "lanprobe %s: %s (see lanprobe %s --help)\n", command->name, args.error().c_str(),
                     command->name);
        return 2;
    }
    return command->run(args);
}
