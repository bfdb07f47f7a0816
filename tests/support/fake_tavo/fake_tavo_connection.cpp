/*
 * Plays the camera's side of one client connection: it sends the auth-info frame, checks the
 * log-in, then answers messages and streams keepalives and test media. start() is called once; its
 * thread goes through handshake() and, if the log-in is accepted, serve(). A request is recorded
 * in the camera object before answer() builds the reply, from a scripted one or the upload model,
 * and a late reply waits in delayed_ for the serving loop. Writes go through send() under
 * writeMutex_, which also guards shutting down and closing the socket.
 */
#include "fake_tavo_connection.h"

#include "fake_tavo_wire.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::test
{

using namespace tavo_wire;

namespace
{

constexpr int kHandshakeWaitMs = 5000;
constexpr int kPollMs = 10;

// Upgrade and import message ids.
enum UploadMsg : uint16_t {
    kRebootDevice = 0x3A80,
    kStartUpgrade = 0x4680,
    kStartUploadUpgradeData = 0x4681,
    kUploadUpgradeData = 0x4682,
    kFinishUploadUpgradeData = 0x4683,
    kStartUpgradeProgram = 0x4684,
    kGetUpgradeProgramProgress = 0x4685,
    kFinishUpgrade = 0x4686,
    kStartImportFile = 0x4880,
    kStartUploadFileData = 0x4881,
    kUploadFileData = 0x4882,
    kFinishUploadFileData = 0x4883,
    kFinishImportFile = 0x4884,
};

// Counts up for the whole process, so connections of different camera objects do not share a
// session number; the first gets 1.
std::atomic<int> g_uploadSessions{0};

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

FakeTavoConnection::FakeTavoConnection(FakeTavoCamera &camera, int fd, uint16_t peerPort)
    : camera_(camera), fd_(fd), peerPort_(peerPort), uploadSession_(++g_uploadSessions)
{
}

FakeTavoConnection::~FakeTavoConnection()
{
    stop();
}

void FakeTavoConnection::start()
{
    // The first frame leaves before the connection's thread starts: the
    // client waits only a second for it, and a new thread may take longer to
    // run on a loaded machine under a sanitizer.
    options_ = camera_.options();
    // Stored before the thread exists, so handshake() can read it, options_ and proof_ without a
    // lock.
    authInfoSent_ = sendAuthInfo();
    thread_ = std::thread([this] { run(); });
}

void FakeTavoConnection::stop()
{
    stop_ = true;
    // The shutdown ends a pending wait at once, but the descriptor stays open until the thread has
    // stopped using it.
    drop();
    // writeMutex_ must not be held here: run() takes it before it ends, and the join would never
    // return.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> guard(writeMutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Only shuts the socket down. Closing it here would free the descriptor number while the serving
// thread may still poll it, and a new socket could be given the same number.
void FakeTavoConnection::drop()
{
    std::lock_guard<std::mutex> guard(writeMutex_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

// Loops because one ::send may take only part of the bytes. A false can come after some have left,
// so the stream may then end in the middle of a frame.
bool FakeTavoConnection::send(const std::vector<uint8_t> &bytes)
{
    // Held for the whole loop, so a frame sent from another thread cannot land inside one from the
    // serving thread.
    std::lock_guard<std::mutex> guard(writeMutex_);
    if (fd_ < 0)
        return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool FakeTavoConnection::sendFrame(uint16_t type, uint16_t value, const std::vector<uint8_t> &payload)
{
    FrameHeader h;
    h.type = type;
    h.value = value;
    h.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> bytes = encodeFrameHeader(h);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return send(bytes);
}

// Collects exactly n bytes over as many recv calls as it takes. It uses fd_ without the lock, so
// it must stay on the serving thread: while that thread runs, no other one closes or changes fd_.
bool FakeTavoConnection::readExact(void *buf, size_t n, int timeoutMs)
{
    auto *bytes = static_cast<uint8_t *>(buf);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < n) {
        if (stop_)
            return false;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, kPollMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        // The deadline is looked at only when a poll step passes without data, so a peer that
        // keeps sending is not cut off in the middle of a read.
        if (r == 0) {
            if (Clock::now() > deadline)
                return false;
            continue;
        }
        ssize_t m = ::recv(fd_, bytes + got, n - got, 0);
        if (m < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (m <= 0)
            return false;
        got += static_cast<size_t>(m);
    }
    return true;
}

void FakeTavoConnection::run()
{
    if (handshake())
        serve();
    // The session is over: close the socket now, or a client that went away
    // leaves it in CLOSE-WAIT until the whole camera stops.
    {
        // Under the lock, a send from another thread either finishes first or finds fd_ at -1 and
        // returns false. The -1 also keeps stop() from closing the same number again.
        std::lock_guard<std::mutex> guard(writeMutex_);
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    finished_ = true;
    loggedIn_ = false;
    camera_.notify();
}

bool FakeTavoConnection::sendAuthInfo()
{
    const FakeTavoOptions &opt = options_;
    // Only mode 2 sends a proof (a digest of the client's port): the other
    // modes digest nothing before their first frame.
    const bool sendsProof = opt.auth_mode == 2;
    // Pads the port to eight digits: 8600 becomes 100008600, and dropping the leading 1 leaves
    // 00008600, which is then digested.
    const auto portDigest = [](int port) { return digest(std::to_string(100000000 + port).substr(1), nullptr, 1); };
    proof_ = sendsProof ? portDigest(peerPort_) : std::string();
    // True although nothing was sent, so that handshake() still goes on to read the client's
    // log-in.
    if (opt.handshake_fault == FakeHandshakeFault::NoAuthInfo)
        return true;
    // With BadProof the wire carries the digest of the next port number, while proof_ keeps the
    // right one for handshake().
    const std::string sentProof =
        sendsProof && opt.handshake_fault == FakeHandshakeFault::BadProof ? portDigest(peerPort_ + 1) : proof_;
    // The mode is at 0, the nonce at 4 and the proof at 36. At most 31 nonce bytes are copied, so
    // the 32-byte slot keeps a terminating zero.
    std::vector<uint8_t> auth(64, 0);
    putU32(auth, 0, opt.auth_mode);
    std::memcpy(auth.data() + 4, opt.nonce.data(), std::min<size_t>(opt.nonce.size(), 31));
    if (sendsProof)
        std::memcpy(auth.data() + 36, sentProof.data(), sentProof.size());
    FrameHeader h;
    h.type = kAuthInfo;
    h.length = 64;
    if (opt.handshake_fault == FakeHandshakeFault::BadAuthMagic)
        h.magic = 0x01020304;
    std::vector<uint8_t> bytes = encodeFrameHeader(h);
    bytes.insert(bytes.end(), auth.begin(), auth.end());
    return send(bytes);
}

bool FakeTavoConnection::handshake()
{
    const FakeTavoOptions &opt = options_;
    const std::string &proof = proof_;
    if (!authInfoSent_)
        return false;

    uint8_t raw[kFrameHeaderLen];
    if (!readExact(raw, sizeof(raw), kHandshakeWaitMs))
        return false;
    const FrameHeader request = decodeFrameHeader(raw);
    // The fixed offsets below need 64 bytes, and block.size() - 64 would wrap with fewer. The
    // upper limit bounds the allocation.
    if (request.magic != kFrameMagic || request.type != kConnect || request.length < 64 || request.length > 64 * 1024)
        return false;
    std::vector<uint8_t> block(request.length);
    if (!readExact(block.data(), block.size(), kHandshakeWaitMs))
        return false;

    // Slots in the block: mode at 0, user at 4 (32 bytes), password digest at 36 (16), key digest
    // at 52 (12), user data from 64 on. strnlen copes with a slot filled to its last byte, which
    // has no terminator.
    FakeLogin login;
    login.channel = request.value;
    login.mode = getU32(block.data());
    login.user.assign(reinterpret_cast<const char *>(block.data() + 4),
                      strnlen(reinterpret_cast<const char *>(block.data() + 4), 32));
    login.pwd_digest.assign(reinterpret_cast<const char *>(block.data() + 36),
                            strnlen(reinterpret_cast<const char *>(block.data() + 36), 16));
    login.key_digest.assign(reinterpret_cast<const char *>(block.data() + 52), 12);
    login.user_data.assign(reinterpret_cast<const char *>(block.data() + 64), block.size() - 64);

    uint16_t result = opt.connect_result;
    if (opt.check_credentials) {
        // A client that got no auth-info frame has seen neither mode nor nonce, so mode 1 is
        // expected of it. A configured mode 0 is checked as mode 1 too.
        const uint32_t mode =
            opt.auth_mode == 0 || opt.handshake_fault == FakeHandshakeFault::NoAuthInfo ? 1 : opt.auth_mode;
        std::string expected;
        if (mode == 2) {
            // Mode 2 chains two digests: the nonce, cut to the 31 bytes that were sent, is keyed
            // with the port proof to give the key, and the password is keyed with that. A wrong
            // key digest clears expected, which the test below takes as a refusal.
            const std::string key = digest(opt.nonce.substr(0, 31), &proof, 2);
            expected = digest(opt.password, &key, 2);
            if (login.key_digest.substr(0, 8) != key)
                expected.clear();
        } else {
            expected = digest(opt.password, nullptr, 1);
        }
        // digest() returns an empty string for an empty password, so with the check on such a
        // log-in is refused, even if the client sends an empty digest.
        if (login.mode != mode || login.user != opt.user || expected.empty() || login.pwd_digest != expected)
            result = 0xE002;
    }
    login.result = result;
    // Recorded before the reply leaves and also when refused, so a test can look at failed
    // log-ins.
    camera_.recordLogin(login);

    if (opt.handshake_fault == FakeHandshakeFault::NoConnectReply) {
        // Hold the connection open without an answer until the client gives up.
        while (!stop_ && readExact(raw, 1, 100)) {
        }
        return false;
    }
    FrameHeader reply;
    reply.type = kConnect;
    reply.value = result;
    if (opt.handshake_fault == FakeHandshakeFault::BadReplyMagic)
        reply.magic = 0x0BADF00D;
    // Logged in before the reply leaves: a client that sees the reply may
    // ask the fake to send on this connection right away.
    const bool accepted = result == 0 && opt.handshake_fault != FakeHandshakeFault::BadReplyMagic;
    channel_ = request.value;
    loggedIn_ = accepted;
    if (!send(encodeFrameHeader(reply)) || !accepted) {
        loggedIn_ = false;
        return false;
    }
    camera_.notify();
    return true;
}

// media_ is a bit set from the client's last media control frame: 1 asks for video, 2 for audio,
// and 3 for both, which then share one sequence number and timestamp.
void FakeTavoConnection::sendMedia(uint64_t sequence)
{
    const int media = media_;
    if (media & 1) {
        std::string payload = "video-frame-" + std::to_string(sequence);
        MsgHeader h;
        h.msg_id = 0x1000;
        // Frame type 0 goes out at sequence 0, 25, 50 and so on, and type 1 in between. The
        // timestamp grows by 40 per frame whatever the real interval: sequence 3 gives 120.
        std::string body = videoBody(0, 640, 360, sequence % 25 == 0 ? 0 : 1, sequence * 40, payload);
        h.body_len = static_cast<uint32_t>(body.size());
        if (sendFrame(kData, 0, encodeMessage(h, body)))
            camera_.recordVideoFrame();
    }
    if (media & 2) {
        std::string payload(160, static_cast<char>(0xD5));
        MsgHeader h;
        h.msg_id = 0x1100;
        std::string body = audioBody(3, 8000, 1, sequence * 40, payload);
        h.body_len = static_cast<uint32_t>(body.size());
        sendFrame(kData, 0, encodeMessage(h, body));
    }
}

void FakeTavoConnection::answer(const FakeReceivedMessage &request)
{
    // Messages that expect no reply carry cookie 0.
    if (request.cookie == 0)
        return;
    FakeReply reply = camera_.replyFor(request.msg_id);
    // A scripted reply wins over the upload model. A reboot that is answered with 100 is still
    // passed on to the model.
    if (camera_.options().upload_model && !camera_.hasReply(request.msg_id))
        answerUpload(request, reply);
    else if (request.msg_id == kRebootDevice && reply.result == 100)
        camera_.uploadDevice().reboot(uploadSession_);
    if (reply.mode == FakeReplyMode::NoReply)
        return;
    MsgHeader h;
    h.msg_id = request.msg_id;
    h.result = reply.result;
    h.param = reply.echo_param ? request.param : reply.param;
    h.cookie = reply.mode == FakeReplyMode::ZeroCookie ? 0 : request.cookie;
    h.body_len = static_cast<uint32_t>(reply.body.size());
    if (reply.mode == FakeReplyMode::BadMsgFlag)
        h.flag = 0x1234;
    // Only the inner length is off: with an empty body the header claims 1 byte while the frame
    // length stays 40.
    if (reply.mode == FakeReplyMode::BodyLenMismatch)
        h.body_len += 1;
    std::vector<uint8_t> message = encodeMessage(h, reply.body);
    FrameHeader fh;
    fh.type = kData;
    fh.length = static_cast<uint32_t>(message.size());
    if (reply.mode == FakeReplyMode::CorruptMagic)
        fh.magic = 0xDEADBEEF;
    // The header announces almost 2 GiB and goes out alone, so the client has only the length to
    // judge by.
    if (reply.mode == FakeReplyMode::OversizeFrame)
        fh.length = 0x7FFFFFF0;
    std::vector<uint8_t> bytes = encodeFrameHeader(fh);
    if (reply.mode != FakeReplyMode::OversizeFrame)
        bytes.insert(bytes.end(), message.begin(), message.end());
    const bool dropIt = reply.mode == FakeReplyMode::DropConnection;
    // A reply made while the camera is silent is queued, and serve() sends it once the silence
    // ends. A drop is queued even without a delay, because serve() has to leave its loop after it.
    if (reply.delay_ms <= 0 && !dropIt && !camera_.silent()) {
        send(bytes);
        return;
    }
    delayed_.push_back(Delayed{Clock::now() + std::chrono::milliseconds(reply.delay_ms), std::move(bytes), dropIt});
}

// Maps the request id to a call on the upload model and puts the model's code in reply.result.
// Upgrade and file import share the transfer and ending calls; only the start call says which kind
// it is. The calls carry this connection's session number.
bool FakeTavoConnection::answerUpload(const FakeReceivedMessage &request, FakeReply &reply)
{
    FakeUploadDevice &device = camera_.uploadDevice();
    const auto *body = reinterpret_cast<const uint8_t *>(request.body.data());
    const size_t length = request.body.size();
    switch (request.msg_id) {
    case kRebootDevice:
        device.reboot(uploadSession_);
        return true;
    case kStartUpgrade:
        reply.result = uint16_t(device.start(uploadSession_, FakeUploadKind::Firmware, body, length));
        return true;
    case kStartImportFile:
        reply.result = uint16_t(device.start(uploadSession_, FakeUploadKind::File, body, length));
        return true;
    case kStartUploadUpgradeData:
    case kStartUploadFileData:
        reply.result = uint16_t(device.startTransfer(uploadSession_));
        return true;
    case kUploadUpgradeData:
    case kUploadFileData:
        reply.result = uint16_t(device.chunk(uploadSession_, body, length));
        return true;
    case kFinishUploadUpgradeData:
    case kFinishUploadFileData:
        reply.result = uint16_t(device.finishTransfer(uploadSession_));
        return true;
    case kStartUpgradeProgram:
        reply.result = uint16_t(device.startBurn(uploadSession_));
        return true;
    case kGetUpgradeProgramProgress: {
        unsigned progress = 0;
        reply.result = uint16_t(device.burnProgress(uploadSession_, progress));
        reply.param = progress;
        return true;
    }
    case kFinishUpgrade:
    case kFinishImportFile:
        reply.result = uint16_t(device.endSession(uploadSession_));
        return true;
    default:
        return false;
    }
}

// One pass sends what is due, then waits at most one poll step for input and handles at most one
// frame. Returning ends the connection, since run() closes the socket next.
void FakeTavoConnection::serve()
{
    auto nextKeepalive = Clock::now();
    auto nextMedia = Clock::now();
    uint64_t sequence = 0;
    while (!stop_) {
        // Fetched anew on each pass, unlike options_, so changed intervals take effect in a
        // running session.
        const FakeTavoOptions opt = camera_.options();
        const bool silent = camera_.silent();
        const auto now = Clock::now();
        if (!silent && opt.keepalive_interval_ms > 0 && now >= nextKeepalive) {
            sendFrame(kKeepalive, 0, {});
            nextKeepalive = now + std::chrono::milliseconds(opt.keepalive_interval_ms);
        }
        if (media_ != 0 && !silent && !camera_.mediaPaused() && now >= nextMedia) {
            sendMedia(sequence++);
            nextMedia = now + std::chrono::milliseconds(opt.media_interval_ms);
        }
        if (!silent) {
            // Sends whatever is due in queue order and skips the rest, so a reply with a short
            // delay can overtake an earlier one with a long delay.
            for (auto it = delayed_.begin(); it != delayed_.end();) {
                if (it->due > now) {
                    ++it;
                    continue;
                }
                if (it->drop) {
                    drop();
                    return;
                }
                send(it->bytes);
                it = delayed_.erase(it);
            }
        }

        // The client's bytes stay in the socket while the sends above go on. The sleep stands in
        // for the poll wait, so the loop does not spin.
        if (camera_.readPaused()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, kPollMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return;
        if (r == 0)
            continue;
        uint8_t raw[kFrameHeaderLen];
        if (!readExact(raw, sizeof(raw), 2000))
            return;
        const FrameHeader frame = decodeFrameHeader(raw);
        if (frame.magic != kFrameMagic)
            return; // the client never sends garbage; treat it as a broken test
        switch (frame.type) {
        case kKeepalive:
            camera_.recordKeepaliveAnswer();
            break;
        case kMediaCtrl:
            media_ = frame.value;
            camera_.recordMediaControl(frame.value);
            break;
        case kDisconnect:
            camera_.recordDisconnect();
            return;
        case kData: {
            if (frame.length < kMsgHeaderLen || frame.length > 16 * 1024 * 1024) {
                camera_.recordFramingError("data frame of " + std::to_string(frame.length) + " bytes");
                drop();
                return;
            }
            std::vector<uint8_t> payload(frame.length);
            if (!readExact(payload.data(), payload.size(), 2000))
                return;
            const MsgHeader h = decodeMsgHeader(payload.data());
            // A camera refuses what it cannot frame: the connection ends and
            // the test sees the fault through framingErrors().
            if (h.flag != kMsgFlag || frame.length != kMsgHeaderLen + static_cast<uint64_t>(h.body_len)) {
                camera_.recordFramingError("message 0x" + hex(h.msg_id) + ": flag 0x" + hex(h.flag) + ", frame " +
                                           std::to_string(frame.length) + " bytes, body_len " +
                                           std::to_string(h.body_len));
                drop();
                return;
            }
            FakeReceivedMessage m;
            m.msg_id = h.msg_id;
            m.result = h.result;
            m.param = h.param;
            m.cookie = h.cookie;
            m.body_len = h.body_len;
            const size_t bodyBytes = std::min<size_t>(h.body_len, payload.size() - kMsgHeaderLen);
            m.body.assign(reinterpret_cast<const char *>(payload.data() + kMsgHeaderLen), bodyBytes);
            m.channel = channel_;
            // The shortened record keeps the header fields, body_len included, so a test can still
            // add up chunk sizes without holding their contents.
            if ((h.msg_id == kUploadUpgradeData || h.msg_id == kUploadFileData) &&
                !camera_.options().keep_upload_chunks) {
                // The model needs the chunk; the record does not.
                FakeReceivedMessage kept;
                kept.msg_id = m.msg_id;
                kept.result = m.result;
                kept.param = m.param;
                kept.cookie = m.cookie;
                kept.body_len = m.body_len;
                kept.channel = m.channel;
                camera_.recordMessage(kept);
            } else {
                camera_.recordMessage(m);
            }
            // Comes after the recording, so a client that has seen the reply can count on its
            // request being in the record.
            answer(m);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace quillet::test
