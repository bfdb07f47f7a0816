/*
 * Accepts TCP clients on a random loopback address and hands each socket to a FakeTavoConnection,
 * which holds the actual session. The connections call back into the camera for options, scripted
 * replies and pause flags, and report what they saw through the record methods. This shared state
 * is guarded by mutex_, which is released before any call into a connection. Tests steer the
 * device from their own thread and use waitFor, which the record methods wake, to wait for an
 * effect. start() clears the records and stop() ends the accept thread before the connections.
 */
#include "fake_tavo_camera.h"

#include "fake_tavo_connection.h"
#include "fake_tavo_wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::test
{

using namespace tavo_wire;

FakeTavoCamera::FakeTavoCamera() = default;

// The accept thread must be joined before the members go away: destroying a std::thread that is
// still joinable terminates the program.
FakeTavoCamera::~FakeTavoCamera()
{
    stop();
}

bool FakeTavoCamera::start(const FakeTavoOptions &options)
{
    // Allows a second start on the same object; the old thread and connections are gone before the
    // state below is reset.
    stop();
    {
        // Each start begins a fresh record of what the device saw.
        std::lock_guard<std::mutex> guard(mutex_);
        options_ = options;
        replies_.clear();
        received_.clear();
        logins_.clear();
        mediaControls_.clear();
        framingErrors_.clear();
        accepted_ = keepaliveAnswers_ = disconnects_ = videoFrames_ = 0;
        silent_ = mediaPaused_ = readPaused_ = false;
    }
    std::random_device seed;
    std::mt19937 rng(seed());
    // The port is fixed, so a retry can only vary the address. The second and last octets are
    // drawn from 1..254 and the third from 0..255; remainders 0, 0, 0 give 127.1.0.1. This never
    // yields 127.0.x.x, where ordinary local services listen.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // 127.0.0.0/8 is all loopback on Linux: each fake gets an address of its own.
        const uint32_t host = (127u << 24) | ((1 + rng() % 254) << 16) | ((rng() % 256) << 8) | (1 + rng() % 254);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Failing to create a socket has nothing to do with the chosen address, so another attempt
        // is pointless.
        if (fd < 0)
            return false;
        // Lets the address be bound again while closed connections from an earlier run still
        // linger in TIME_WAIT.
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kPort);
        addr.sin_addr.s_addr = htonl(host);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && ::listen(fd, 16) == 0) {
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
            // The address, the descriptor and running_ must be set before the thread starts:
            // acceptLoop reads listenFd_ without a lock and would return at once if running_ were
            // still false.
            address_ = text;
            listenFd_ = fd;
            running_ = true;
            acceptThread_ = std::thread([this] { acceptLoop(); });
            return true;
        }
        ::close(fd);
    }
    return false;
}

// May be called repeatedly or without a start; each step then finds nothing to do.
void FakeTavoCamera::stop()
{
    // The accept thread notices this within one poll period of 20 ms. It is joined before the
    // descriptor is closed, so it can't poll or accept on a number the system has already given to
    // something else.
    running_ = false;
    if (acceptThread_.joinable())
        acceptThread_.join();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    std::vector<std::shared_ptr<FakeTavoConnection>> all;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Takes the list out under the lock but stops the connections after releasing it, because
        // their callbacks need mutex_ and would block while it is held.
        all.swap(connections_);
    }
    for (auto &c : all)
        c->stop();
}

void FakeTavoCamera::acceptLoop()
{
    while (running_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short timeout bounds how long stop() waits for this thread. A timeout (0) and an
        // error (negative) both lead back to the check of running_.
        int r = ::poll(&p, 1, 20);
        if (r <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The connection gets the client's source port in host byte order; the mode 2 proof is a
        // digest of that port.
        auto connection = std::make_shared<FakeTavoConnection>(*this, fd, ntohs(peer.sin_port));
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Listed before it starts, so stop() and dropConnections() can reach it from its first
            // moment. Closed connections stay listed until stop(), hence the alive() check in
            // liveConnections().
            connections_.push_back(connection);
            ++accepted_;
        }
        connection->start();
        notify();
    }
}

// Returns a copy so that callers can loop without the lock. The shared pointers keep the
// connections alive even if stop() empties the list meanwhile.
std::vector<std::shared_ptr<FakeTavoConnection>> FakeTavoCamera::connections() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return connections_;
}

void FakeTavoCamera::setOptions(const FakeTavoOptions &options)
{
    std::lock_guard<std::mutex> guard(mutex_);
    options_ = options;
}

FakeTavoOptions FakeTavoCamera::options() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return options_;
}

// Keeps at most one entry per message id: a second call replaces the first reply, so lookups can
// stop at the first match.
void FakeTavoCamera::setReply(uint16_t msg_id, const FakeReply &reply)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto &entry : replies_) {
        if (entry.first == msg_id) {
            entry.second = reply;
            return;
        }
    }
    replies_.emplace_back(msg_id, reply);
}

void FakeTavoCamera::clearReplies()
{
    std::lock_guard<std::mutex> guard(mutex_);
    replies_.clear();
}

bool FakeTavoCamera::hasReply(uint16_t msg_id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto &entry : replies_) {
        if (entry.first == msg_id)
            return true;
    }
    return false;
}

