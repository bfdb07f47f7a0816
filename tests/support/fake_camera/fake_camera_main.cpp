// fake_camera: one or more fake TAVO cameras in one process, for
// demonstrations inside a network namespace.
//
//   fake_camera --serial SN [--serial SN2 ...] [--address A ...] [--interface IF]
//               [--tcp-address A] [--user U] [--password P] [--no-raw] [--seconds N]
//               [--adopt-address] [--clip FILE.264] [--audio FILE.alaw] [--journal FILE]
//
// The password may come from FAKE_CAMERA_PASSWORD instead, which keeps it
// out of the process list.
//
// With --adopt-address the camera behaves as one does after a set-network
// request: once the reply has left, it takes the new address on its
// interface and serves its sessions there (the old address then refuses
// them). With --clip its sessions stream the clip (and --audio) instead of
// placeholder frames. Firmware upgrades are taken whole, checked, burnt in
// steps as progress is asked for, and end in a restart that drops every
// session. --journal names a file (0600) where the camera notes each
// request with a body, each address it took and each upgrade it finished.
#include "address_move.h"
#include "camera_journal.h"
#include "clip_file.h"
#include "fake_tavo_lan_camera.h"
#include "tcp_relay.h"

#ifdef FAKE_CAMERA_WITH_TCP
#include "fake_tavo_camera.h"
#include "tavo_clip_streamer.h"
#endif

#include <memory>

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
                      "                   [--adopt-address] [--clip FILE.264] [--audio FILE.alaw] [--journal FILE]\n"
                      "--adopt-address: after a successful set-network request the camera moves to the new\n"
                      "                 address (search replies and sessions).\n"
                      "--clip, --audio: H.264 Annex-B and G.711 A-law clips streamed to its sessions.\n"
                      "--journal: a file (0600) noting the requests, moves and upgrades the camera saw.\n"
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
    std::string clipPath;
    std::string audioPath;
    std::string journalPath;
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
        else if (arg == "--clip" && hasValue)
            clipPath = argv[++i];
        else if (arg == "--audio" && hasValue)
            audioPath = argv[++i];
        else if (arg == "--journal" && hasValue)
            journalPath = argv[++i];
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

    CameraJournal journal;
    std::string error;
    if (!journalPath.empty() && !journal.open(journalPath, &error)) {
        std::fprintf(stderr, "fake_camera: %s\n", error.c_str());
        return 1;
    }
    std::vector<ClipUnit> video;
    std::vector<std::string> audio;
    if (!clipPath.empty() && (video = readH264Clip(clipPath, &error)).empty()) {
        std::fprintf(stderr, "fake_camera: %s\n", error.c_str());
        return 1;
    }
    // 40 ms of 8 kHz G.711 a frame.
    if (!audioPath.empty() && (audio = readAudioBlocks(audioPath, 320, &error)).empty()) {
        std::fprintf(stderr, "fake_camera: %s\n", error.c_str());
        return 1;
    }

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
    auto relay = std::make_unique<TcpRelay>();
    std::unique_ptr<TavoClipStreamer> streamer;
    if (!tcpAddress.empty()) {
        quillet::test::FakeTavoOptions options;
        options.user = user;
        options.password = password;
        options.upload_model = true;
        options.keep_upload_chunks = false;
        if (!tcp.start(options) || !relay->start(tcpAddress, 8600, tcp.address(), 8600, &error)) {
            std::fprintf(stderr, "fake_camera: TCP side did not start %s\n", error.c_str());
            return 1;
        }
        // Four progress answers to a burn, as a camera reports it.
        tcp.uploadDevice().setBurnStep(25);
        if (!video.empty())
            streamer = std::make_unique<TavoClipStreamer>(tcp, std::move(video), std::move(audio));
        std::printf("fake_camera: TCP side up on %s:8600 (user %s)\n", tcpAddress.c_str(), user.c_str());
    }
    std::string servedAddress = tcpAddress;
    int aliases = 0;
    size_t journaled = 0;
    size_t uploadsJournaled = 0;
    int reboots = 0;
    time_t restartAt = 0;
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
#ifdef FAKE_CAMERA_WITH_TCP
        if (tcpAddress.empty())
            continue;
        // The set-network reply has left by now: move the sessions.
        const std::string wanted = reportedAddress(camera.searchReplyBody(0));
        if (lan.adoptSetNetAddress && !wanted.empty() && wanted != servedAddress) {
            relay.reset(); // drops the sessions at the old address, as a restarting network does
            relay = std::make_unique<TcpRelay>();
            error.clear();
            const bool moved =
                (wanted == tcpAddress || addInterfaceAddress(camera.interfaceName(), ++aliases, wanted, &error)) &&
                relay->start(wanted, 8600, tcp.address(), 8600, &error);
            std::printf("fake_camera: %s %s%s%s\n", moved ? "moved to" : "could not move to", wanted.c_str(),
                        error.empty() ? "" : ": ", error.c_str());
            std::fflush(stdout);
            journal.line((moved ? "moved " : "move-failed ") + wanted);
            servedAddress = wanted;
        }
        const std::vector<quillet::test::FakeReceivedMessage> messages = tcp.received();
        for (; journaled < messages.size(); ++journaled) {
            const quillet::test::FakeReceivedMessage &m = messages[journaled];
            const std::string body = m.body.substr(0, m.body.find('\0'));
            if (!body.empty()) {
                char id[16];
                std::snprintf(id, sizeof id, "0x%04x", m.msg_id);
                journal.line(std::string("request ") + id + " " + body);
            }
        }
        const std::vector<quillet::test::FakeUploadRecord> uploads = tcp.uploadDevice().uploads();
        for (; uploadsJournaled < uploads.size() && uploads[uploadsJournaled].ended; ++uploadsJournaled) {
            const quillet::test::FakeUploadRecord &u = uploads[uploadsJournaled];
            journal.line(std::string(u.kind == quillet::test::FakeUploadKind::Firmware ? "upgrade" : "import") +
                         " received " + std::to_string(u.received) + " of " + std::to_string(u.expectedLength) +
                         (u.verified ? " verified" : " not-verified") + " burnt " + std::to_string(u.progress));
        }
        // A camera restarts after an upgrade, a moment after its last reply:
        // every session ends.
        if (tcp.uploadDevice().rebootCount() > reboots) {
            reboots = tcp.uploadDevice().rebootCount();
            restartAt = std::time(nullptr) + 1;
        }
        if (restartAt != 0 && std::time(nullptr) > restartAt) {
            restartAt = 0;
            tcp.dropConnections();
            journal.line("restarted");
        }
#endif
    }
#ifdef FAKE_CAMERA_WITH_TCP
    streamer.reset();
#endif
    camera.stop();
    std::printf("fake_camera: stopped\n");
    return 0;
}
