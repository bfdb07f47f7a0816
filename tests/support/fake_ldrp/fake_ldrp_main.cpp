// A fake MERC device on one interface, for trying LDRP clients by hand inside
// a network namespace:
//   fake_ldrp_device --iface vp0 [--udp] [--raw] [--reply JSON]
//                    [--result ID=CODE] [--flaw ID=NAME] [--delay ID=MS]
// ID is a request id in hex (e.g. 1012100C). Runs until SIGINT or SIGTERM and
// prints one line per message received.
#include "fake_ldrp_device.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

// Written by onSignal and polled by the print loop in main. A volatile sig_atomic_t is a type that
// a signal handler may portably assign.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

// Cuts at the first '=', so the value may contain further ones. The id is read as hex:
// 1012100C=120 gives id 0x1012100C and the text 120.
bool splitIdValue(const char *text, uint32_t *id, std::string *value)
{
    const char *equals = std::strchr(text, '=');
    if (!equals)
        return false;
    char *end = nullptr;
    *id = static_cast<uint32_t>(std::strtoul(std::string(text, equals).c_str(), &end, 16));
    *value = equals + 1;
    return end && *end == '\0';
}

int usage()
{
    std::fprintf(stderr, "usage: fake_ldrp_device --iface NAME [--udp] [--raw] [--reply JSON] "
                         "[--result ID=CODE] [--flaw ID=NAME] [--delay ID=MS]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace quillet::test;
    FakeLdrpDevice::Options options;
    // Options has udp on by default. Clearing it lets --raw alone mean raw only; with neither
    // switch given, udp is turned back on after parsing.
    options.udp = false;
    // Keyed by request id, so --result, --delay and --flaw for the same id merge into one
    // ReplyScript. What is not given keeps its default, such as result 100.
    std::map<uint32_t, ReplyScript> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        uint32_t id = 0;
        std::string value;
        // An option without its value, or an ID=VALUE that does not split, matches no branch and
        // ends in usage().
        if (arg == "--iface" && next) {
            options.iface = argv[++i];
        } else if (arg == "--udp") {
            options.udp = true;
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "--reply" && next) {
            options.searchReply = argv[++i];
        } else if (arg == "--result" && next && splitIdValue(argv[++i], &id, &value)) {
            // Text that does not start with a decimal number counts as 0.
            scripts[id].result = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--delay" && next && splitIdValue(argv[++i], &id, &value)) {
            scripts[id].delayMs = std::atoi(value.c_str());
        } else if (arg == "--flaw" && next && splitIdValue(argv[++i], &id, &value)) {
            if (!replyFlawFromName(value, &scripts[id].flaw))
                return usage();
        } else {
            return usage();
        }
    }
    if (options.iface.empty())
        return usage();
    if (!options.udp && !options.raw)
        options.udp = true;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    FakeLdrpDevice device(options);
    // Scripts are set before start(), so the first request already finds its answer.
    for (const auto &entry : scripts)
        device.script(entry.first, entry.second);
    std::string error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "fake_ldrp_device: %s\n", error.c_str());
        return 1;
    }
    std::printf("fake_ldrp_device on %s (%s%s)\n", options.iface.c_str(), options.udp ? "udp " : "",
                options.raw ? "raw" : "");
    std::fflush(stdout);
    // Index of the first message not yet printed. received() returns the whole list each time, and
    // this keeps a message from being printed twice.
    size_t shown = 0;
    while (!stopRequested) {
        usleep(100 * 1000);
        const std::vector<FakeReceived> all = device.received();
        for (; shown < all.size(); ++shown) {
            const FakeReceived &r = all[shown];
            std::printf("%s request %08x param %u body %zu bytes%s\n", r.via == FakeTransport::Udp ? "udp" : "raw",
                        r.header.requestId(), r.header.param, r.body.size(),
                        r.header.encrypted ? (r.decrypted ? " (decrypted)" : " (not decrypted)") : "");
        }
        // Without the flush, lines would sit in the buffer when stdout is a pipe or a file.
        std::fflush(stdout);
    }
    device.stop();
    return 0;
}
