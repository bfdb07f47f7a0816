/*
 * Runs one device link: it connects and logs in, then matches replies to waiting requests and
 * passes device messages to the user's callbacks. open() works on the calling thread and reads the
 * socket itself; after it, startReceiver() hands all reading to receiveLoop. Callers of request()
 * register an entry in pending_, send, and sleep on stateChanged_ until the receive thread fills
 * the entry or the link ends. stateMutex_ guards the link state and pending_, while sendMutex_
 * keeps outgoing messages whole. The destructor closes the descriptor; close() just shuts the link
 * down.
 */
#include "merc_connection.h"

#include "merc_log.h"
#include "tick/plat_tick.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace merc
{

namespace
{

// Limits one read, not one message: reader_ collects chunks until a message is complete.
constexpr size_t kReceiveChunk = 64 * 1024;
constexpr uint64_t kByeTimeoutMs = 300;
constexpr int kDefaultTimeoutSec = 5;
constexpr int kMaxTimeoutSec = 300;
constexpr int kDefaultHeartbeatSec = 5;
constexpr int kDefaultHeartbeatCount = 4;
constexpr int kMaxHeartbeatSec = 3600;
constexpr int kMaxHeartbeatCount = 100;

// A field filled to its last byte has no NUL, so the length is bounded by the field size.
std::string textField(const char *field)
{
    return std::string(field, strnlen(field, MERC_TEXT_FIELD_SIZE));
}

// Zero and negative values select the default, larger ones are capped. For the timeout, 0 gives 5
// seconds, 60 stays 60 and 900 becomes 300.
int clampOr(int value, int fallback, int maximum)
{
    if (value <= 0)
        return fallback;
    return std::min(value, maximum);
}

// A device's own result codes pass through unchanged; anything outside the
// library's code range is a malformed reply.
bool isResultCode(int32_t code)
{
    return code >= MERC_RET_OK && code <= 255;
}

// The meaning of a timeout depends on the caller, so its code is passed in; the other results map
// the same way everywhere.
int fromIo(net::IoResult r, int onTimeout)
{
    switch (r) {
    case net::IoResult::Ok:
        return MERC_RET_OK;
    case net::IoResult::Timeout:
        return onTimeout;
    case net::IoResult::Woken:
        return MERC_RET_INTERRUPTED;
    case net::IoResult::Closed:
        return MERC_RET_PEER_CLOSED;
    case net::IoResult::Refused:
    case net::IoResult::Unreachable:
        return MERC_RET_CONNECT_FAILED;
    case net::IoResult::Error:
        return MERC_RET_LINK_LOST;
    }
    return MERC_RET_LINK_LOST;
}

} // namespace

Connection::Connection(uint64_t id, const merc_connect_param_s &param, const merc_init_param_s &callbacks)
    : id_(id), ip_(textField(param.ip)), user_(textField(param.user)), password_(textField(param.password)),
      requiredVersion_(param.version), userData_(param.user_data), callbacks_(callbacks)
{
    port_ = param.port == 0 ? uint16_t(MERC_DEFAULT_PORT) : uint16_t(param.port);
    timeoutMs_ = uint64_t(clampOr(param.timeout, kDefaultTimeoutSec, kMaxTimeoutSec)) * 1000;
    heartbeatIntervalSec_ = clampOr(param.heartbeat_interval, kDefaultHeartbeatSec, kMaxHeartbeatSec);
    heartbeatCount_ = clampOr(param.heartbeat_count, kDefaultHeartbeatCount, kMaxHeartbeatCount);
}

// The receive thread holds a reference to the object and may drop the last one, so this can run on
// that very thread. A thread cannot join itself, hence the detach.
Connection::~Connection()
{
    if (receiver_.joinable()) {
        if (receiver_.get_id() == std::this_thread::get_id())
            receiver_.detach();
        else
            receiver_.join();
    }
    // The descriptor is closed here and not in close(), because other threads may still be inside
    // a call that uses it. Closing it earlier could let the system give the same number to another
    // file.
    net::closeSocket(fd_);
    std::fill(password_.begin(), password_.end(), '\0');
}

// Must finish before startReceiver(), since the handshake reads through reader_ without a lock. On
// failure the descriptor stays in fd_ until the destructor runs.
int Connection::open()
{
    if (!wake_.ok())
        return MERC_RET_NO_RESOURCE;
    uint32_t address = 0;
    if (!net::parseIpv4(ip_.c_str(), address))
        return MERC_RET_INVALID_PARAM;
    // One deadline covers connect, hello and login together: with 5 seconds allowed and 3 spent on
    // connecting, 2 remain for both exchanges.
    const uint64_t deadline = plat::deadlineAfter(timeoutMs_);
    int sysError = 0;
    const net::IoResult r = net::connectTcp(address, port_, deadline, wake_, fd_, sysError);
    if (r != net::IoResult::Ok) {
        MERC_LOGE("connect %s:%u failed: %s (errno %d)", ip_.c_str(), unsigned(port_), net::ioResultText(r), sysError);
        return fromIo(r, MERC_RET_TIMEOUT);
    }
    std::vector<uint8_t> nonce;
    int rc = hello(deadline, nonce);
    if (rc == MERC_RET_OK)
        rc = login(deadline, nonce);
    if (rc != MERC_RET_OK) {
        MERC_LOGE("login %s:%u failed: %d", ip_.c_str(), unsigned(port_), rc);
        return rc;
    }
    // close() may have run on another thread during the login. Testing closing_ under the lock
    // keeps a closed connection from being marked as up.
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (closing_)
        return MERC_RET_INTERRUPTED;
    linkUp_ = true;
    return MERC_RET_OK;
}

// Called by requesting threads and by the receive thread for heartbeats. The mutex is held for the
// whole message, so the bytes of two messages cannot mix. The caller fixes the deadline
// beforehand, so time spent waiting for the mutex counts against it.
int Connection::send(const wire::Header &header, const uint8_t *body, size_t length, uint64_t deadline)
{
    const std::vector<uint8_t> message = wire::encodeMessage(header, body, length);
    std::lock_guard<std::mutex> lock(sendMutex_);
    const net::IoResult r = net::sendAll(fd_, message.data(), message.size(), deadline, wake_);
    if (r == net::IoResult::Ok)
        return MERC_RET_OK;
    // Part of a message may have left: the stream cannot be trusted any more.
    // Shutting it down lets the receive thread report the loss.
    net::shutdownSocket(fd_);
    return r == net::IoResult::Woken ? MERC_RET_INTERRUPTED : MERC_RET_SEND_FAILED;
}

// Serves the handshake only. Bytes that arrive behind the wanted message stay in reader_, where
// receiveLoop finds them later.
int Connection::readMessage(wire::Header &header, std::vector<uint8_t> &body, uint64_t deadline)
{
    std::vector<uint8_t> buffer(kReceiveChunk);
    for (;;) {
        wire::HeaderError error = wire::HeaderError::None;
        // Asked before the socket is read, because an earlier chunk may already hold the next
        // message.
        const wire::FrameReader::Next next = reader_.next(header, body, error);
        if (next == wire::FrameReader::Next::Message)
            return MERC_RET_OK;
        if (next == wire::FrameReader::Next::Fault) {
            MERC_LOGE("bad message from %s: %s", ip_.c_str(), wire::headerErrorText(error));
            return MERC_RET_PROTOCOL_ERROR;
        }
        size_t received = 0;
        const net::IoResult r = net::receiveSome(fd_, buffer.data(), buffer.size(), received, deadline, wake_);
        if (r != net::IoResult::Ok)
            return fromIo(r, MERC_RET_TIMEOUT);
        reader_.append(buffer.data(), received);
    }
}

int Connection::hello(uint64_t deadline, std::vector<uint8_t> &nonce)
{
    std::vector<uint8_t> body;
    wire::putU32(body, MERC_PROTOCOL_VERSION);
    wire::putU32(body, uint32_t(requiredVersion_));
    wire::Header header;
    header.type = uint8_t(wire::MsgType::Hello);
    // The handshake uses the fixed ids 1 for hello and 2 for login. No receive thread is running
    // yet, so the replies are checked right here instead of through pending_.
    header.requestId = 1;
    int rc = send(header, body.data(), body.size(), deadline);
    if (rc != MERC_RET_OK)
        return rc;
    wire::Header reply;
    rc = readMessage(reply, body, deadline);
    if (rc != MERC_RET_OK)
        return rc;
    if (reply.type != uint8_t(wire::MsgType::Hello) || !reply.isReply() || reply.requestId != 1)
        return MERC_RET_PROTOCOL_ERROR;
    // A refusal by the device reaches the caller with its own code, provided that it lies between
    // MERC_RET_OK and 255.
    if (reply.result != MERC_RET_OK)
        return isResultCode(reply.result) ? reply.result : MERC_RET_PROTOCOL_ERROR;
    if (body.size() != wire::kHelloReplySize)
        return MERC_RET_PROTOCOL_ERROR;
    // The first four bytes of the reply are not part of the nonce; the rest goes into the login
    // digest.
    nonce.assign(body.begin() + 4, body.end());
    return MERC_RET_OK;
}

// The body is the zero-padded user field, the digest, then heartbeat interval and count. The
// password enters only through the digest, which also depends on the nonce of this connection.
int Connection::login(uint64_t deadline, const std::vector<uint8_t> &nonce)
{
    std::vector<uint8_t> body(wire::kUserFieldSize, 0);
    std::copy(user_.begin(), user_.end(), body.begin());
    const auto digest = wire::loginDigest(password_, nonce.data(), nonce.size(), user_);
    body.insert(body.end(), digest.begin(), digest.end());
    wire::putU32(body, uint32_t(heartbeatIntervalSec_.load()));
    wire::putU32(body, uint32_t(heartbeatCount_.load()));
    wire::Header header;
    header.type = uint8_t(wire::MsgType::Login);
    header.requestId = 2;
    int rc = send(header, body.data(), body.size(), deadline);
    if (rc != MERC_RET_OK)
        return rc;
    wire::Header reply;
    rc = readMessage(reply, body, deadline);
    if (rc != MERC_RET_OK)
        return rc;
    if (reply.type != uint8_t(wire::MsgType::Login) || !reply.isReply() || reply.requestId != 2 || !body.empty())
        return MERC_RET_PROTOCOL_ERROR;
    if (reply.result != MERC_RET_OK)
        return isResultCode(reply.result) ? reply.result : MERC_RET_PROTOCOL_ERROR;
    return MERC_RET_OK;
}

// The connection must already belong to a shared_ptr, or shared_from_this() throws. The thread's
// copy of that pointer keeps the object alive until receiveLoop returns.
int Connection::startReceiver()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (closing_)
        return MERC_RET_INTERRUPTED;
    try {
        receiver_ = std::thread([self = shared_from_this()] { self->receiveLoop(); });
    } catch (const std::system_error &) {
        return MERC_RET_NO_RESOURCE;
    }
    // Set while the lock is still held, so a callback that calls close() finds the id in place:
    // callbacksAllowed() has to take the same lock first. The id is kept apart because receiver_
    // may be moved from.
    receiverId_ = receiver_.get_id();
    return MERC_RET_OK;
}

