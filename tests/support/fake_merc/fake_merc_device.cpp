/*
 * Plays a MERC device on a loopback TCP port, so that a client can be tested against scripted
 * answers, recorded streams and deliberate faults. One thread accepts connections and each
 * connection gets its own thread, which cuts the byte stream into messages and passes them to
 * handle; Hello must come before Login, since the login digest needs the nonce sent in the Hello
 * answer. Answers go out first and followUp then sends the query results or recorded frames that a
 * request leads to, with paced playback running on further threads. mutex_ guards the shared lists
 * and counters, changed_ wakes the wait functions, and each session's sendMutex keeps messages
 * from different threads from mixing on the socket.
 */
#include "fake_merc_device.h"

#include "merc_wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::test
{

namespace wire = merc::wire;

namespace
{

// Longest time a loop sleeps in poll before it looks at stopping_ again, and so roughly how long
// stop() waits for an idle accept thread.
constexpr int kPollMs = 50;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE could end the whole test process.
bool sendAllBytes(int fd, const uint8_t *data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Builds a complete message. Replies pass kFlagReply and the request's id; messages the device
// sends on its own pass 0 for both.
std::vector<uint8_t> message(uint8_t type, uint16_t flags, uint32_t requestId, uint8_t channel, int32_t result,
                             const std::vector<uint8_t> &body)
{
    wire::Header h;
    h.type = type;
    h.flags = flags;
    h.requestId = requestId;
    h.channel = channel;
    h.result = result;
    return wire::encodeMessage(h, body.data(), body.size());
}

// JSON travels with a terminating zero byte, but empty text gives an empty body and not a lone
// zero.
std::vector<uint8_t> jsonBody(const std::string &json)
{
    std::vector<uint8_t> body(json.begin(), json.end());
    if (!body.empty())
        body.push_back(0);
    return body;
}

} // namespace

// State of one connection, shared by its own thread, the paced senders and the functions a test
// calls. The entry stays in sessions_ after the connection ends, with `open` false, until stop()
// closes the descriptor; this keeps the descriptor number from being reused while the device runs.
struct FakeMercDevice::Session {
    int fd = -1;
    // Held for the length of one whole message, since a reply, a paced frame and a test's alarm
    // may be sent at the same time.
    std::mutex sendMutex;
    bool loggedIn = false; // under the device's mutex_
    bool open = true;
    // Empty until a Hello has been answered, which is how Login tells that it came too early.
    std::vector<uint8_t> nonce;
    uint32_t clientVersion = 0;
    uint32_t requiredVersion = 0;
    int uploadSession = 0; // this session's number at the upload model
};

FakeMercDevice::FakeMercDevice() : FakeMercDevice(Options{}) {}

FakeMercDevice::FakeMercDevice(const Options &options) : options_(options) {}

FakeMercDevice::~FakeMercDevice()
{
    stop();
}

bool FakeMercDevice::start(std::string *error)
{
    // Builds the error text before closing the socket, because close may change errno. Resets
    // listenFd_ so that a later stop() does not close it again.
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        // inet_pton does not set errno for malformed text, so it is set here for the message that
        // fail() builds.
        errno = EINVAL;
        return fail("address must be a loopback address");
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0)
        return fail("bind");
    if (::listen(listenFd_, 128) < 0)
        return fail("listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    // Read back from the socket because port 0 in the options lets the system choose a free port.
    port_ = ntohs(addr.sin_port);
    // Cleared before the thread starts; left over from an earlier stop(), it would end acceptLoop
    // at once.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// May be called again or without start(): the thread lists are then empty and listenFd_ is
// negative. Recorded logins and requests are kept, so a test can still read them afterwards.
void FakeMercDevice::stop()
{
    stopping_ = true;
    // Joined first, so that no new session can appear while the lists below are taken apart.
    if (acceptThread_.joinable())
        acceptThread_.join();
    stopVodSenders();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(sessionThreads_);
        for (auto &s : sessions_)
            ::shutdown(s->fd, SHUT_RDWR);
    }
    // Joined without mutex_, because sessionLoop locks it on its way out and would otherwise
    // deadlock with this thread.
    for (auto &t : threads)
        t.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Closed only after the session threads have ended, since they use the descriptor until
        // then.
        for (auto &s : sessions_)
            ::close(s->fd);
        sessions_.clear();
    }
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

void FakeMercDevice::acceptLoop()
{
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        // A bounded wait in place of a blocking accept, so that stopping_ is noticed without a
        // connection coming in.
        const int n = ::poll(&pfd, 1, kPollMs);
        if (n <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto session = std::make_shared<Session>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Gives every connection its own number, by which the upload model tells sessions
            // apart.
            session->uploadSession = ++uploadSessions_;
        }
        session->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        // The descriptor is set before the session enters the list, because stop() and
        // dropSessions() use it for every entry they find. The thread's lambda holds its own
        // shared_ptr to the session.
        sessions_.push_back(session);
        sessionThreads_.emplace_back([this, session] { sessionLoop(session); });
        changed_.notify_all();
    }
}

// Runs one connection until the client closes it, handle returns false, the framing breaks or the
// device stops. handle runs on this thread, so a delayed answer also delays the later messages of
// the same connection, but not those of others.
void FakeMercDevice::sessionLoop(const std::shared_ptr<Session> &session)
{
    wire::FrameReader reader;
    std::vector<uint8_t> buffer(64 * 1024);
    bool keep = true;
    while (keep && !stopping_) {
        wire::Header header;
        std::vector<uint8_t> body;
        wire::HeaderError error;
        wire::FrameReader::Next next;
        // Takes out every complete message before reading again. One recv may bring several, and
        // waiting in poll first would leave them unanswered until more bytes arrive.
        while (keep && (next = reader.next(header, body, error)) == wire::FrameReader::Next::Message)
            keep = handle(*session, header.type, header.requestId, header.channel, body);
        if (!keep || next == wire::FrameReader::Next::Fault)
            break;
        pollfd pfd{session->fd, POLLIN, 0};
        const int n = ::poll(&pfd, 1, kPollMs);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        const ssize_t got = ::recv(session->fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reader.append(buffer.data(), size_t(got));
    }
    ::shutdown(session->fd, SHUT_RDWR);
    // The counter is lowered only if this session was logged in. It changes together with the
    // flags under mutex_, so the wait functions see a consistent state.
    std::lock_guard<std::mutex> lock(mutex_);
    if (session->loggedIn)
        --loggedIn_;
    session->loggedIn = false;
    session->open = false;
    changed_.notify_all();
}

// Returns false to end the connection and true to keep reading. A malformed Hello, Login or
// Request ends it without an answer, while a message of an unknown type is ignored.
bool FakeMercDevice::handle(Session &session, uint8_t type, uint32_t requestId, uint8_t channel,
                            std::vector<uint8_t> &body)
{
    switch (wire::MsgType(type)) {
    case wire::MsgType::Hello: {
        // The scripted failures come before the size check, so they apply to any Hello, whatever
        // its body.
        switch (options_.failure) {
        case Failure::Silence:
            // The connection stays open with no answer, so the client has to run into its own
            // timeout.
            return true;
        case Failure::DropOnHello:
            return false;
        case Failure::CorruptHello: {
            auto bytes = message(type, wire::kFlagReply, requestId, 0, 100, std::vector<uint8_t>(20, 0));
            // Inverting the first byte spoils the header while the length stays right. The
            // connection is kept open, so the client must detect the damage itself.
            bytes[0] ^= 0xFF;
            sendAllBytes(session.fd, bytes.data(), bytes.size());
            return true;
        }
        case Failure::OversizedHello: {
            wire::Header h;
            h.type = type;
            h.flags = wire::kFlagReply;
            h.requestId = requestId;
            h.result = 100;
            // Announces one byte more than the limit and sends the header alone; a client that
            // waits for the body instead of refusing the length would hang.
            h.bodyLength = wire::kMaxBody + 1;
            const auto head = wire::encodeHeader(h);
            sendAllBytes(session.fd, head.data(), head.size());
            return true;
        }
        case Failure::TruncatedHello: {
            auto bytes = message(type, wire::kFlagReply, requestId, 0, 100, std::vector<uint8_t>(20, 0));
            // Half a header and then the end of the connection, as returning false shuts the
            // socket down.
            sendAllBytes(session.fd, bytes.data(), wire::kHeaderSize / 2);
            return false;
        }
        case Failure::None:
            break;
        }
        if (body.size() != wire::kHelloRequestSize)
            return false;
        session.clientVersion = wire::getU32(body.data());
        session.requiredVersion = wire::getU32(body.data() + 4);
        // A fresh nonce for each Hello, so a digest computed for an earlier one no longer matches.
        session.nonce.assign(wire::kNonceSize, 0);
        RAND_bytes(session.nonce.data(), int(session.nonce.size()));
        std::vector<uint8_t> answer;
        wire::putU32(answer, options_.version);
        answer.insert(answer.end(), session.nonce.begin(), session.nonce.end());
        reply(session, type, requestId, 0, 100, answer);
        return true;
    }
    case wire::MsgType::Login: {
        // Without a nonce there is nothing to check the digest against, so a Login before Hello
        // ends the connection.
        if (body.size() != wire::kLoginRequestSize || session.nonce.empty())
            return false;
        // strnlen keeps the read inside the field when a name fills it completely and has no
        // terminating zero.
        const std::string user(reinterpret_cast<const char *>(body.data()),
                               strnlen(reinterpret_cast<const char *>(body.data()), wire::kUserFieldSize));
        const auto expected = wire::loginDigest(options_.password, session.nonce.data(), session.nonce.size(), user);
        const bool match = user == options_.user &&
                           CRYPTO_memcmp(expected.data(), body.data() + wire::kUserFieldSize, expected.size()) == 0;
        // Wrong credentials give 120. With right ones the configured loginResult decides, so a
        // test can have a correct login refused as well.
        const int result = !match ? 120 : options_.loginResult;
        {
            Login login;
            login.clientVersion = session.clientVersion;
            login.requiredVersion = session.requiredVersion;
            login.user = user;
            login.heartbeatInterval = wire::getU32(body.data() + wire::kUserFieldSize + wire::kDigestSize);
            login.heartbeatCount = wire::getU32(body.data() + wire::kUserFieldSize + wire::kDigestSize + 4);
            login.accepted = result == 100;
            // Logged in before the answer leaves, so that a client that has
            // its answer finds the session ready for messages.
            std::lock_guard<std::mutex> lock(mutex_);
            // Refused attempts are recorded too, with `accepted` false.
            logins_.push_back(login);
            if (result == 100) {
                session.loggedIn = true;
                ++loggedIn_;
            }
            changed_.notify_all();
        }
        // Comes after the bookkeeping, so while answers are held waitLoggedIn can already succeed
        // although the client has not been answered yet.
        waitWhileLoginsHeld();
        reply(session, type, requestId, 0, result, {});
        if (result != 100)
            return false;
        // Follows the login answer directly from the same thread, so it can reach the client
        // before it has sent its first request.
        if (options_.statusAfterLogin != 0) {
            std::vector<uint8_t> status;
            wire::putU32(status, uint32_t(options_.statusAfterLogin));
            sendOn(session, message(uint8_t(wire::MsgType::Status), 0, 0, 0, 0, status));
        }
        return !options_.closeAfterLogin;
    }
    case wire::MsgType::Heartbeat:
        // When heartbeats are switched off the message is dropped but the connection stays up,
        // which looks to the client like a device that hangs.
        if (answerHeartbeats_)
            reply(session, type, requestId, 0, 100, {});
        return true;
    case wire::MsgType::Bye: {
        std::lock_guard<std::mutex> lock(mutex_);
        ++byes_;
        changed_.notify_all();
        return false;
    }
    case wire::MsgType::Request: {
        // The fixed part must be complete, as the reads of command, arg1 and arg2 below rely on
        // it.
        if (body.size() < wire::kRequestPrefixSize)
            return false;
        Received r;
        r.command = wire::getU16(body.data());
        r.channel = channel;
        r.arg1 = int32_t(wire::getU32(body.data() + 4));
        r.arg2 = int32_t(wire::getU32(body.data() + 8));
        const char *json = reinterpret_cast<const char *>(body.data() + wire::kRequestPrefixSize);
        // The same bytes are kept in two forms: `body` is the text up to the first zero, `bytes`
        // is everything, which binary uploads need.
        r.body.assign(json, strnlen(json, body.size() - wire::kRequestPrefixSize));
        r.bytes.assign(body.begin() + wire::kRequestPrefixSize, body.end());
        Script answer;
        bool scripted = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A script is not used up: it answers each later request with this command until it is
            // replaced.
            auto it = scripts_.find(r.command);
            if (it != scripts_.end()) {
                answer = it->second;
                scripted = true;
            }
            const bool chunk = r.command == wire::CmdOtaTransferData || r.command == wire::CmdFileUploadTransferData;
            // Upload chunks are recorded without their data unless asked for, so a large transfer
            // does not pile up in memory. The entry itself stays, so requests can still be
            // counted.
            if (chunk && !options_.keepUploadChunks) {
                Received kept = r;
                kept.body.clear();
                kept.bytes.clear();
                received_.push_back(kept);
            } else {
                received_.push_back(r);
            }
            changed_.notify_all();
        }
        // A script takes precedence over the upload model. The model handles an unscripted reboot
        // itself; the second branch tells it about a reboot that was scripted or that came with
        // uploadModel off.
        if (!scripted && options_.uploadModel)
            answerUpload(session.uploadSession, r, answer);
        else if (r.command == wire::CmdReboot && answer.result == 100)
            uploads_.reboot(session.uploadSession);
        waitInterruptible(answer.delayMs);
        // A raw reply wins over the JSON text when both are set.
        reply(session, type, requestId, channel, answer.result,
              answer.rawReply.empty() ? jsonBody(answer.reply) : answer.rawReply);
        // Sent after the answer, so the client knows its request was accepted before results or
        // frames arrive. A refused request has no follow-up.
        if (answer.result == 100)
            followUp(session, r);
        return true;
    }
    case wire::MsgType::TalkData: {
        std::lock_guard<std::mutex> lock(mutex_);
        talk_.insert(talk_.end(), body.begin(), body.end());
        changed_.notify_all();
        return true;
    }
    default:
        return true;
    }
}

// Lets the upload model decide the result code. Firmware and file uploads share the transfer steps
// and differ in the kind given to start. Returns false and leaves `answer` alone for commands that
// are not part of an upload.
bool FakeMercDevice::answerUpload(int session, const Received &request, Script &answer)
{
    const uint8_t *body = request.bytes.data();
    const size_t length = request.bytes.size();
    switch (request.command) {
    case wire::CmdReboot:
        uploads_.reboot(session);
        return true;
    case wire::CmdOtaStart:
        answer.result = uploads_.start(session, FakeUploadKind::Firmware, body, length);
        return true;
    case wire::CmdFileUploadStart:
        answer.result = uploads_.start(session, FakeUploadKind::File, body, length);
        return true;
    case wire::CmdOtaStartTransfer:
    case wire::CmdFileUploadStartTransfer:
        answer.result = uploads_.startTransfer(session);
        return true;
    case wire::CmdOtaTransferData:
    case wire::CmdFileUploadTransferData:
        answer.result = uploads_.chunk(session, body, length);
        return true;
    case wire::CmdOtaStopTransfer:
    case wire::CmdFileUploadStopTransfer:
        answer.result = uploads_.finishTransfer(session);
        return true;
    case wire::CmdOtaStartProgram:
        answer.result = uploads_.startBurn(session);
        return true;
    case wire::CmdOtaGetProgramProgress: {
        unsigned progress = 0;
        answer.result = uploads_.burnProgress(session, progress);
        // The progress value is sent as a binary body, and only with a good result; otherwise the
        // body stays empty.
        if (answer.result == FakeUploadDevice::kOk)
            wire::putU32(answer.rawReply, progress);
        return true;
    }
    case wire::CmdOtaStop:
    case wire::CmdFileUploadStop:
        answer.result = uploads_.endSession(session);
        return true;
    default:
        return false;
    }
}

void FakeMercDevice::reply(Session &session, uint8_t type, uint32_t requestId, uint8_t channel, int32_t result,
                           const std::vector<uint8_t> &body)
{
    const auto bytes = message(type, wire::kFlagReply, requestId, channel, result, body);
    // The message is built before locking, so the lock covers just the sending.
    std::lock_guard<std::mutex> lock(session.sendMutex);
    sendAllBytes(session.fd, bytes.data(), bytes.size());
}

void FakeMercDevice::holdLoginAnswers(bool hold)
{
    std::lock_guard<std::mutex> lock(mutex_);
    holdLogins_ = hold;
    // Releases waiting logins at once instead of at their next poll period.
    changed_.notify_all();
}

void FakeMercDevice::waitWhileLoginsHeld()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // stop() does not signal: the flag is looked at every poll period.
    while (holdLogins_ && !stopping_)
        changed_.wait_for(lock, std::chrono::milliseconds(kPollMs));
}

