/*
 * Plays a device that answers searches and requests on one interface, over UDP and over raw
 * Ethernet frames through pcap, with replies a test can spoil or delay. Each enabled transport has
 * a thread that receives messages, remembers who searched and calls handle(), which records the
 * message and answers it. Delayed replies wait in pending_ until flushDue() on either thread sends
 * them. mutex_ guards the records, scripts, clients and pending replies shared with the test's
 * threads, and sendMutex_ lets one sender transmit at a time. stop() joins the threads before it
 * closes what they use.
 */
#include "fake_ldrp_device.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::test
{
namespace
{

using ldrpwire::Header;

constexpr uint16_t kCmdSearch = 0x1000;
constexpr uint16_t kCmdSearchReply = 0x1001;
constexpr uint16_t kCmdActivate = 0x102A;
constexpr uint16_t kCmdActivateReply = 0x102B;
constexpr uint16_t kEthertype = 0x9101;
// Besides noticing quit_, this limit sets how late a delayed reply leaves: about 20 ms after it is
// due when no traffic wakes the loop.
constexpr int kLoopPollMs = 20;
constexpr uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

const struct {
    ReplyFlaw flaw;
    const char *name;
} kFlawNames[] = {
    {ReplyFlaw::None, "none"},
    {ReplyFlaw::Silent, "silent"},
    {ReplyFlaw::WrongSession, "wrong-session"},
    {ReplyFlaw::ZeroCookie, "zero-cookie"},
    {ReplyFlaw::BadMagic, "bad-magic"},
    {ReplyFlaw::LengthOffByOne, "length-off-by-one"},
    {ReplyFlaw::BadPadding, "bad-padding"},
    {ReplyFlaw::Twice, "twice"},
};

uint64_t random64()
{
    std::random_device device;
    // random_device gives 32 bits a call, so two draws fill the upper and the lower half.
    return static_cast<uint64_t>(device()) << 32 | device();
}

} // namespace

const char *replyFlawName(ReplyFlaw flaw)
{
    for (const auto &entry : kFlawNames)
        if (entry.flaw == flaw)
            return entry.name;
    return "?";
}

// Leaves *flaw untouched when the name is not in the table.
bool replyFlawFromName(const std::string &name, ReplyFlaw *flaw)
{
    for (const auto &entry : kFlawNames)
        if (name == entry.name) {
            *flaw = entry.flaw;
            return true;
        }
    return false;
}

// getifaddrs() lists an interface once for each address, so the IPv4 address and the MAC come from
// different entries. Finding either one is enough for success, and an output whose address was not
// found keeps its old value. Both outputs may be null.
bool interfaceAddresses(const std::string &iface, std::string *ipv4, uint8_t mac[6])
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool haveIp = false;
    bool haveMac = false;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || iface != entry->ifa_name)
            continue;
        // The first IPv4 address wins when the interface has several.
        if (entry->ifa_addr->sa_family == AF_INET && !haveIp) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr, text, sizeof text);
            if (ipv4)
                *ipv4 = text;
            haveIp = true;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto *link = reinterpret_cast<sockaddr_ll *>(entry->ifa_addr);
            if (mac && link->sll_halen == 6)
                std::memcpy(mac, link->sll_addr, 6);
            haveMac = link->sll_halen == 6;
        }
    }
    freeifaddrs(list);
    return haveIp || haveMac;
}

FakeLdrpDevice::FakeLdrpDevice(Options options) : options_(std::move(options)), sessionId_(random64()) {}

FakeLdrpDevice::~FakeLdrpDevice()
{
    stop();
}