// Makes blocked waits return Woken without taking a lock or joining a thread. The signal stays
// raised, so later waits on this connection end at once too.
void Connection::interrupt()
{
    wake_.fire();
}

// The first call does the work; later calls return immediately, possibly before the first has
// finished. After a call from outside the receive thread, that thread has ended; after a call from
// a callback, it ends once the callback returns.
void Connection::close()
{
    std::thread receiver;
    bool wasUp = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (closing_)
            return;
        closing_ = true;
        wasUp = linkUp_;
        linkUp_ = false;
        lostCode_ = MERC_RET_CLOSED;
        if (receiverId_ == std::this_thread::get_id())
            receiver_.detach(); // called from one of our own callbacks
        else
            receiver = std::move(receiver_);
    }
    // Requests that are still waiting see closing_ and return MERC_RET_INTERRUPTED.
    stateChanged_.notify_all();
    if (wasUp) {
        // Goodbye only when no request is half-way through a send.
        std::unique_lock<std::mutex> sending(sendMutex_, std::try_to_lock);
        // If another thread is sending, the goodbye is skipped, as waiting for the mutex could
        // take as long as that thread's own timeout.
        if (sending.owns_lock()) {
            wire::Header bye;
            bye.type = uint8_t(wire::MsgType::Bye);
            const std::vector<uint8_t> message = wire::encodeMessage(bye, nullptr, 0);
            net::sendAll(fd_, message.data(), message.size(), plat::deadlineAfter(kByeTimeoutMs), wake_);
        }
    }
    // Fired after the goodbye, because a raised signal would stop sendAll as soon as the socket
    // buffer was full.
    wake_.fire();
    net::shutdownSocket(fd_);
    // Joined without stateMutex_, which the receive thread needs to leave its loop.
    if (receiver.joinable())
        receiver.join();
}