// Sleeps in slices of 5 ms so that stop() does not have to sit out a long scripted delay. Zero or
// a negative time returns at once.
void FakeMercDevice::waitInterruptible(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

namespace
{

// The number after `"key":` in a JSON text, or `fallback`.
int jsonNumber(const std::string &json, const std::string &key, int fallback)
{
    // A plain text search, not a parser: the first match at any depth counts, and a space before
    // the colon prevents it. {"PageSize":20} gives 20, and a value that is not a number gives 0.
    const std::string quoted = "\"" + key + "\":";
    const size_t at = json.find(quoted);
    if (at == std::string::npos)
        return fallback;
    return std::atoi(json.c_str() + at + quoted.size());
}

// The query id comes first in the body, ahead of the JSON, so the client can match the result to
// its query; the header's request id is 0.
std::vector<uint8_t> queryResult(uint8_t channel, uint32_t queryId, const std::string &json)
{
    std::vector<uint8_t> body;
    wire::putU32(body, queryId);
    const auto text = jsonBody(json);
    body.insert(body.end(), text.begin(), text.end());
    return message(uint8_t(wire::MsgType::VodQueryResult), 0, 0, channel, 0, body);
}

// Declared ahead because followUp needs it before its definition further down.
std::vector<uint8_t> mediaBody(uint32_t id, const FakeMercDevice::Frame &f);

} // namespace

void FakeMercDevice::sendOn(Session &session, const std::vector<uint8_t> &bytes)
{
    std::lock_guard<std::mutex> lock(session.sendMutex);
    sendAllBytes(session.fd, bytes.data(), bytes.size());
}

// Runs on the session thread without mutex_ held. It locks only to copy what it needs, so a slow
// client does not block the rest of the device, and vodFollowUp can take the same non-recursive
// mutex.
void FakeMercDevice::followUp(Session &session, const Received &request)
{
    if (request.command == wire::CmdVodQuery) {
        Recordings rec;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = recordings_.find(request.channel);
            // A channel without recordings gets the answer but no result message; an entry with an
            // empty list gets one empty page.
            if (it == recordings_.end())
                return;
            rec = it->second;
        }
        const uint32_t queryId = uint32_t(request.arg1);
        // Query type 1 asks for the days of a month and is answered with one message, without
        // paging.
        if (jsonNumber(request.body, "QueryType", 0) == 1) {
            sendOn(session, queryResult(request.channel, queryId, "{\"Days\":" + std::to_string(rec.monthDays) + "}"));
            return;
        }
        const size_t total = rec.fragments.size();
        // At least 1, since a page size of 0 would keep the loop below from advancing.
        const int pageSize = std::max(1, jsonNumber(request.body, "PageSize", rec.defaultPageSize));
        int pages = 0;
        // Five fragments with PageSize 2 give pages starting at 0, 2 and 4 with 2, 2 and 1
        // entries, each stating SumNum 5. The second condition lets an empty list through once.
        for (size_t first = 0; first < total || (total == 0 && pages == 0); first += size_t(pageSize)) {
            // A limit of 0 or more cuts the result short while SumNum still gives the full total,
            // so the client is left waiting for pages; a negative limit sends them all.
            if (rec.pageLimit >= 0 && pages >= rec.pageLimit)
                break;
            std::string json = "{\"SumNum\":" + std::to_string(total) + ",\"VodList\":[";
            for (size_t i = first; i < std::min(total, first + size_t(pageSize)); ++i) {
                if (i != first)
                    json += ",";
                json += "{\"BeginTime\":\"" + rec.fragments[i].first + "\",\"EndTime\":\"" + rec.fragments[i].second +
                        "\"}";
            }
            json += "]}";
            sendOn(session, queryResult(request.channel, queryId, json));
            ++pages;
            if (total == 0)
                break;
        }
        return;
    }
    // True means a paced sender took care of the request. Otherwise a resume falls through to the
    // burst below, which sends the whole stream from this thread.
    if (vodFollowUp(session, request))
        return;
    if (request.command == wire::CmdVodResume) {
        VodStream stream;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!vodStreamSet_)
                return;
            stream = vodStream_;
        }
        wire::Header h;
        h.type = uint8_t(wire::MsgType::VodFrame);
        h.channel = request.channel;
        const uint32_t id = uint32_t(request.arg1);
        for (const Frame &f : stream.frames) {
            const auto body = mediaBody(id, f);
            sendOn(session, wire::encodeMessage(h, body.data(), body.size()));
        }
        if (stream.endMarker) {
            // A default Frame with the playback's id marks the end of the stream.
            const auto body = mediaBody(id, Frame{});
            sendOn(session, wire::encodeMessage(h, body.data(), body.size()));
        }
    }
}

