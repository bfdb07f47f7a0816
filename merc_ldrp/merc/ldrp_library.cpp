/*
 * Sends requests to devices over two transports and pairs each reply with the caller waiting for
 * it. A request takes a pool node with a fresh cookie, leaves through sendOperation and sleeps on
 * the node. dispatch, on a receiving thread, finds the node again by that cookie and wakes the
 * caller, while search replies and activation messages go to application callbacks instead. Node
 * contents are guarded by the pool's busy mutex; flags, counters and callbacks are atomics read
 * without it. init must succeed before any transport or request is used, and shutdown is final: a
 * later init is refused.
 */
#include "ldrp_library.h"

#include "tick/plat_tick.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>

namespace ldrp
{
namespace
{

constexpr const char kTag[] = "KLDRP";
constexpr const char kComTag[] = "MER_COM";
constexpr int8_t kStartedMax = 127;
constexpr uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

uint64_t nonZeroRandom()
{
    uint64_t value = 0;
    while (value == 0)
        value = randomNonce();
    return value;
}

// Adds one but stops at kStartedMax. A failed exchange reloads value, so the bound is tested
// again: with two threads at 126, one stores 127 and the other then sees 127 and leaves the loop.
void raise(std::atomic<int> &count)
{
    int value = count.load();
    while (value < kStartedMax && !count.compare_exchange_weak(value, value + 1)) {
    }
}

// The counterpart of raise: a count of 0 stays 0, so an extra stop cannot make it negative.
void lower(std::atomic<int> &count)
{
    int value = count.load();
    while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {
    }
}

} // namespace

Library::Library() : cookieCounter_(randomNonce()) {}

Library::~Library()
{
    shutdown();
    // Both services hold a dispatch closure over this object, so they go before the members that
    // dispatch uses.
    sniffer_.reset();
    broadcast_.reset();
}

void Library::shutdown()
{
    {
        std::lock_guard<std::mutex> initLock(initMutex_);
        std::unique_lock<std::shared_mutex> lifeLock(lifecycle_);
        // Only the first call does the work; the destructor's call after an explicit shutdown
        // returns here. Both locks are released before the waits below, because a callback blocked
        // on lifecycle_ in start or stop would otherwise keep its thread from ending.
        if (shuttingDown_.exchange(true))
            return;
        running_.store(false);
    }
    if (pool_) {
        // shuttingDown_ is already set, and waiters test it under this mutex. A request therefore
        // either sees the flag before it sleeps or is asleep when the wake comes, so no wake-up is
        // lost.
        std::lock_guard<std::mutex> lock(pool_->busyMutex());
        pool_->wakeAllBusy();
    }
    // A capture thread cannot wait for itself; when the process ends from
    // inside a sniffer callback its captures are left to the exit.
    if (sniffer_ && !SnifferService::inCaptureCallback())
        sniffer_->stop(nullptr);
    if (broadcast_)
        broadcast_->shutdown();
    udpStarted_.store(0);
    rawStarted_.store(0);
    // Cleared after the transports have stopped, so messages still in progress until then find
    // their callbacks.
    searchFunc_.store(nullptr);
    activator_.store(nullptr);
    logger_.setCallback(nullptr);
}

bool Library::checkRunning()
{
    if (running_.load())
        return true;
    LDRP_LOG(logger_, kError, kTag, "service is not running");
    return false;
}

uint64_t Library::nextCookie()
{
    // Unique per request for the life of the instance, never 0.
    uint64_t cookie = 0;
    // fetch_add returns the old value, hence the + 1. When the random start wraps, a counter of
    // 2^64-1 yields 0, which is skipped, and the next cookie is 1. Zero must not be used because
    // dispatch drops replies that carry it.
    while (cookie == 0)
        cookie = cookieCounter_.fetch_add(1) + 1;
    return cookie;
}

int Library::startedCount(int type) const
{
    if (type == MER_LDRP_TYPE_BROADCAST)
        return udpStarted_.load();
    if (type == MER_LDRP_TYPE_SNIFFER)
        return rawStarted_.load();
    return 0;
}

int32_t Library::init(const merc_ldrp_ops_s *ops)
{
    if (!ops) {
        LDRP_LOG(logger_, kError, kTag, "param is null");
        return MER_RET_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> lock(initMutex_);
    // Tested under initMutex_, which shutdown also takes, so an init racing with shutdown cannot
    // set running_ again.
    if (shuttingDown_.load())
        return MER_RET_NOT_RUNNING;
    if (running_.load()) {
        LDRP_LOG(logger_, kError, kTag, "service is running already");
        return MER_RET_RUNNING;
    }
    if (!ops->get_nic_info) {
        LDRP_LOG(logger_, kError, kTag, "get_nic_info is null");
        return MER_RET_INVALID_PARAM;
    }
    // A random session id: a tick count would repeat across restarts and hosts.
    sessionId_.store(nonZeroRandom());
    logger_.setCallback(ops->log_func);
    const Dispatch dispatchFn = [this](const merc_ldrp_addr_s &from, const uint8_t *message, size_t length) {
        dispatch(from, message, length);
    };
    pool_ = std::make_unique<MsgPool>(logger_);
    broadcast_ = std::make_unique<BroadcastService>(logger_, ops->get_nic_info, dispatchFn);
    sniffer_ = std::make_unique<SnifferService>(logger_, ops->get_nic_info, dispatchFn);
    sniffer_->prepare();
    searchFunc_.store(ops->search_func);
    // Set last: a thread that passes checkRunning must find the pool, both services and the search
    // callback in place. Every refusal above leaves it false, so init can be tried again after bad
    // arguments.
    running_.store(true);
    LDRP_LOG(logger_, kInfo, kTag, "kldrp build version %s, %s", __DATE__, __TIME__);
    return MER_RET_OK;
}

int32_t Library::start(int type, const char *iface)
{
    // Held until the transport has started and been counted. shutdown needs this lock exclusively,
    // so it waits for a start in progress and any later start fails checkRunning.
    std::shared_lock<std::shared_mutex> life(lifecycle_);
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    if (!iface || iface[0] == '\0') {
        LDRP_LOG(logger_, kError, kTag, "iface is null");
        return MER_RET_INVALID_PARAM;
    }
    // A name over the limit is refused, not cut. The log line prints at most its first 39
    // characters.
    if (std::strlen(iface) > kIfaceNameMax) {
        LDRP_LOG(logger_, kError, kTag, "iface %.39s... is too long", iface);
        return MER_RET_INVALID_PARAM;
    }
    int32_t result;
    switch (type) {
    case MER_LDRP_TYPE_RESERVED:
        return MER_RET_UNSUPPORTED;
    case MER_LDRP_TYPE_BROADCAST:
        result = broadcast_->start(iface);
        // Only successful starts count, since search uses the counts to decide which transports to
        // try.
        if (result == MER_RET_OK)
            raise(udpStarted_);
        return result;
    case MER_LDRP_TYPE_SNIFFER:
        if (SnifferService::inCaptureCallback()) {
            LDRP_LOG(logger_, kError, kTag, "sniffer cannot be started from a sniffer callback");
            return MER_RET_BUSY;
        }
        result = sniffer_->start(iface);
        if (result == MER_RET_OK)
            raise(rawStarted_);
        return result;
    default:
        LDRP_LOG(logger_, kError, kTag, "invalid ldrp type %d", type);
        return MER_RET_INVALID_PARAM;
    }
}

int32_t Library::stop(int type, const char *iface)
{
    std::shared_lock<std::shared_mutex> life(lifecycle_);
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    // Stays null for a type that is not a transport, which leaves the count untouched and the
    // result at MER_RET_INVALID_PARAM.
    std::atomic<int> *count = nullptr;
    int32_t result = MER_RET_INVALID_PARAM;
    if (type == MER_LDRP_TYPE_BROADCAST) {
        count = &udpStarted_;
        result = broadcast_->stop(iface);
    } else if (type == MER_LDRP_TYPE_SNIFFER) {
        if (SnifferService::inCaptureCallback()) {
            // A stop waits for the capture threads, this one among them.
            LDRP_LOG(logger_, kError, kTag, "sniffer cannot be stopped from its own callback");
            return MER_RET_BUSY;
        }
        count = &rawStarted_;
        result = sniffer_->stop(iface);
    }
    if (count && result == MER_RET_OK) {
        // A null iface stops all interfaces of the type, so the count drops to 0 at once; a named
        // one lowers it by one.
        if (iface)
            lower(*count);
        else
            count->store(0);
    }
    return result;
}

bool Library::checkMsgValid(const uint8_t *message, size_t length)
{
    switch (checkMessage(message, length)) {
    case MsgCheck::Valid:
        return true;
    case MsgCheck::TooShort:
        LDRP_LOG(logger_, kError, kComTag, "invalid msg %p-%u", static_cast<const void *>(message),
                 static_cast<unsigned>(length));
        return false;
    case MsgCheck::BadMagic:
        LDRP_LOG(logger_, kError, kComTag, "invalid msg flag %x", readLe32(message));
        return false;
    case MsgCheck::BadLength:
        // Reading at offset 60 needs 64 bytes, so this relies on checkMessage reporting anything
        // shorter as TooShort.
        LDRP_LOG(logger_, kError, kComTag, "invalid msg length %d, %u, %u", static_cast<int>(kHeaderSize),
                 readLe32(message + 60), static_cast<unsigned>(length));
        return false;
    }
    return false;
}

int32_t Library::decryptData(const AesIv *iv, const uint8_t *in, size_t inLength, uint8_t *out, size_t *outLength)
{
    // outLength carries the capacity of out on entry and the plain text length on success. The key
    // is fetched for each body, so a key set at run time applies from the next message on.
    switch (decryptBody(aesKey_.get(), iv, in, inLength, out, outLength)) {
    case CryptoResult::Ok:
        return MER_RET_OK;
    case CryptoResult::NullIv:
        LDRP_LOG(logger_, kError, kComTag, "iv is null");
        return MER_RET_INVALID_PARAM;
    case CryptoResult::NullInput:
        LDRP_LOG(logger_, kError, kComTag, "input is null");
        return MER_RET_INVALID_PARAM;
    case CryptoResult::NullOutput:
        LDRP_LOG(logger_, kError, kComTag, "output is null");
        return MER_RET_INVALID_PARAM;
    case CryptoResult::NotBlockMultiple:
        LDRP_LOG(logger_, kError, kComTag, "input len should be mutiples of 16 bytes");
        return MER_RET_BAD_LEN;
    case CryptoResult::OutputTooSmall:
        std::fputs("out buf is too small\n", stdout);
        return MER_RET_BUF_TOO_SMALL;
    case CryptoResult::BadPadding:
        LDRP_LOG(logger_, kError, kComTag, "invalid pad bytes in %u byte body", static_cast<unsigned>(inLength));
        return MER_RET_INVALID_MSG;
    case CryptoResult::CipherFailed:
        LDRP_LOG(logger_, kError, kComTag, "cipher failed");
        return MER_RET_INVALID_PARAM;
    }
    return MER_RET_INVALID_PARAM;
}

int32_t Library::sendOperation(const merc_ldrp_addr_s &to, uint8_t *message, size_t length)
{
    if (!checkMsgValid(message, length))
        return MER_RET_INVALID_MSG;
    // Overwrites whatever session id the message holds, so message must be writable. It comes
    // after the validity check, which ensures that the header is there. Devices' replies are
    // accepted by dispatch only when they bring this id back.
    writeLe64(message + kOffsetSessionId, sessionId_.load());
    switch (to.type) {
    case MER_LDRP_TYPE_RESERVED:
        return MER_RET_UNSUPPORTED;
    case MER_LDRP_TYPE_BROADCAST:
        return broadcast_->send(to, message, length);
    case MER_LDRP_TYPE_SNIFFER:
        return sniffer_->send(to, message, length);
    default:
        LDRP_LOG(logger_, kError, kTag, "invalid ldrp type %d", static_cast<int>(to.type));
        return MER_RET_NULL_ADDR;
    }
}

// The checks of every export that carries a body, in the order and with the
// log texts they share; MER_RET_OK when the arguments can be sent.
int32_t Library::checkBodyArguments(const merc_ldrp_addr_s *addr, const void *data, int64_t length, size_t maxLength)
{
    if (!addr) {
        LDRP_LOG(logger_, kError, kTag, "ldrp is null");
        return MER_RET_NULL_ADDR;
    }
    if (!data) {
        LDRP_LOG(logger_, kError, kTag, "data is null");
        return MER_RET_NULL_DATA;
    }
    if (length == 0) {
        LDRP_LOG(logger_, kError, kTag, "data len is 0");
        return MER_RET_BAD_LEN;
    }
    // The 64-bit length keeps both callers' types apart: an int of -1 arrives negative and stops
    // here, while a uint32_t of 4294967295 stays positive and fails the maximum below. The
    // unsigned cast there depends on this test.
    if (length < 0) {
        LDRP_LOG(logger_, kError, kTag, "data len %d is negative", static_cast<int>(length));
        return MER_RET_BAD_LEN;
    }
    if (static_cast<uint64_t>(length) > maxLength) {
        LDRP_LOG(logger_, kError, kTag, "data len over max");
        return MER_RET_BAD_LEN;
    }
    return MER_RET_OK;
}

int32_t Library::sendMsg(const merc_ldrp_addr_s *addr, const void *message, uint32_t length)
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    // The limit is what keeps the copy below inside the stack buffer.
    if (const int32_t checked = checkBodyArguments(addr, message, length, kMaxMessage); checked != MER_RET_OK)
        return checked;
    // The caller's message stays untouched: the session id goes into a copy.
    uint8_t buffer[kMaxMessage];
    std::memcpy(buffer, message, length);
    return sendOperation(*addr, buffer, length);
}

int32_t Library::search()
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    MsgHeader header;
    header.setRequestId(kReqSearch);
    uint8_t message[kHeaderSize];
    bool udpTried = false;
    bool rawTried = false;
    // An untried transport keeps 0, which differs from MER_RET_OK (100) and so never passes for a
    // success.
    int32_t udpResult = 0;
    int32_t rawResult = 0;
    if (udpStarted_.load() >= 1) {
        encodeHeader(header, message);
        udpTried = true;
        // The empty interface name addresses every started interface of the type. Address and port
        // are converted because the record keeps them in network byte order.
        udpResult =
            sendOperation(makeUdpAddr("", htonl(INADDR_BROADCAST), htons(kSearchPort)), message, sizeof message);
    }
    if (rawStarted_.load() >= 1) {
        encodeHeader(header, message);
        rawTried = true;
        rawResult = sendOperation(makeRawAddr("", kBroadcastMac), message, sizeof message);
    }
    // One transport that sent is enough. If both fail, the UDP code wins: 123 from UDP and 105
    // from raw Ethernet give 123. With neither started the result is 255.
    if (udpResult == MER_RET_OK || rawResult == MER_RET_OK)
        return MER_RET_OK;
    if (udpTried)
        return udpResult;
    if (rawTried)
        return rawResult;
    return MER_RET_BUF_TOO_SMALL;
}