bool FakeLdrpDevice::start(std::string *error)
{
    // The text is built before stop() runs, so closing descriptors cannot change the errno it
    // reports. stop() then releases whatever was opened so far.
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!interfaceAddresses(options_.iface, nullptr, mac_))
        return fail("no interface " + options_.iface);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return fail("eventfd");
    // Cleared here so that the device can be started again after a stop().
    quit_.store(false);
    if (options_.udp) {
        udpFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(options_.port);
        // The socket is bound to any address, since one bound to a single address would miss
        // broadcasts, and SO_BINDTODEVICE keeps it to this interface. SO_BROADCAST is required
        // because transmitTo() sends to 255.255.255.255.
        if (udpFd_ < 0 || setsockopt(udpFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            setsockopt(udpFd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
            setsockopt(udpFd_, SOL_SOCKET, SO_BINDTODEVICE, options_.iface.c_str(),
                       static_cast<socklen_t>(options_.iface.size())) != 0 ||
            bind(udpFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return fail(std::string("udp socket: ") + std::strerror(errno));
    }
    if (options_.raw) {
        char errorText[PCAP_ERRBUF_SIZE] = {};
        pcap_t *pcap = pcap_create(options_.iface.c_str(), errorText);
        if (!pcap)
            return fail(std::string("pcap_create: ") + errorText);
        // Stored before the set-up goes on, so that stop() closes the handle if a later step
        // fails.
        pcap_ = pcap;
        // These options take effect only when set before pcap_activate(). Immediate mode hands
        // over each frame on arrival instead of waiting for a buffer to fill.
        pcap_set_snaplen(pcap, 65536);
        pcap_set_promisc(pcap, 1);
        pcap_set_timeout(pcap, 100);
        pcap_set_immediate_mode(pcap, 1);
        if (pcap_activate(pcap) < 0)
            return fail(std::string("pcap_activate: ") + pcap_geterr(pcap));
        bpf_program program{};
        if (pcap_compile(pcap, &program, "ether proto 0x9101", 1, PCAP_NETMASK_UNKNOWN) != 0)
            return fail("pcap_compile");
        const int set = pcap_setfilter(pcap, &program);
        pcap_freecode(&program);
        // Taking inbound frames only keeps the device from reading its own injected replies.
        // Non-blocking mode lets the read loop in rawLoop() end once no frame is waiting.
        if (set != 0 || pcap_setdirection(pcap, PCAP_D_IN) != 0 || pcap_setnonblock(pcap, 1, errorText) != 0)
            return fail("pcap setup");
    }
    // The threads start last, when both transports are ready, because either thread may send over
    // either one.
    if (udpFd_ >= 0)
        udpThread_ = std::thread([this] { udpLoop(); });
    if (pcap_)
        rawThread_ = std::thread([this] { rawLoop(); });
    return true;
}

void FakeLdrpDevice::stop()
{
    quit_.store(true);
    if (wakeFd_ >= 0) {
        // Neither loop reads the eventfd, so a single write leaves it readable and wakes both.
        const uint64_t one = 1;
        ssize_t ignored = write(wakeFd_, &one, sizeof one);
        (void)ignored;
    }
    // Closing first would let a loop poll a closed descriptor, or one reused for something else.
    // Each handle is reset after closing, so stop() can be called again.
    if (udpThread_.joinable())
        udpThread_.join();
    if (rawThread_.joinable())
        rawThread_.join();
    if (udpFd_ >= 0)
        close(udpFd_);
    udpFd_ = -1;
    if (pcap_)
        pcap_close(static_cast<pcap_t *>(pcap_));
    pcap_ = nullptr;
    if (wakeFd_ >= 0)
        close(wakeFd_);
    wakeFd_ = -1;
}

// The script applies to every later request with this id until it is replaced. Requests without
// one get a default ReplyScript.
void FakeLdrpDevice::script(uint32_t requestId, ReplyScript script)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[requestId] = script;
}

std::vector<FakeReceived> FakeLdrpDevice::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool FakeLdrpDevice::waitFor(uint32_t requestId, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The whole record counts, not only what arrives during the wait: with two matching messages
    // already there, a count of 2 returns at once. A timeout gives false.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const FakeReceived &r : received_)
            seen += r.header.requestId() == requestId;
        return seen >= count;
    });
}

// The loops set the client flag before handle() signals changed_, so a well-formed search wakes
// this wait with the flag already up.
bool FakeLdrpDevice::waitForClient(FakeTransport via, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return via == FakeTransport::Udp ? haveUdpClient_ : haveRawClient_; });
}

void FakeLdrpDevice::udpLoop()
{
    uint8_t buffer[2048];
    while (!quit_.load()) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {udpFd_, POLLIN, 0}};
        const int rc = poll(fds, 2, kLoopPollMs);
        // Runs after a timeout too, otherwise delayed replies would wait for the next incoming
        // message.
        flushDue();
        if (rc <= 0 || !(fds[1].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(udpFd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n <= 0)
            continue;
        Peer peer;
        // Address and port stay in network byte order, and transmitTo() uses the port without
        // converting it.
        peer.ip = from.sin_addr.s_addr;
        peer.port = from.sin_port;
        Header header;
        // Only a search makes its sender the client that sendRaw() and sendActivation() address
        // later.
        if (ldrpwire::readHeader(buffer, static_cast<size_t>(n), &header) && header.cmd == kCmdSearch) {
            std::lock_guard<std::mutex> lock(mutex_);
            haveUdpClient_ = true;
            clientIp_ = peer.ip;
            clientPort_ = peer.port;
        }
        handle(FakeTransport::Udp, peer, buffer, static_cast<size_t>(n));
    }
}