void FakeMercDevice::setRecordings(uint8_t channel, const Recordings &recordings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    recordings_[channel] = recordings;
}

void FakeMercDevice::setVodStream(const VodStream &stream)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Running paced senders keep the copy they started with; the new stream applies to playbacks
    // started later.
    vodStream_ = stream;
    vodStreamSet_ = true;
}

void FakeMercDevice::script(uint16_t command, const Script &answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[command] = answer;
}

// Sends to each session that is logged in and open at this moment; with none, the bytes are
// silently dropped. The targets are collected first and served without mutex_, so a client that
// does not read cannot block the device's other users of that lock.
void FakeMercDevice::sendToLoggedIn(const std::vector<uint8_t> &bytes)
{
    std::vector<std::shared_ptr<Session>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto &s : sessions_)
            if (s->loggedIn && s->open)
                targets.push_back(s);
    }
    for (auto &s : targets) {
        std::lock_guard<std::mutex> lock(s->sendMutex);
        sendAllBytes(s->fd, bytes.data(), bytes.size());
    }
}

void FakeMercDevice::sendStatus(int32_t code)
{
    std::vector<uint8_t> body;
    // The cast keeps the bit pattern, so a negative code arrives unchanged when read back as
    // signed.
    wire::putU32(body, uint32_t(code));
    sendToLoggedIn(message(uint8_t(wire::MsgType::Status), 0, 0, 0, 0, body));
}