int32_t Library::setRequest(uint32_t requestId, const char *body, int length, const merc_ldrp_addr_s *addr)
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    if (const int32_t checked = checkBodyArguments(addr, body, length, kMaxBody); checked != MER_RET_OK)
        return checked;
    return sendReqRecvRsp(*addr, requestId, false, 0, reinterpret_cast<const uint8_t *>(body),
                          static_cast<size_t>(length));
}

int32_t Library::paramRequest(uint32_t requestId, int32_t param, const merc_ldrp_addr_s *addr)
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    if (!addr) {
        LDRP_LOG(logger_, kError, kTag, "ldrp is null");
        return MER_RET_NULL_ADDR;
    }
    // The cast keeps the bits, so a param of -1 travels as 0xFFFFFFFF.
    return sendReqRecvRsp(*addr, requestId, false, static_cast<uint32_t>(param), nullptr, 0);
}

int32_t Library::startActivator(MERC_ACTIVATOR_FUNC fn)
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    // A null fn is accepted and has the same effect as stopActivator.
    activator_.store(fn);
    return MER_RET_OK;
}

int32_t Library::activateDevice(const char *body, uint32_t length, const merc_ldrp_addr_s *addr)
{
    if (!checkRunning())
        return MER_RET_NOT_RUNNING;
    // Without an activator callback this returns the same code as an instance that is not running,
    // so merc_start_activator has to come first.
    if (!activator_.load()) {
        LDRP_LOG(logger_, kError, kTag, "service is not running");
        return MER_RET_NOT_RUNNING;
    }
    // The limit applies to the plain text. A body of exactly kMaxBody bytes passes here, but its
    // padding no longer fits, and encryptBody's refusal becomes MER_RET_BUF_TOO_SMALL.
    if (const int32_t checked = checkBodyArguments(addr, body, length, kMaxBody); checked != MER_RET_OK)
        return checked;
    return sendReqRecvRsp(*addr, kReqActivate, true, 0, reinterpret_cast<const uint8_t *>(body), length);
}