void FakeLdrpDevice::rawLoop()
{
    auto *pcap = static_cast<pcap_t *>(pcap_);
    const int fd = pcap_get_selectable_fd(pcap);
    while (!quit_.load()) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        poll(fds, 2, kLoopPollMs);
        flushDue();
        // One wake-up can stand for several frames, so all that are waiting are read.
        for (;;) {
            pcap_pkthdr *header = nullptr;
            const u_char *frame = nullptr;
            if (pcap_next_ex(pcap, &header, &frame) != 1)
                break;
            // The 14 bytes are the Ethernet header: 6 for the destination, 6 for the source and 2
            // for the type. Frames captured only in part are dropped.
            if (header->caplen < 14 + ldrpwire::kHeaderSize || header->caplen != header->len)
                continue;
            // Promiscuous mode also shows frames meant for other hosts, so the destination is
            // checked here.
            if (std::memcmp(frame, mac_, 6) != 0 && std::memcmp(frame, kBroadcastMac, 6) != 0)
                continue;
            Peer peer;
            std::memcpy(peer.mac, frame + 6, 6);
            Header message;
            if (ldrpwire::readHeader(frame + 14, header->caplen - 14, &message) && message.cmd == kCmdSearch) {
                std::lock_guard<std::mutex> lock(mutex_);
                haveRawClient_ = true;
                std::memcpy(clientMac_, peer.mac, 6);
            }
            handle(FakeTransport::Raw, peer, frame + 14, header->caplen - 14);
        }
    }
}

void FakeLdrpDevice::handle(FakeTransport via, const Peer &from, const uint8_t *message, size_t length)
{
    Header header;
    // The length must match exactly: a message with missing or surplus bytes is dropped without a
    // record or an answer.
    if (!ldrpwire::readHeader(message, length, &header) || header.magic != ldrpwire::kMagic ||
        ldrpwire::kHeaderSize + header.bodyLen != length)
        return;
    FakeReceived record;
    record.via = via;
    record.header = header;
    const uint8_t *body = message + ldrpwire::kHeaderSize;
    if (header.encrypted && header.bodyLen > 0)
        record.decrypted = ldrpwire::decrypt(options_.key, header.ivNonce, body, header.bodyLen, &record.body);
    else
        record.body.assign(reinterpret_cast<const char *>(body), header.bodyLen);
    {
        // Recorded before any answer leaves, so a client that holds its answer can already find
        // the request in received().
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(record);
    }
    changed_.notify_all();

    if (header.cmd == kCmdSearch) {
        if (!options_.answerSearch)
            return;
        Header answer;
        // The command fills the upper 16 bits of the request id and the sub id the lower: 0x1001
        // becomes 0x10010000.
        answer.setRequestId(static_cast<uint32_t>(kCmdSearchReply) << 16);
        answer.result = 100;
        answer.sessionId = sessionId_;
        transmitTo(via, from, ldrpwire::buildMessage(answer, options_.searchReply, false, options_.key));
        for (size_t i = 0; i < options_.crowdReplies.size(); ++i) {
            uint8_t crowdMac[6];
            std::memcpy(crowdMac, mac_, 6);
            // Each extra reply gets its own source MAC from its index: the first ends in 00 01,
            // the 256th in 01 00. Over UDP the address has no effect.
            crowdMac[4] = static_cast<uint8_t>((i + 1) >> 8);
            crowdMac[5] = static_cast<uint8_t>(i + 1);
            transmitTo(via, from, ldrpwire::buildMessage(answer, options_.crowdReplies[i], false, options_.key),
                       crowdMac);
        }
        return;
    }
    // Replies are not answered in turn, or two such devices could keep each other busy without
    // end. Of the activation messages, only sub id 0x1002 gets an answer.
    if (header.cmd == kCmdSearchReply || header.cmd == kCmdActivateReply ||
        (header.cmd == kCmdActivate && header.subId != 0x1002))
        return;
    reply(via, from, header);
}