void FakeMercDevice::sendAlarm(uint8_t channel, const std::string &json)
{
    sendToLoggedIn(message(uint8_t(wire::MsgType::Alarm), 0, 0, channel, 0, jsonBody(json)));
}

void FakeMercDevice::sendDiskFormat(int32_t percent)
{
    std::vector<uint8_t> body;
    wire::putU32(body, uint32_t(percent));
    sendToLoggedIn(message(uint8_t(wire::MsgType::DiskFormat), 0, 0, 0, 0, body));
}

namespace
{

// Writes the 36 bytes of fields that precede the payload of live and recorded frames. The order of
// the calls is the wire layout, so moving one shifts everything after it.
std::vector<uint8_t> mediaBody(uint32_t id, const FakeMercDevice::Frame &f)
{
    std::vector<uint8_t> body;
    wire::putU32(body, id);
    wire::putU32(body, f.type);
    // The 64-bit timestamp goes out as two halves, the low one first.
    wire::putU32(body, uint32_t(f.timestamp));
    wire::putU32(body, uint32_t(f.timestamp >> 32));
    wire::putU16(body, f.codec);
    // Frames of type 4 carry their channel count in the slot that holds the width for other types.
    wire::putU16(body, f.type == 4 ? f.channels : f.width);
    wire::putU16(body, f.height);
    wire::putU16(body, f.extra);
    wire::putU16(body, f.frameRate);
    // A fixed zero that fills its slot, so sampleRate starts at byte 28.
    wire::putU16(body, 0);
    wire::putU32(body, f.sampleRate);
    wire::putU32(body, f.sampleWidth);
    body.insert(body.end(), f.payload.begin(), f.payload.end());
    return body;
}

} // namespace