// Needs no running instance, so the key can be set before init.
int32_t Library::setAesKey(const uint8_t *key)
{
    if (!key) {
        LDRP_LOG(logger_, kError, kTag, "key is null");
        return MER_RET_INVALID_PARAM;
    }
    aesKey_.set(key);
    return MER_RET_OK;
}

int32_t Library::sendReqRecvRsp(const merc_ldrp_addr_s &addr, uint32_t requestId, bool encrypt, uint32_t param,
                                const uint8_t *body, size_t length)
{
    const bool hasBody = body && length > 0;
    // Bounds the plain memcpy below. An encrypted body is bounded by the capacity passed to
    // encryptBody instead, since padding makes it longer.
    if (hasBody && !encrypt && length > kMaxBody) {
        LDRP_LOG(logger_, kError, kTag, "data len over max");
        return MER_RET_BAD_LEN;
    }
    uint8_t buffer[kMaxMessage];
    // Taken before the send because the reply can arrive on a receive thread before this one
    // starts to wait. From here on every return path must release the node.
    RequestNode *node = pool_->acquire(nextCookie());

    MsgHeader header;
    header.encrypted = encrypt ? 1 : 0;
    header.setRequestId(requestId);
    header.param = param;
    header.cookie = node->cookie;
    size_t bodyLength = 0;
    if (hasBody && encrypt) {
        // A random nonce: the IV of CBC must not be predictable.
        const uint64_t nonce = randomNonce();
        const CryptoResult encrypted =
            encryptBody(aesKey_.get(), buildIv(nonce), body, length, buffer + kHeaderSize, kMaxBody, &bodyLength);
        if (encrypted != CryptoResult::Ok) {
            // The second argument tells whether the caller already holds the busy mutex: false
            // here and after a failed send, true once the wait is over.
            pool_->release(node, false);
            if (encrypted == CryptoResult::OutputTooSmall) {
                std::fputs("out buf is too small\n", stdout);
                return MER_RET_BUF_TOO_SMALL;
            }
            LDRP_LOG(logger_, kError, kTag, "cipher failed");
            return MER_RET_INVALID_PARAM;
        }
        // The nonce travels in the header, from which the receiver rebuilds the IV with buildIv.
        header.ivNonce = nonce;
    } else if (hasBody) {
        std::memcpy(buffer + kHeaderSize, body, length);
        bodyLength = length;
    }
    // The length on the wire, not the caller's: a 20-byte body goes out as 32 bytes when encrypted
    // and as 20 when not.
    header.bodyLen = static_cast<uint32_t>(bodyLength);
    encodeHeader(header, buffer);

    // Sent without the busy mutex, which deliverReply needs in order to store the answer.
    const int32_t sent = sendOperation(addr, buffer, kHeaderSize + bodyLength);
    if (sent != MER_RET_OK) {
        pool_->release(node, false);
        return sent;
    }

    int32_t result;
    {
        std::unique_lock<std::mutex> lock(pool_->busyMutex());
        if (!pool_->isBusy(node)) {
            LDRP_LOG(logger_, kWarn, kComTag, "found no userdata %p", static_cast<void *>(node));
            result = MER_RET_INVALID_PARAM;
        } else {
            // On the monotonic tick: a wall-clock step must not stretch or cut the wait.
            const auto deadline = plat::tickToTimePoint(plat::deadlineAfter(kReplyTimeoutMs));
            // The condition is tested before sleeping and after each wake, so a reply that came
            // during the send returns at once and a spurious wake goes back to waiting for the
            // same deadline.
            node->cond.wait_until(lock, deadline, [&] { return node->answered || shuttingDown_.load(); });
            // Tested before the shutdown flag, so a reply that arrived in time counts even if the
            // library is ending. The result is the device's own code from the stored header.
            if (node->answered)
                result = static_cast<int32_t>(decodeHeader(node->reply).result);
            else
                result = shuttingDown_.load() ? MER_RET_NOT_RUNNING : MER_RET_NO_RESPONSE;
        }
        // Released under the same lock as the last look at the reply, so deliverReply cannot write
        // to the node in between. A reply that comes after the timeout finds no node and is
        // dropped with a warning.
        pool_->release(node, true);
    }
    if (result != MER_RET_OK)
        LDRP_LOG(logger_, kError, kTag, "ldrp %p req %x recv response %d", static_cast<const void *>(&addr), requestId,
                 result);
    return result;
}