// An id without a script gets a default FakeReply, result 100 with no body. That looks the same as
// a scripted default; hasReply() tells the two apart.
FakeReply FakeTavoCamera::replyFor(uint16_t msg_id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto &entry : replies_) {
        if (entry.first == msg_id)
            return entry.second;
    }
    return FakeReply();
}

void FakeTavoCamera::setSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(mutex_);
    silent_ = silent;
}

bool FakeTavoCamera::silent() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return silent_;
}

void FakeTavoCamera::setReadPaused(bool paused)
{
    std::lock_guard<std::mutex> guard(mutex_);
    readPaused_ = paused;
}

bool FakeTavoCamera::readPaused() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return readPaused_;
}

void FakeTavoCamera::setMediaPaused(bool paused)
{
    std::lock_guard<std::mutex> guard(mutex_);
    mediaPaused_ = paused;
}

bool FakeTavoCamera::mediaPaused() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return mediaPaused_;
}

void FakeTavoCamera::dropConnections()
{
    for (auto &c : connections())
        c->drop();
}

// Affects only logged-in connections; one still in its log-in gets neither the frame nor the
// close.
void FakeTavoCamera::sendDisconnect()
{
    for (auto &c : connections()) {
        if (c->loggedIn()) {
            c->sendFrame(kDisconnect, 0, {});
            c->drop();
        }
    }
}

void FakeTavoCamera::sendMessage(uint16_t msg_id, uint32_t param, const std::string &body, uint64_t cookie, int channel,
                                 uint16_t result)
{
    MsgHeader h;
    h.msg_id = msg_id;
    h.param = param;
    h.cookie = cookie;
    h.result = result;
    h.body_len = static_cast<uint32_t>(body.size());
    // Encoded once, then the same bytes go to each matching connection. body_len counts the bytes
    // of body, including any NUL in it.
    const std::vector<uint8_t> message = encodeMessage(h, body);
    for (auto &c : connections()) {
        // The negative case is tested first, so -1 matches all channels and is never cast to a
        // huge unsigned number.
        if (c->loggedIn() && (channel < 0 || c->channel() == static_cast<uint32_t>(channel)))
            c->sendFrame(kData, 0, message);
    }
}

// Skips encodeMessage and sendFrame, so the caller supplies the complete bytes, frame header
// included, and can send malformed ones on purpose.
void FakeTavoCamera::sendRaw(const std::vector<uint8_t> &bytes, int channel)
{
    for (auto &c : connections()) {
        if (c->loggedIn() && (channel < 0 || c->channel() == static_cast<uint32_t>(channel)))
            c->send(bytes);
    }
}

std::vector<FakeReceivedMessage> FakeTavoCamera::received() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

std::vector<FakeReceivedMessage> FakeTavoCamera::receivedWithId(uint16_t msg_id) const
{
    std::vector<FakeReceivedMessage> out;
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto &m : received_) {
        if (m.msg_id == msg_id)
            out.push_back(m);
    }
    return out;
}

void FakeTavoCamera::clearReceived()
{
    std::lock_guard<std::mutex> guard(mutex_);
    received_.clear();
}

std::vector<std::string> FakeTavoCamera::framingErrors() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return framingErrors_;
}

std::vector<FakeLogin> FakeTavoCamera::logins() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return logins_;
}

std::vector<int> FakeTavoCamera::mediaControls() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return mediaControls_;
}

int FakeTavoCamera::acceptedCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return accepted_;
}

int FakeTavoCamera::keepaliveAnswers() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return keepaliveAnswers_;
}

int FakeTavoCamera::disconnectFrames() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return disconnects_;
}

int FakeTavoCamera::videoFramesSent() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return videoFrames_;
}

int FakeTavoCamera::liveConnections() const
{
    int n = 0;
    for (auto &c : connections())
        n += c->alive() && c->loggedIn() ? 1 : 0;
    return n;
}

// The condition runs without mutex_ held, because it usually calls getters such as received() that
// lock it themselves. It is checked at least once, even with a timeout of 0, and once more after
// the last wait.
bool FakeTavoCamera::waitFor(const std::function<bool()> &condition, int timeout_ms) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Events wake the wait early; the short period covers conditions
        // that change outside the fake (the client's side).
        std::unique_lock<std::mutex> guard(mutex_);
        // Also limits the delay when an event falls between the check and this wait. The call can
        // overrun its timeout by about one such period.
        cond_.wait_for(guard, std::chrono::milliseconds(20));
    }
}

void FakeTavoCamera::notify() const
{
    cond_.notify_all();
}

// Like the other record methods, stores first, releases the lock and then notifies, so a woken
// waiter finds the new entry and doesn't block on the mutex.
void FakeTavoCamera::recordLogin(const FakeLogin &login)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        logins_.push_back(login);
    }
    notify();
}

void FakeTavoCamera::recordMessage(const FakeReceivedMessage &message)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        received_.push_back(message);
    }
    notify();
}

void FakeTavoCamera::recordMediaControl(int value)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        mediaControls_.push_back(value);
    }
    notify();
}

void FakeTavoCamera::recordKeepaliveAnswer()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++keepaliveAnswers_;
    }
    notify();
}

void FakeTavoCamera::recordDisconnect()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++disconnects_;
    }
    notify();
}

void FakeTavoCamera::recordVideoFrame()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++videoFrames_;
    }
    notify();
}

void FakeTavoCamera::recordFramingError(const std::string &what)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        framingErrors_.push_back(what);
    }
    notify();
}

} // namespace quillet::test