void FakeMercDevice::sendLiveFrame(uint8_t channel, uint8_t stream, const Frame &frame)
{
    wire::Header h;
    h.type = uint8_t(wire::MsgType::LiveFrame);
    h.channel = channel;
    h.stream = stream;
    // Live frames have no playback, so the id is 0; channel and stream in the header tell them
    // apart.
    const auto body = mediaBody(0, frame);
    sendToLoggedIn(wire::encodeMessage(h, body.data(), body.size()));
}

// Goes to every logged-in session with the id given, whether or not such a playback was started,
// and does not involve the paced senders.
void FakeMercDevice::sendVodFrame(uint8_t channel, uint32_t playbackId, const Frame &frame)
{
    wire::Header h;
    h.type = uint8_t(wire::MsgType::VodFrame);
    h.channel = channel;
    const auto body = mediaBody(playbackId, frame);
    sendToLoggedIn(wire::encodeMessage(h, body.data(), body.size()));
}

// Builds the same body as queryResult but sends it unasked to every logged-in session, so a test
// can choose an id that matches no query.
void FakeMercDevice::sendVodQueryResult(uint8_t channel, uint32_t queryId, const std::string &json)
{
    std::vector<uint8_t> body;
    wire::putU32(body, queryId);
    const auto text = jsonBody(json);
    body.insert(body.end(), text.begin(), text.end());
    sendToLoggedIn(message(uint8_t(wire::MsgType::VodQueryResult), 0, 0, channel, 0, body));
}

