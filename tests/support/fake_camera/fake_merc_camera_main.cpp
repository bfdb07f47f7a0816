// fake_merc_camera: the session side of a fake MERC device at an address of
// a network namespace, for demonstrations beside fake_ldrp_device (which
// answers the LAN search for it). The device serves at the MERC default
// port, logs clients in, answers requests, takes firmware upgrades and
// streams a clip live.
//
//   fake_merc_camera --tcp-address A [--user U] [--clip FILE.264] [--seconds N]
//
// The password comes from FAKE_CAMERA_PASSWORD (default admin123), which
// keeps it out of the process list. Run it only inside a network namespace
// made for the purpose.
#include "clip_file.h"
#include "fake_merc_device.h"
#include "tcp_relay.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
using quillet::test::FakeMercDevice;

constexpr uint16_t kMercPort = 9560; // where a device found by the search is reached
constexpr int kFrameMs = 40;
constexpr uint16_t kWidth = 640; // the clips' size (see CMakeLists.txt)
constexpr uint16_t kHeight = 360;

void usage(FILE *out)
{
    std::fprintf(out, "usage: fake_merc_camera --tcp-address A [--user U] [--clip FILE.264] [--seconds N]\n"
                      "The password comes from FAKE_CAMERA_PASSWORD (default admin123).\n"
                      "Run it only inside a network namespace made for the purpose.\n");
}

// Streams the clip in a loop, 25 frames a second, to both streams of
// channel 0 of every logged-in session; a client takes the frames of the
// streams it started. Each key frame comes after the stream's description.
void stream(FakeMercDevice &device, const std::vector<ClipUnit> &clip, const std::atomic<bool> &stop)
{
    FakeMercDevice::Frame info;
    info.type = 5;
    const std::string description =
        "{\"VideoEnable\":1,\"Video\":{\"Encoder\":\"H.264\",\"Width\":" + std::to_string(kWidth) +
        ",\"Height\":" + std::to_string(kHeight) + "},\"AudioEnable\":0}";
    info.payload.assign(description.begin(), description.end());
    uint64_t sequence = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        next += std::chrono::milliseconds(kFrameMs);
        std::this_thread::sleep_until(next);
        if (device.loggedInCount() == 0)
            continue;
        const ClipUnit &unit = clip[sequence % clip.size()];
        FakeMercDevice::Frame frame;
        frame.type = unit.key ? 0 : 1;
        frame.timestamp = sequence * kFrameMs;
        frame.codec = 0; // H.264
        frame.width = kWidth;
        frame.height = kHeight;
        frame.frameRate = 25;
        frame.payload.assign(unit.data.begin(), unit.data.end());
        for (uint8_t s = 0; s < 2; ++s) {
            if (unit.key)
                device.sendLiveFrame(0, s, info);
            device.sendLiveFrame(0, s, frame);
        }
        ++sequence;
    }
}

} // namespace

int main(int argc, char **argv)
{
    FakeMercDevice::Options options;
    options.user = "admin";
    const char *password = std::getenv("FAKE_CAMERA_PASSWORD");
    options.password = password ? password : "admin123";
    options.uploadModel = true;
    options.keepUploadChunks = false;
    std::string tcpAddress;
    std::string clipPath;
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--tcp-address" && hasValue) {
            tcpAddress = argv[++i];
        } else if (arg == "--user" && hasValue) {
            options.user = argv[++i];
        } else if (arg == "--clip" && hasValue) {
            clipPath = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            char *end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || seconds < 0 || seconds > 86400) {
                std::fprintf(stderr, "fake_merc_camera: bad --seconds '%s'\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "fake_merc_camera: refused argument '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (tcpAddress.empty()) {
        usage(stderr);
        return 2;
    }
    std::string error;
    std::vector<ClipUnit> clip;
    if (!clipPath.empty() && (clip = readH264Clip(clipPath, &error)).empty()) {
        std::fprintf(stderr, "fake_merc_camera: %s\n", error.c_str());
        return 1;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FakeMercDevice device(options);
    TcpRelay relay;
    if (!device.start(&error) || !relay.start(tcpAddress, kMercPort, device.address(), device.port(), &error)) {
        std::fprintf(stderr, "fake_merc_camera: did not start: %s\n", error.c_str());
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread streamer;
    if (!clip.empty())
        streamer = std::thread([&] { stream(device, clip, stop); });
    std::printf("fake_merc_camera: sessions on %s:%u (user %s)\n", tcpAddress.c_str(), unsigned(kMercPort),
                options.user.c_str());
    std::fflush(stdout);

    const time_t end = seconds > 0 ? std::time(nullptr) + seconds : 0;
    for (;;) {
        timespec tick{0, 200 * 1000 * 1000};
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
        if (end != 0 && std::time(nullptr) >= end)
            break;
    }
    stop = true;
    if (streamer.joinable())
        streamer.join();
    relay.stop();
    device.stop();
    std::printf("fake_merc_camera: stopped\n");
    return 0;
}
