// Fuzz target: everything a device sends on one TAVO session, from its first
// byte: the auth-info frame, the verdict on the connect block, then frames
// until the device closes. The real client connects over loopback to a
// listener of this target, which sends the input and closes its side; the
// session's receive thread does all the reading.
//
// The mode-2 proof is a digest of the client's local port, which no input
// can know: a proof field that starts with "@port" is replaced by the right
// digest, so the fuzzer gets past it.
#include "fuzz_sink.h"
#include "tavolink.h"
#include "tcp_client.h"
#include "tcp_frame.h"
#include "utl_encrypt.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kAcceptWaitMs = 5000;
constexpr int kSendWaitMs = 5000;
constexpr int kEndWaitMs = 10000;

int g_listenFd = -1;
std::string g_address;

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_ended = false;

void onState(void *, int state, void *)
{
    if (state == TAV_CONN_NONE || state == TAV_CONN_CONNECTED)
        return;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_ended = true;
    }
    g_changed.notify_all();
}
void onVideo(void *, tav_video_frame_s *frame, void *)
{
    tavo_fuzz::touch(frame->data, frame->len);
}
void onAudio(void *, tav_audio_frame_s *frame, void *)
{
    tavo_fuzz::touch(frame->data, frame->len);
}
void onBody(void *, char *body, int length, void *)
{
    if (length > 0)
        tavo_fuzz::touch(body, static_cast<size_t>(length));
}
void onValue(void *, int, void *) {}

// A listener on port 8600 of a loopback address of its own (127.0.0.0/8 is
// all loopback), so runs in parallel do not collide.
bool listenOnLoopback()
{
    std::random_device seed;
    std::mt19937 rng(seed());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint32_t host = (127u << 24) | ((1 + rng() % 254) << 16) | ((rng() % 256) << 8) | (1 + rng() % 254);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(TAVO_TCP_PORT);
        addr.sin_addr.s_addr = htonl(host);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && ::listen(fd, 4) == 0) {
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
            g_address = text;
            g_listenFd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// Whether a connection to the listener gets through. In a network namespace
// whose loopback is down the bind succeeds but every connection fails, and
// each input would only wait for an accept that never comes; `why` then says
// what the connection met. The probe connection is taken off the queue, so
// the first input meets its own.
bool listenerAnswers(std::string *why)
{
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getsockname(g_listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    if (!connected)
        *why = std::strerror(errno);
    ::close(fd);
    if (!connected)
        return false;
    pollfd p{g_listenFd, POLLIN, 0};
    if (::poll(&p, 1, kAcceptWaitMs) != 1) {
        *why = "the probe connection was never queued";
        return false;
    }
    const int probe = ::accept4(g_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (probe >= 0)
        ::close(probe);
    return probe >= 0;
}

// Brings the loopback interface up; false when not permitted. Where loopback
// is up already (the host's namespace) nothing changes.
bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up && !(request.ifr_flags & IFF_UP)) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

int acceptOne(uint16_t &peerPort)
{
    pollfd p{g_listenFd, POLLIN, 0};
    if (::poll(&p, 1, kAcceptWaitMs) != 1)
        return -1;
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    const int fd = ::accept4(g_listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
    peerPort = ntohs(peer.sin_port);
    return fd;
}

void patchProof(std::vector<uint8_t> &input, uint16_t clientPort)
{
    if (input.size() < TCP_FRAME_HEADER_LEN + sizeof(tcp_auth_info_s))
        return;
    tcp_frame_header_s frame;
    std::memcpy(&frame, input.data(), sizeof frame);
    tcp_auth_info_s auth;
    std::memcpy(&auth, input.data() + TCP_FRAME_HEADER_LEN, sizeof auth);
    if (frame.type != TCP_FRAME_AUTH_INFO || std::strncmp(auth.proof, "@port", 5) != 0)
        return;
    char portText[16];
    std::snprintf(portText, sizeof portText, "%08d", clientPort);
    char digest[UTL_DIGEST_CHARS + 1] = {};
    utl_encrypt_pwd(portText, nullptr, 1, digest, sizeof digest);
    std::memset(auth.proof, 0, sizeof auth.proof);
    std::memcpy(auth.proof, digest, UTL_DIGEST_CHARS);
    std::memcpy(input.data() + TCP_FRAME_HEADER_LEN, &auth, sizeof auth);
}

// Sends what the client will take; stops when it stops reading.
void sendAll(int fd, const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kSendWaitMs) != 1)
            return;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!listenOnLoopback()) {
        std::fprintf(stderr, "no loopback listener on port %d\n", TAVO_TCP_PORT);
        std::abort();
    }
    std::string why;
    if (!listenerAnswers(&why) && !(bringLoopbackUp() && listenerAnswers(&why))) {
        std::fprintf(stderr, "the loopback listener %s:%d cannot be reached (%s): bring the loopback interface up\n",
                     g_address.c_str(), TAVO_TCP_PORT, why.c_str());
        std::abort();
    }
    if (TAVO_Init("fuzz", 4, 0, 0, onState, onVideo, onAudio, onBody, onBody, onValue, onValue) != TAV_RET_OK) {
        std::fprintf(stderr, "TAVO_Init failed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_ended = false;
    }
    void *session = nullptr;
    if (TAVO_Connect(64 * 1024, 256 * 1024, g_address.c_str(), TAVO_TCP_PORT, 0, "admin", "secret", nullptr, 0, nullptr,
                     2000, &session) != TAV_RET_OK)
        return 0;
    uint16_t clientPort = 0;
    const int fd = acceptOne(clientPort);
    if (fd >= 0) {
        std::vector<uint8_t> input(data, data + size);
        patchProof(input, clientPort);
        sendAll(fd, input);
        ::shutdown(fd, SHUT_WR);
        std::unique_lock<std::mutex> guard(g_mutex);
        g_changed.wait_for(guard, std::chrono::milliseconds(kEndWaitMs), [] { return g_ended; });
    }
    TAVO_Disconnect(session);
    tcp_client_wait_all_ended(kEndWaitMs);
    if (fd >= 0)
        ::close(fd);
    return 0;
}