std::vector<uint8_t> FakeMercDevice::talkData() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return talk_;
}

bool FakeMercDevice::waitTalkData(size_t bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when enough bytes are there already. On timeout the result is the
    // condition's last value, so false means the data did not come.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return talk_.size() >= bytes; });
}

void FakeMercDevice::sendRaw(const std::vector<uint8_t> &bytes)
{
    sendToLoggedIn(bytes);
}

// Starts from a well-formed alarm with the body {} and spoils one aspect per fault, so the
// client's reaction can be tied to that aspect.
void FakeMercDevice::injectFault(Fault fault)
{
    wire::Header h;
    h.type = uint8_t(wire::MsgType::Alarm);
    const uint8_t text[] = {'{', '}', 0};
    std::vector<uint8_t> bytes = wire::encodeMessage(h, text, sizeof text);
    switch (fault) {
    case Fault::CorruptFrame:
        bytes[0] ^= 0xFF;
        sendToLoggedIn(bytes);
        break;
    case Fault::OversizedLength: {
        // Only the header is sent, with a length one above the limit.
        h.bodyLength = wire::kMaxBody + 1;
        const auto head = wire::encodeHeader(h);
        sendToLoggedIn(std::vector<uint8_t>(head.begin(), head.end()));
        break;
    }
    case Fault::TruncatedFrame:
        // Leaves one of the three body bytes; closing the connections then makes sure that the
        // rest cannot follow.
        bytes.resize(wire::kHeaderSize + 1);
        sendToLoggedIn(bytes);
        dropSessions();
        break;
    }
}