void Library::acknowledgeActivation(const merc_ldrp_addr_s &from, const uint8_t *message, uint32_t ackId)
{
    uint8_t ack[kHeaderSize];
    // Starts from the device's own header, so fields not set below, such as the cookie, go back
    // unchanged; sendOperation then puts in this library's session id.
    MsgHeader header = decodeHeader(message);
    header.setRequestId(ackId);
    header.param = static_cast<uint32_t>(time(nullptr));
    header.result = MER_RET_OK;
    // The answer is a bare header, so the body length copied from the request has to be cleared to
    // match the size sent.
    header.bodyLen = 0;
    encodeHeader(header, ack);
    sendOperation(from, ack, sizeof ack);
}

void Library::deliverReply(const MsgHeader &header, const uint8_t *message, const uint8_t *body, size_t bodyLength)
{
    // Held through the copying, so the waiting thread cannot time out and release the node while
    // it is being filled.
    std::lock_guard<std::mutex> lock(pool_->busyMutex());
    RequestNode *node = pool_->findBusy(header.cookie);
    if (!node) {
        LDRP_LOG(logger_, kWarn, kComTag, "found no userdata %p",
                 reinterpret_cast<void *>(static_cast<uintptr_t>(header.cookie)));
        return;
    }
    std::memcpy(node->reply, message, kHeaderSize);
    // The output pointers are optional. sendReqRecvRsp sets none of them and reads only
    // node->reply.
    if (node->headerOut)
        std::memcpy(node->headerOut, message, kHeaderSize);
    if (node->bodyOut && node->bodyLen) {
        // bodyLen is the capacity on entry and the copied count afterwards. A 300-byte body with a
        // capacity of 100 leaves 100 bytes and a length of 100; a reply without a body sets 0.
        const size_t copied = std::min<size_t>(*node->bodyLen, body ? bodyLength : 0);
        if (copied)
            std::memcpy(node->bodyOut, body, copied);
        *node->bodyLen = static_cast<uint32_t>(copied);
    }
    // Set after all the copying and under the mutex, because the waiter takes this flag as proof
    // that the reply is complete.
    node->answered = true;
    node->cond.notify_all();
}

