/*
 * Turns the command line into range-checked settings for one probe run, or into a refusal that
 * quotes what was wrong. Number options are driven by a table that ties each name to its limits
 * and to the Options field it fills, so one path parses them all, while the two switches are
 * handled apart. Arguments are read left to right up to the first problem, with a search for help
 * before that and a check of the mask bits after it. Fields are written as the arguments are read,
 * so options not given keep their defaults and a refused line may leave earlier ones changed.
 */
#include "sdkprobe_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sdkprobe
{
namespace
{

// The search mask bits the SDK knows.
constexpr int kMaskLdrpBroadcast = 0x1;
constexpr int kMaskLdrpRaw = 0x4;
constexpr int kMaskOnvif = 0x8000;

// One number option: both limits are inclusive, and `field` is a pointer to member, so the option
// must be stored as an int in Options.
struct IntOption {
    const char *name;
    int low;
    int high;
    int Options::*field;
};

const IntOption kIntOptions[] = {
    {"--passes", 1, 100, &Options::passes},     {"--wait", 0, 60000, &Options::waitMs},
    {"--mask", 0, 0xFFFF, &Options::mask},      {"--dedup", 0, 600000, &Options::dedupMs},
    {"--ready", 100, 60000, &Options::readyMs},
};

// Base 0 lets the prefix choose the notation: "0x10" is 16, "010" is 8 and "10" is 10. `out` is
// written only on success.
bool parseInt(const std::string &text, int low, int high, int *out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 0);
    // The empty text needs its own test: strtol would give 0 with nothing left over, and "--wait="
    // would pass as 0. Text such as "12x" is caught by the character left at `end`.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

ParseResult parseOptions(const std::vector<std::string> &args, Options *options, std::string *error)
{
    // Help wins wherever it stands, so "--passes 0 --help" shows the usage instead of refusing the
    // 0.
    for (const std::string &arg : args)
        if (arg == "--help" || arg == "-h")
            return ParseResult::Help;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        // Only names that begin with "--" are split at the first '=', so a stray "a=b" is quoted
        // whole in the refusal.
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name == "--verbose" || name == "--log") {
            if (hasValue) {
                *error = "option " + name + " takes no value";
                return ParseResult::Refused;
            }
            (name == "--verbose" ? options->verbose : options->log) = true;
            continue;
        }
        const IntOption *option = nullptr;
        for (const IntOption &candidate : kIntOptions)
            if (name == candidate.name)
                option = &candidate;
        if (option == nullptr) {
            *error =
                name.compare(0, 1, "-") == 0 ? "unknown option '" + name + "'" : "unexpected argument '" + name + "'";
            return ParseResult::Refused;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                *error = "option " + name + " needs a value";
                return ParseResult::Refused;
            }
            // Takes the next argument whatever it looks like: "--wait -1" is refused for its
            // range, and "--wait --mask" because "--mask" is not a number.
            value = args[++i];
        }
        if (!parseInt(value, option->low, option->high, &(options->*(option->field)))) {
            *error = name + " takes a number from " + std::to_string(option->low) + " to " +
                     std::to_string(option->high) + ", not '" + value + "'";
            return ParseResult::Refused;
        }
    }
    // Checked once all arguments are read, so the last --mask given is the one that counts. A mask
    // of 0xF has passed the range check, but leaves 0xA here and is refused; 0x8005 leaves 0 and
    // passes.
    const int unknownBits = options->mask & ~(kMaskLdrpBroadcast | kMaskLdrpRaw | kMaskOnvif);
    if (unknownBits != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "--mask: unknown search bits 0x%x", unknownBits);
        *error = text;
        return ParseResult::Refused;
    }
    return ParseResult::Run;
}

// The limits and defaults in this text are typed by hand, so a change to kIntOptions or to the
// defaults in Options must be repeated here.
void printUsage()
{
    std::printf("usage: sdkprobe [options]\n\n"
                "Starts the device SDK, waits until its LAN service can search, runs search passes and\n"
                "prints the merged search records: one line per camera, however many transports it\n"
                "answered by.\n\n"
                "  --passes N     search passes (1-100, default 1)\n"
                "  --wait MS      time to collect replies after each pass (0-60000, default 3000)\n"
                "  --mask M       what to search besides TAVO: 0x1 LDRP broadcast, 0x4 LDRP raw Ethernet,\n"
                "                 0x8000 ONVIF, or a sum (default 0x5)\n"
                "  --dedup MS     de-duplication window of the search cache (0-600000, default 10000)\n"
                "  --ready MS     how long to wait for the LAN service before the first pass\n"
                "                 (100-60000, default 10000)\n"
                "  --verbose      print every record as it is reported\n"
                "  --log          write the SDK's log lines to standard error\n"
                "  -h, --help     this text\n\n"
                "Raw Ethernet needs CAP_NET_RAW (root, or setcap cap_net_raw+ep on sdkprobe); without it\n"
                "sdkprobe says so and searches by UDP only.\n"
                "Exit status: 0 cameras found, 1 a search pass failed or no camera answered, 2 bad usage.\n");
}

} // namespace sdkprobe