void FakeLdrpDevice::reply(FakeTransport via, const Peer &to, const Header &request)
{
    ReplyScript script;
    {
        // The script is copied under the lock, so building and sending the reply do not hold up
        // other users of mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = scripts_.find(request.requestId());
        if (found != scripts_.end())
            script = found->second;
    }
    if (script.flaw == ReplyFlaw::Silent)
        return;
    Header answer;
    // Activation answers travel as activation replies: an activation command
    // would be taken for a new activation message.
    answer.setRequestId(request.cmd == kCmdActivate ? (static_cast<uint32_t>(kCmdActivateReply) << 16 | request.subId)
                                                    : request.requestId());
    answer.result = script.result;
    answer.cookie = request.cookie;
    answer.sessionId = request.sessionId;
    std::vector<uint8_t> message;
    switch (script.flaw) {
    case ReplyFlaw::WrongSession:
        // XOR with a nonzero constant is certain to change the id, whatever its value.
        answer.sessionId = request.sessionId ^ 0x5A5A5A5A5A5A5A5AULL;
        break;
    case ReplyFlaw::ZeroCookie:
        answer.cookie = 0;
        break;
    case ReplyFlaw::BadMagic:
        answer.magic = ldrpwire::kMagic ^ 1;
        break;
    default:
        break;
    }
    if (script.flaw == ReplyFlaw::BadPadding) {
        answer.encrypted = 1;
        answer.ivNonce = random64();
        // Pad bytes of value 0: no valid pad length.
        const std::vector<uint8_t> body = ldrpwire::encryptWithPad(options_.key, answer.ivNonce, "{}", 14, 0);
        // The length matches the encrypted body, so the padding is the only thing wrong with the
        // message.
        answer.bodyLen = static_cast<uint32_t>(body.size());
        message.resize(ldrpwire::kHeaderSize);
        ldrpwire::writeHeader(answer, message.data());
        message.insert(message.end(), body.begin(), body.end());
    } else {
        message = ldrpwire::buildMessage(answer, "", false, options_.key);
        if (script.flaw == ReplyFlaw::LengthOffByOne) {
            // The header is rewritten in place to announce one body byte, while the message still
            // ends after the header.
            answer.bodyLen = 1;
            ldrpwire::writeHeader(answer, message.data());
        }
    }
    const int copies = script.flaw == ReplyFlaw::Twice ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        if (script.delayMs > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            // A delayed reply keeps its transport and receiver, because either loop may be the one
            // that sends it. With Twice, both copies are queued.
            pending_.push_back(
                {std::chrono::steady_clock::now() + std::chrono::milliseconds(script.delayMs), via, to, message});
        } else {
            transmitTo(via, to, message);
        }
    }
}

void FakeLdrpDevice::flushDue()
{
    // Due replies are moved out under the lock and sent after it is released, so that slow sending
    // does not block the test's threads. They leave in the order they were queued, not by due
    // time.
    std::vector<Pending> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Pending &p : due)
        transmitTo(p.via, p.to, p.message);
}

void FakeLdrpDevice::transmit(FakeTransport via, const std::vector<uint8_t> &message)
{
    Peer client;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        client.ip = clientIp_;
        client.port = clientPort_;
        std::memcpy(client.mac, clientMac_, 6);
    }
    transmitTo(via, client, message);
}

void FakeLdrpDevice::transmitTo(FakeTransport via, const Peer &peer, const std::vector<uint8_t> &message,
                                const uint8_t *fromMac)
{
    // Both loops and a test's thread may send at the same time.
    std::lock_guard<std::mutex> sendLock(sendMutex_);
    if (via == FakeTransport::Udp) {
        if (udpFd_ < 0)
            return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        to.sin_port = peer.port;
        // Broadcast, as a device on another subnet must answer.
        sendto(udpFd_, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to);
        return;
    }
    if (!pcap_)
        return;
    std::vector<uint8_t> frame(14);
    std::memcpy(frame.data(), peer.mac, 6);
    // Without a given source address, the frame carries the interface's own MAC.
    std::memcpy(frame.data() + 6, fromMac ? fromMac : mac_, 6);
    // The type goes out high byte first: 0x91, then 0x01.
    frame[12] = static_cast<uint8_t>(kEthertype >> 8);
    frame[13] = static_cast<uint8_t>(kEthertype);
    frame.insert(frame.end(), message.begin(), message.end());
    pcap_inject(static_cast<pcap_t *>(pcap_), frame.data(), frame.size());
}

bool FakeLdrpDevice::sendActivation(FakeTransport via, uint16_t subId, const std::string &body, bool encrypt)
{
    Header header;
    header.cmd = kCmdActivate;
    header.subId = subId;
    header.sessionId = sessionId_;
    // Setting the lowest bit keeps the cookie from being 0, so a reply with a zero cookie can
    // never match it.
    header.cookie = random64() | 1;
    header.ivNonce = encrypt ? random64() : 0;
    return sendRaw(via, ldrpwire::buildMessage(header, body, encrypt, options_.key));
}

// Fails until a search has arrived over the same transport, because only a search tells where to
// send. The message goes out as given, so a test can pass a malformed one; true does not confirm
// delivery.
bool FakeLdrpDevice::sendRaw(FakeTransport via, const std::vector<uint8_t> &message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (via == FakeTransport::Udp ? !haveUdpClient_ : !haveRawClient_)
            return false;
    }
    transmit(via, message);
    return true;
}

} // namespace quillet::test