// The receive loop picks up the new values on its next pass. A beat that is already scheduled
// keeps its time, and the new interval applies after it.
void Connection::setHeartbeat(int intervalSec, int count)
{
    heartbeatIntervalSec_ = clampOr(intervalSec, kDefaultHeartbeatSec, kMaxHeartbeatSec);
    heartbeatCount_ = clampOr(count, kDefaultHeartbeatCount, kMaxHeartbeatCount);
}

// Blocks until the reply, the timeout or the end of the link. It must not be called from a
// callback, because the receive thread that runs the callbacks is also the one that reads the
// reply. A positive return value is the device's own code.
int Connection::request(uint16_t command, uint8_t channel, int32_t arg1, int32_t arg2, const void *body,
                        uint32_t length, std::vector<uint8_t> *answer)
{
    if (length > 0 && body == nullptr)
        return MERC_RET_INVALID_PARAM;
    if (length > MERC_MAX_JSON_SIZE)
        return MERC_RET_TOO_LONG;
    auto pending = std::make_shared<Pending>();
    uint32_t requestId = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!linkUp_ || closing_)
            return MERC_RET_NOT_CONNECTED;
        // Skips 0 and ids that are still waiting, which matters once the counter wraps: after
        // 4294967295 comes 0, then 1, and 1 is passed over if an old request still holds it.
        do {
            requestId = nextRequestId_++;
        } while (requestId == 0 || pending_.count(requestId) != 0);
        // Registered before sending, since the reply may arrive before send() has even returned.
        pending_[requestId] = pending;
    }
    std::vector<uint8_t> message;
    // The body follows a prefix of command, two zero bytes and both arguments, 2 + 2 + 4 + 4 = 12
    // bytes.
    message.reserve(wire::kRequestPrefixSize + length);
    wire::putU16(message, command);
    wire::putU16(message, 0);
    wire::putU32(message, uint32_t(arg1));
    wire::putU32(message, uint32_t(arg2));
    if (length > 0) {
        const auto *bytes = static_cast<const uint8_t *>(body);
        message.insert(message.end(), bytes, bytes + length);
    }
    wire::Header header;
    header.type = uint8_t(wire::MsgType::Request);
    header.requestId = requestId;
    header.channel = channel;
    // The same deadline limits sending and waiting, so a slow send leaves less time for the reply.
    const uint64_t deadline = plat::deadlineAfter(timeoutMs_);
    int rc = send(header, message.data(), message.size(), deadline);

    std::unique_lock<std::mutex> lock(stateMutex_);
    if (rc == MERC_RET_OK) {
        // The condition is tested before the first sleep, so a reply that came in between send()
        // and this lock is not missed.
        stateChanged_.wait_until(lock, plat::tickToTimePoint(deadline),
                                 [&] { return pending->done || !linkUp_ || closing_; });
        // A reply that has arrived counts even if the link went down or close() ran in the
        // meantime.
        if (!pending->done)
            rc = closing_ ? MERC_RET_INTERRUPTED : !linkUp_ ? MERC_RET_NOT_CONNECTED : MERC_RET_TIMEOUT;
    }
    // Removed on every outcome. A reply that comes after the timeout finds no entry and is
    // dropped, and from here on the receive thread cannot reach pending, so it is read below
    // without the lock.
    pending_.erase(requestId);
    lock.unlock();
    if (rc != MERC_RET_OK) {
        MERC_LOGW("request 0x%04x id %u on %s: %d", unsigned(command), requestId, ip_.c_str(), rc);
        return rc;
    }
    if (!isResultCode(pending->result))
        return MERC_RET_BAD_REPLY;
    // The body is handed over for non-zero device codes as well; callers have to look at the
    // returned code first.
    if (answer != nullptr)
        answer->swap(pending->body);
    return pending->result;
}