void Library::dispatch(const merc_ldrp_addr_s &from, const uint8_t *message, size_t length)
{
    if (!checkMsgValid(message, length))
        return;
    const merc_ldrp_addr_s copy = from;
    const MsgHeader header = decodeHeader(message);

    const uint8_t *body = nullptr;
    size_t bodyLength = 0;
    uint8_t plain[kMaxBody + 1];
    if (header.bodyLen > 0) {
        if (header.encrypted) {
            const AesIv iv = buildIv(header.ivNonce);
            size_t plainLength = kMaxBody;
            // A body that fails to decrypt ends the message here: no callback, no acknowledgement,
            // and a request waiting for it runs into its timeout.
            if (decryptData(&iv, message + kHeaderSize, header.bodyLen, plain, &plainLength) != MER_RET_OK)
                return;
            // plain has one byte more than the capacity given to decryptData, so the terminator
            // fits even after a full-size body.
            plain[plainLength] = '\0';
            body = plainLength ? plain : nullptr;
            bodyLength = plainLength;
        } else {
            // Points into the transport's buffer with no terminator after it, so callbacks must go
            // by the length.
            body = message + kHeaderSize;
            bodyLength = header.bodyLen;
        }
    }
    const char *text = reinterpret_cast<const char *>(body);
    const uint32_t textLength = static_cast<uint32_t>(bodyLength);

    switch (header.cmd) {
    case kCmdSearch:
        return;
    case kCmdSearchReply:
        // Loaded once into fn, so a shutdown that clears the pointer between the test and the call
        // cannot cause a null call.
        if (const MERC_LDRP_SEARCH_FUNC fn = searchFunc_.load())
            fn(&from, text, textLength, &copy);
        return;
    case kCmdActivate: {
        const MERC_ACTIVATOR_FUNC fn = activator_.load();
        // With no activator set, devices get no acknowledgement either.
        if (!fn)
            return;
        if (header.subId == kSubActivateProbe) {
            // A probe is only acknowledged; the application does not hear of it.
            acknowledgeActivation(from, message, kReqActivateProbeAck);
        } else if (header.subId == kSubActivateRequest) {
            acknowledgeActivation(from, message, kReqActivateRequestAck);
            // Tests the length on the wire. An encrypted body that decrypts to nothing still
            // reaches the callback, with null text and length 0.
            if (header.bodyLen > 0)
                fn(&from, text, textLength, &copy);
        }
        return;
    }
    default:
        // Everything else must be a reply to this instance. Broadcast replies to other hosts carry
        // another session id and are dropped before the pool is searched.
        if (header.sessionId != sessionId_.load() || header.cookie == 0)
            return;
        deliverReply(header, message, body, bodyLength);
    }
}

} // namespace ldrp