// Shuts the sockets down, whether logged in or not, but leaves the bookkeeping to the session
// threads. The counts therefore drop a little later, and a test should use the wait functions
// before relying on them.
void FakeMercDevice::dropSessions()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &s : sessions_)
        ::shutdown(s->fd, SHUT_RDWR);
}

int FakeMercDevice::loggedInCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggedIn_;
}

int FakeMercDevice::openSessionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // Ended sessions stay in the list until stop(), so its size would count too many.
    for (auto &s : sessions_)
        n += s->open ? 1 : 0;
    return n;
}

int FakeMercDevice::byeCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return byes_;
}

bool FakeMercDevice::waitLoggedIn(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for the exact number, so it also serves to wait for logouts with 0. A count that is
    // passed through quickly between two wakeups can be missed.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return loggedIn_ == count; });
}

bool FakeMercDevice::waitOpenSessions(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Counted here again because openSessionCount() locks mutex_, which the predicate already
        // runs under.
        int n = 0;
        for (auto &s : sessions_)
            n += s->open ? 1 : 0;
        return n == count;
    });
}

std::vector<FakeMercDevice::Received> FakeMercDevice::received() const
{
    // Returns a copy, so the caller can walk through it while session threads go on recording.
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void FakeMercDevice::clearReceived()
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

std::vector<FakeMercDevice::Login> FakeMercDevice::logins() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_;
}

bool FakeMercDevice::waitReceived(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts what is in the list now, so after clearReceived() the count starts from zero again.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

} // namespace quillet::test

// ---- paced playback and download streams ----