// For messages that get no reply: nothing is registered in pending_. The state lock is released
// before sending, so a link that fails after the check shows up as a send error.
int Connection::sendOneWay(wire::MsgType type, uint8_t channel, const void *body, uint32_t length)
{
    if (length > 0 && body == nullptr)
        return MERC_RET_INVALID_PARAM;
    if (length > MERC_MAX_JSON_SIZE)
        return MERC_RET_TOO_LONG;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!linkUp_ || closing_)
            return MERC_RET_NOT_CONNECTED;
    }
    wire::Header header;
    header.type = uint8_t(type);
    header.channel = channel;
    return send(header, static_cast<const uint8_t *>(body), length, plat::deadlineAfter(timeoutMs_));
}

// Returns true to the one caller that takes the link from up to down. After close() it returns
// false, so a deliberate close is not reported as a loss.
bool Connection::markLost(int code)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!linkUp_ || closing_)
            return false;
        linkUp_ = false;
        lostCode_ = code;
    }
    // Waiting requests return MERC_RET_NOT_CONNECTED instead of sitting out their timeout.
    stateChanged_.notify_all();
    return true;
}

// Asked before each callback. The lock is released before sdk_inited() runs, so user code is not
// called with stateMutex_ held.
bool Connection::callbacksAllowed() const
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (closing_)
            return false;
    }
    return callbacks_.sdk_inited == nullptr || callbacks_.sdk_inited();
}

