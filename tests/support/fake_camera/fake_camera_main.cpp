// fake_camera: one or more fake TAVO cameras in one process, for
// demonstrations inside a network namespace.
//
//   fake_camera --serial SN [--serial SN2 ...] [--address A ...] [--interface IF]
//               [--tcp-address A] [--user U] [--password P] [--no-raw] [--seconds N]
//               [--adopt-address]
//
// The password may come from FAKE_CAMERA_PASSWORD instead, which keeps it
// out of the process list.
#include "fake_tavo_lan_camera.h"
#include "tcp_relay.h"

#ifdef FAKE_CAMERA_WITH_TCP
#include "fake_tavo_camera.h"
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

void usage(FILE *out)
{
    std::fprintf(out, "usage: fake_camera --serial SN [--serial SN2 ...] [--address A ...] [--interface IF]\n"
                      "                   [--tcp-address A] [--user U] [--password P] [--no-raw] [--seconds N]\n"
                      "                   [--adopt-address]\n"
                      "--adopt-address: a successful set-network request changes the reported address.\n"
                      "The password may come from FAKE_CAMERA_PASSWORD instead of --password (default admin123).\n"
                      "Run it only inside a network namespace made for the purpose.\n");
}

bool parseSeconds(const char *text, long *out)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 86400)
        return false;
    *out = value;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    quillet::test::FakeTavoLanOptions lan;
    lan.serials.clear();
    std::string tcpAddress;
    std::string user = "admin";
    const char *passwordFromEnvironment = std::getenv("FAKE_CAMERA_PASSWORD");
    std::string password = passwordFromEnvironment ? passwordFromEnvironment : "admin123";
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--serial" && hasValue)
            lan.serials.push_back(argv[++i]);
        else if (arg == "--address" && hasValue)
            lan.addresses.push_back(argv[++i]);
        else if (arg == "--interface" && hasValue)
            lan.interfaceName = argv[++i];
        else if (arg == "--tcp-address" && hasValue)
            tcpAddress = argv[++i];
        else if (arg == "--user" && hasValue)
            user = argv[++i];
        else if (arg == "--password" && hasValue)
            password = argv[++i];
        else if (arg == "--seconds" && hasValue && parseSeconds(argv[i + 1], &seconds))
            ++i;
        else if (arg == "--no-raw")
            lan.raw = false;
        else if (arg == "--adopt-address")
            lan.adoptSetNetAddress = true;
        else {
            std::fprintf(stderr, "fake_camera: refused argument '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (lan.serials.empty()) {
        usage(stderr);
        return 2;
    }
    if (!tcpAddress.empty() && lan.addresses.empty())
        lan.addresses.assign(lan.serials.size(), tcpAddress);

    // Signals are taken by sigtimedwait below, in this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    quillet::test::FakeTavoLanCamera camera(lan);
    if (!camera.start()) {
        std::fprintf(stderr, "fake_camera: LAN side did not start: %s\n", camera.error().c_str());
        return 1;
    }
    std::string serials;
    for (const std::string &serial : lan.serials)
        serials += (serials.empty() ? "" : " ") + serial;
    std::printf("fake_camera: LAN side up on %s for %s\n", camera.interfaceName().c_str(), serials.c_str());

#ifdef FAKE_CAMERA_WITH_TCP
    quillet::test::FakeTavoCamera tcp;
    TcpRelay relay;
    if (!tcpAddress.empty()) {
        quillet::test::FakeTavoOptions options;
        options.user = user;
        options.password = password;
        std::string error;
        if (!tcp.start(options) || !relay.start(tcpAddress, 8600, tcp.address(), 8600, &error)) {
            std::fprintf(stderr, "fake_camera: TCP side did not start %s\n", error.c_str());
            return 1;
        }
        std::printf("fake_camera: TCP side up on %s:8600 (user %s)\n", tcpAddress.c_str(), user.c_str());
    }
#else
    if (!tcpAddress.empty())
        std::fprintf(stderr, "fake_camera: built without the TCP side; --tcp-address only sets the reported address\n");
#endif
    std::fflush(stdout);

    const time_t end = seconds > 0 ? std::time(nullptr) + seconds : 0;
    for (;;) {
        timespec tick{0, 200 * 1000 * 1000};
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
        if (end != 0 && std::time(nullptr) >= end)
            break;
    }
    camera.stop();
    std::printf("fake_camera: stopped\n");
    return 0;
}
