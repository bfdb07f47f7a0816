// Many fake TAVO cameras behind one interface, as a program: the search
// bench starts it inside its peer namespace, so that the fake's own work is
// not counted in the bench's CPU time.
//
// usage: sdk_search_fake_cameras IFACE COUNT TRANSPORTS READY_FILE
//   TRANSPORTS: any of b (UDP broadcast), m (UDP multicast), r (raw Ethernet)
// Runs until SIGTERM, and at most 120 s. While it runs, READY_FILE.last
// holds when the last reply left (steady clock, ns since its epoch), renewed
// every 10 ms.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "fake_tavo_lan_camera.h"

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IFACE COUNT TRANSPORTS READY_FILE\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > 10000)
        return 2;
    const std::string transports = argv[3];

    quillet::test::FakeTavoLanOptions options;
    options.interfaceName = argv[1];
    options.serials.clear();
    for (int i = 0; i < count; ++i) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "QB%010d", i);
        options.serials.push_back(serial);
    }
    options.broadcast = transports.find('b') != std::string::npos;
    options.multicast = transports.find('m') != std::string::npos;
    options.raw = transports.find('r') != std::string::npos;

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    quillet::test::FakeTavoLanCamera cameras(options);
    if (!cameras.start()) {
        std::fprintf(stderr, "fake cameras: %s\n", cameras.error().c_str());
        return 1;
    }
    if (FILE *ready = std::fopen(argv[4], "w"))
        std::fclose(ready);
    const std::string lastFile = std::string(argv[4]) + ".last";
    const std::string lastTemp = lastFile + ".tmp";
    int64_t written = -1;
    for (int ticks = 0; !g_stop && ticks < 120 * 100; ++ticks) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int64_t last = cameras.lastReplySentNs();
        if (last == written)
            continue;
        if (FILE *f = std::fopen(lastTemp.c_str(), "w")) {
            std::fprintf(f, "%lld\n", static_cast<long long>(last));
            std::fclose(f);
            if (std::rename(lastTemp.c_str(), lastFile.c_str()) == 0)
                written = last;
        }
    }
    cameras.stop();
    std::remove(lastFile.c_str());
    // Replies lost on this side would be charged to the receiver otherwise.
    if (cameras.sendFailures() == 0)
        std::printf("fake cameras: every reply sent\n");
    else
        std::printf("fake cameras: %zu replies could not be sent\n", cameras.sendFailures());
    std::fflush(stdout);
    return 0;
}