void Connection::completeRequest(const wire::Header &header, std::vector<uint8_t> &body)
{
    bool matched = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = pending_.find(header.requestId);
        // The done test catches a second reply with the same id that arrives before the waiting
        // thread has removed its entry; the first result stands.
        if (it != pending_.end() && !it->second->done) {
            it->second->done = true;
            it->second->result = header.result;
            it->second->body.swap(body);
            matched = true;
        }
    }
    if (matched)
        stateChanged_.notify_all();
    else
        MERC_LOGW("reply id %u from %s matches no waiting request; dropped", header.requestId, ip_.c_str());
}

// Runs on the receive thread, as do the callbacks it calls, so a slow callback delays later
// messages and heartbeats. False means a malformed message and ends the link; messages that are
// merely unknown or out of place return true.
bool Connection::dispatch(const wire::Header &header, std::vector<uint8_t> &body)
{
    const auto type = wire::MsgType(header.type);
    if (header.isReply()) {
        if (type == wire::MsgType::Request)
            completeRequest(header, body);
        else if (type != wire::MsgType::Heartbeat)
            MERC_LOGD("unexpected reply type 0x%02x from %s", unsigned(header.type), ip_.c_str());
        return true;
    }
    switch (type) {
    case wire::MsgType::Status: {
        if (body.size() != wire::kStatusSize)
            return false;
        const int32_t code = int32_t(wire::getU32(body.data()));
        // The size was right, so the stream is still in step; an odd code costs this one message
        // and not the link.
        if (!isResultCode(code)) {
            MERC_LOGW("status %d from %s out of range; dropped", int(code), ip_.c_str());
            return true;
        }
        MERC_LOGI("status %d from %s", int(code), ip_.c_str());
        if (callbacks_.connect_status && callbacksAllowed())
            callbacks_.connect_status(handle(), code, userData_);
        return true;
    }
    case wire::MsgType::Alarm: {
        // The callback gets the body as a C string, so it must end in NUL. The length passed along
        // includes that NUL.
        if (body.empty() || body.back() != 0 || body.size() > MERC_MAX_JSON_SIZE)
            return false;
        if (callbacks_.alarm && callbacksAllowed())
            callbacks_.alarm(handle(), header.channel, reinterpret_cast<const char *>(body.data()),
                             uint32_t(body.size()), userData_);
        return true;
    }
    case wire::MsgType::DiskFormat: {
        if (body.size() != 4)
            return false;
        const int32_t percent = int32_t(wire::getU32(body.data()));
        // A percentage above 2147483647 turns negative in the cast, which is why both ends are
        // tested.
        if (percent < 0 || percent > 100)
            return false;
        if (callbacks_.disk_format && callbacksAllowed())
            callbacks_.disk_format(handle(), percent, userData_);
        return true;
    }
    case wire::MsgType::LiveFrame:
    case wire::MsgType::VodFrame:
        return deliverFrame(header, body);
    case wire::MsgType::VodQueryResult:
        return deliverQueryResult(header, body);
    default:
        MERC_LOGD("message type 0x%02x from %s ignored", unsigned(header.type), ip_.c_str());
        return true;
    }
}