namespace quillet::test
{

// One paced playback or download. The session thread sets the three atomics and the sender's own
// thread reads them, so neither needs a lock; the other members are filled in before that thread
// starts.
struct FakeMercDevice::VodSender {
    std::shared_ptr<Session> session;
    uint8_t channel = 0;
    uint32_t id = 0;
    VodStream stream;
    std::atomic<bool> paused{false};
    std::atomic<bool> stopped{false};
    std::atomic<int64_t> seekTo{-1}; // ms since the epoch, -1: none
};

namespace
{

// "yyyyMMddTHHmmss" as UTC milliseconds since the epoch; -1 when unreadable.
int64_t compactTimeMs(const std::string &text)
{
    std::tm t{};
    // The length is checked as well because sscanf widths are upper limits and would accept
    // shorter numbers. Field ranges are not checked: timegm carries month 13 over into the next
    // year.
    if (text.size() != 15 || text[8] != 'T' ||
        std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC, so the machine's time zone does not matter: 19700101T000010
    // gives 10000.
    return int64_t(timegm(&t)) * 1000;
}

// Finds the key only with the colon and the opening quote directly after it, and stops at the next
// quote without regard to escapes. A missing key or closing quote gives an empty string.
std::string jsonText(const std::string &json, const std::string &key)
{
    const std::string quoted = "\"" + key + "\":\"";
    const size_t at = json.find(quoted);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + quoted.size();
    const size_t end = json.find('"', begin);
    return end == std::string::npos ? std::string() : json.substr(begin, end - begin);
}

} // namespace

// Controls the paced senders, which are found by playback id across all sessions. Returns true
// when the request has been dealt with and false when followUp should go on with it.
bool FakeMercDevice::vodFollowUp(Session &session, const Received &request)
{
    const uint32_t id = uint32_t(request.arg1);
    std::lock_guard<std::mutex> lock(mutex_);
    auto running = vodSenders_.find(id);
    const bool known = running != vodSenders_.end();
    switch (request.command) {
    case wire::CmdVodPause:
        if (known)
            running->second->paused = true;
        return known;
    case wire::CmdVodSeek:
        // A missing or unreadable time gives -1, the value for no seek, so playback simply goes
        // on.
        if (known)
            running->second->seekTo = compactTimeMs(jsonText(request.body, "SeekTime"));
        return known;
    case wire::CmdVodStop:
    case wire::CmdVodDownloadStop:
        if (known) {
            running->second->stopped = true;
            // Frees the id for a new playback at once. The thread keeps its own shared_ptr to the
            // sender, sees `stopped` and ends; it is joined in stopVodSenders.
            vodSenders_.erase(running);
        }
        return known;
    case wire::CmdVodResume:
        break;
    default:
        return false;
    }
    // A resume for a known id only lifts the pause. The entry outlives the end of its stream, so
    // starting over under the same id needs a stop command first.
    if (known) {
        running->second->paused = false;
        return true;
    }
    // Without a positive frame interval there is no pacing, and followUp sends the stream as one
    // burst.
    if (!vodStreamSet_ || vodStream_.frameIntervalMs <= 0)
        return false;
    auto sender = std::make_shared<VodSender>();
    // Looks up the shared_ptr that belongs to the reference, because the sender thread needs
    // shared ownership of the session.
    for (const auto &s : sessions_)
        if (s.get() == &session)
            sender->session = s;
    if (!sender->session)
        return false;
    sender->channel = request.channel;
    sender->id = id;
    sender->stream = vodStream_;
    vodSenders_[id] = sender;
    vodSenderThreads_.emplace_back([this, sender] { runVodSender(sender); });
    return true;
}

// Sends one frame per interval until the stream ends or is stopped. A stop command is seen between
// frames, so it can take up to one interval, whereas stop() also cuts the wait short. A stopped
// stream gets no end marker.
void FakeMercDevice::runVodSender(const std::shared_ptr<VodSender> &sender)
{
    wire::Header h;
    h.type = uint8_t(wire::MsgType::VodFrame);
    h.channel = sender->channel;
    const auto &frames = sender->stream.frames;
    size_t next = 0;
    while (!stopping_ && !sender->stopped) {
        // Checked before the seek, so a seek made during a pause stays stored and takes effect on
        // resume.
        if (sender->paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Takes the request and clears it in one step, so each seek is acted on once and a newer
        // one arriving meanwhile is not lost.
        const int64_t seek = sender->seekTo.exchange(-1);
        if (seek >= 0) {
            // Playback goes on at the first type 0 frame at or after the wanted time. With such
            // frames at 1000 and 3000, a seek to 2000 continues at 3000, and a seek to 4000 finds
            // none and ends the stream.
            next = frames.size();
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i].type == 0 && int64_t(frames[i].timestamp) >= seek) {
                    next = i;
                    break;
                }
        }
        if (next >= frames.size()) {
            if (sender->stream.endMarker) {
                const auto body = mediaBody(sender->id, Frame{});
                sendOn(*sender->session, wire::encodeMessage(h, body.data(), body.size()));
            }
            return;
        }
        const auto body = mediaBody(sender->id, frames[next++]);
        sendOn(*sender->session, wire::encodeMessage(h, body.data(), body.size()));
        waitInterruptible(sender->stream.frameIntervalMs);
    }
}

void FakeMercDevice::stopVodSenders()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto &entry : vodSenders_)
            entry.second->stopped = true;
        vodSenders_.clear();
        // Also holds the threads of senders that finished or were stopped earlier, as this is
        // where they are joined.
        threads.swap(vodSenderThreads_);
    }
    for (auto &t : threads)
        t.join();
}

std::vector<int> FakeMercDevice::vodSpeeds() const
{
    std::vector<int> speeds;
    // Works on the copy from received(), so mutex_ is not held here and clearReceived() also
    // empties this list. Requests without a Speed show up as -1; the speed has no effect on the
    // paced senders.
    for (const auto &r : received())
        if (r.command == wire::CmdVodSetSpeed)
            speeds.push_back(jsonNumber(r.body, "Speed", -1));
    return speeds;
}

} // namespace quillet::test