// Unpacks the fixed media prefix into mer_frame_s; what follows it is the payload. The size check
// comes first because the reads below use fixed offsets into the prefix.
bool Connection::deliverFrame(const wire::Header &header, const std::vector<uint8_t> &body)
{
    if (body.size() < wire::kMediaPrefixSize)
        return false;
    const uint8_t *p = body.data();
    const uint32_t id = wire::getU32(p);
    const uint32_t type = wire::getU32(p + 4);
    if (type > wire::kMaxFrameType)
        return false;
    mer_frame_s frame{};
    frame.type = int32_t(type);
    // Two 32-bit halves, the low one first: low 1 and high 2 give 2 * 4294967296 + 1 = 8589934593.
    frame.timestamp = uint64_t(wire::getU32(p + 8)) | uint64_t(wire::getU32(p + 12)) << 32;
    frame.codec = wire::getU16(p + 16);
    // Offset 18 holds the channel count for audio and the width for other frame types, so the type
    // must be known before the rest is read.
    if (type == MER_FRAME_AUDIO) {
        frame.audio.channels = wire::getU16(p + 18);
        frame.audio.sample_rate = wire::getU32(p + 28);
        frame.audio.sample_width = wire::getU32(p + 32);
    } else {
        frame.video.width = wire::getU16(p + 18);
        frame.video.height = wire::getU16(p + 20);
        frame.video.extra = wire::getU16(p + 22);
        frame.video.frame_rate = wire::getU16(p + 24);
    }
    // The receive buffer outlives the callback; the frame points into it.
    frame.length = int32_t(body.size() - wire::kMediaPrefixSize);
    // The callback may use this pointer until it returns. A frame to be kept has to be copied,
    // because the receive loop reuses the buffer for the next message.
    frame.data = frame.length > 0 ? const_cast<uint8_t *>(p + wire::kMediaPrefixSize) : nullptr;
    if (wire::MsgType(header.type) == wire::MsgType::LiveFrame) {
        // A live frame without payload is still delivered, with length 0 and null data; for
        // recordings the frame pointer itself is null.
        if (callbacks_.live_data && callbacksAllowed())
            callbacks_.live_data(handle(), header.channel, header.stream, &frame, userData_);
    } else if (callbacks_.vod_data && callbacksAllowed()) {
        // A frame without payload marks the end of the recording.
        callbacks_.vod_data(handle(), header.channel, id, frame.length > 0 ? &frame : nullptr, userData_);
    }
    return true;
}

bool Connection::deliverQueryResult(const wire::Header &header, const std::vector<uint8_t> &body)
{
    // At least one byte must follow the id, as even an empty text needs its NUL. The size limit
    // applies to the text alone.
    if (body.size() <= wire::kQueryIdSize || body.back() != 0 || body.size() - wire::kQueryIdSize > MERC_MAX_JSON_SIZE)
        return false;
    // The id of the query stands in the body; the request id in the header plays no part here.
    const uint32_t queryId = wire::getU32(body.data());
    if (callbacks_.vod_query && callbacksAllowed())
        callbacks_.vod_query(handle(), header.channel, queryId,
                             reinterpret_cast<const char *>(body.data() + wire::kQueryIdSize),
                             uint32_t(body.size() - wire::kQueryIdSize), userData_);
    return true;
}

// One pass handles the buffered messages, checks for close, silence and a due heartbeat, then
// waits for data. The variable lost stays 0 until the link ends, except when closing_ stops the
// loop.
void Connection::receiveLoop()
{
    std::vector<uint8_t> buffer(kReceiveChunk);
    uint64_t lastReceived = plat::tickMs();
    uint64_t nextBeat = lastReceived + uint64_t(heartbeatIntervalSec_.load()) * 1000;
    int lost = 0;
    wire::Header header;
    std::vector<uint8_t> body;
    while (lost == 0) {
        wire::HeaderError error = wire::HeaderError::None;
        wire::FrameReader::Next next;
        // Handles every complete message before reading again, including bytes left over from the
        // login, which would otherwise wait for new data to arrive.
        while ((next = reader_.next(header, body, error)) == wire::FrameReader::Next::Message) {
            if (!dispatch(header, body)) {
                MERC_LOGE("malformed message type 0x%02x from %s", unsigned(header.type), ip_.c_str());
                // error is still None in this case, so the test below does not log a second
                // reason.
                next = wire::FrameReader::Next::Fault;
                break;
            }
        }
        if (next == wire::FrameReader::Next::Fault) {
            if (error != wire::HeaderError::None)
                MERC_LOGE("bad message from %s: %s", ip_.c_str(), wire::headerErrorText(error));
            lost = MERC_RET_LINK_LOST;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            // A callback in the loop above may have called close(), in which case the thread
            // leaves quietly.
            if (closing_)
                break;
        }
        const uint64_t interval = uint64_t(heartbeatIntervalSec_.load()) * 1000;
        // Any received bytes count as a sign of life, not just heartbeats. With an interval of 5
        // and a count of 4 the link is given up after 20000 ms of silence.
        const uint64_t silenceLimit = lastReceived + interval * uint64_t(heartbeatCount_.load());
        uint64_t now = plat::tickMs();
        if (now >= silenceLimit) {
            MERC_LOGE("heartbeat lost on %s", ip_.c_str());
            lost = MERC_RET_LINK_LOST;
            break;
        }
        if (now >= nextBeat) {
            wire::Header beat;
            beat.type = uint8_t(wire::MsgType::Heartbeat);
            if (send(beat, nullptr, 0, plat::deadlineAfter(timeoutMs_)) != MERC_RET_OK) {
                lost = MERC_RET_LINK_LOST;
                break;
            }
            // Counted from now and not from the planned time, so a delay does not cause a burst of
            // overdue beats.
            nextBeat = now + interval;
        }
        size_t received = 0;
        // Wakes for whichever comes first. With the last data at 0 ms, an interval of 5 and a
        // count of 4, the first wait ends at 5000 for the beat, well before the limit of 20000. A
        // timeout here is therefore normal and just starts the next pass.
        const net::IoResult r =
            net::receiveSome(fd_, buffer.data(), buffer.size(), received, std::min(nextBeat, silenceLimit), wake_);
        switch (r) {
        case net::IoResult::Ok:
            reader_.append(buffer.data(), received);
            lastReceived = plat::tickMs();
            break;
        case net::IoResult::Timeout:
            break;
        case net::IoResult::Woken:
            // After close() markLost() refuses this code; after interrupt() alone it is reported
            // as the reason for the end.
            lost = MERC_RET_CLOSED;
            break;
        case net::IoResult::Closed:
            MERC_LOGW("connection closed by %s", ip_.c_str());
            lost = MERC_RET_PEER_CLOSED;
            break;
        default:
            MERC_LOGE("receive error on %s: %s", ip_.c_str(), net::ioResultText(r));
            lost = MERC_RET_LINK_LOST;
            break;
        }
    }
    // Nothing is reported after a deliberate close, whether the loop saw closing_ itself or was
    // woken.
    if (lost == 0 || !markLost(lost))
        return;
    // The device learns at once that this link is over.
    net::shutdownSocket(fd_);
    if (callbacks_.connect_status && callbacksAllowed())
        callbacks_.connect_status(handle(), lost, userData_);
}

} // namespace merc
