/*
 * Plays one or more cameras on a LAN: it listens for messages by UDP broadcast, UDP multicast and
 * raw Ethernet, records those it can parse and answers them. start() picks an adapter, opens the
 * channels the options ask for and starts one thread. run() polls them and passes input to
 * handleUdp() or handleRaw(), which call record() and then answer(); replies go out by the channel
 * the request came on. The record is guarded by mutex_ and the adopted addresses by adoptedMutex_.
 * Descriptors are opened before the thread starts and closed after it is joined.
 */
#include "fake_tavo_lan_camera.h"

#include "plat_net.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace quillet::test
{

namespace
{

constexpr int kHeaderLen = 40;
constexpr int kEthHeader = 14;
// Shortest payload of an Ethernet frame; with the 14-byte header it makes 60 bytes before the
// checksum.
constexpr int kMinRawPayload = 46;
// Must stay equal to the number in the capture filter text in start().
constexpr uint16_t kEtherType = 0x8030;
const char *const kGroup = "239.255.255.250";

constexpr uint16_t kSearch = 0x2000;
constexpr uint16_t kSearchReply = 0x2100;
constexpr uint16_t kSetNet = 0x2200;
constexpr uint16_t kSetSystem = 0x3480;
constexpr uint16_t kSetVideoOsd = 0x3487;
constexpr uint16_t kFactoryTestMode = 0x4CFE;

// Copies instead of casting the pointer, because a field in a received buffer need not be aligned
// for its type.
template <typename T> T readLe(const uint8_t *p)
{
    T value{};
    std::memcpy(&value, p, sizeof value); // this host is little-endian, like the wire
    return value;
}

std::string macText(const uint8_t *mac)
{
    char text[18];
    snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// Takes the address in network byte order, as in_addr holds it.
std::string ipText(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// The value of a JSON text key, found by plain text search: enough for the
// bodies this fake is sent.
std::string jsonText(const std::string &body, const std::string &key)
{
    // The quotes keep a key from matching the tail of a longer one. In {"SerialNo":"A1"} the key
    // is found at 1, the colon at 11 and the value's quotes at 12 and 15, which leaves A1.
    const std::string pattern = "\"" + key + "\"";
    size_t at = body.find(pattern);
    if (at == std::string::npos)
        return {};
    at = body.find('"', body.find(':', at + pattern.size()));
    if (at == std::string::npos)
        return {};
    const size_t end = body.find('"', at + 1);
    return end == std::string::npos ? std::string() : body.substr(at + 1, end - at - 1);
}

// Needs a full header and the right flag. bodyLen keeps the declared length, while the text is
// limited to the bytes that arrived and ends at the first zero byte, so a terminator or zero
// padding does not show up in body.
bool parseMessage(const uint8_t *data, size_t length, FakeLanMessage &out)
{
    if (length < static_cast<size_t>(kHeaderLen) || readLe<uint16_t>(data) != 0xFFE8)
        return false;
    out.length = length;
    out.msgId = readLe<uint16_t>(data + 16);
    out.result = readLe<uint16_t>(data + 18);
    out.param = readLe<uint32_t>(data + 20);
    out.cookie = readLe<uint64_t>(data + 24);
    out.bodyLen = readLe<uint32_t>(data + 36);
    const size_t available = length - kHeaderLen;
    const size_t bodyLen = std::min<size_t>(out.bodyLen, available);
    const char *body = reinterpret_cast<const char *>(data + kHeaderLen);
    out.body.assign(body, strnlen(body, bodyLen));
    return true;
}

int openUdp(const std::string &ifName, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Makes recvmsg report the destination address, from which handleUdp() fills toAddress.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifName.c_str(), static_cast<socklen_t>(ifName.size()));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // On Linux a socket bound to the adapter's own address would not get datagrams sent to a
    // broadcast or multicast address, so the choice of adapter is left to the device option above.
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Bytes not set here stay zero. Numbers are copied in host order, which matches the wire on a
// little-endian host. The length is that of body as given, so a terminating zero counts only if
// the caller includes it.
std::string fakeTavoMessage(uint16_t msgId, uint16_t result, uint32_t param, uint64_t cookie, const std::string &body)
{
    std::string message(kHeaderLen, '\0');
    auto put = [&message](size_t at, const void *value, size_t size) { std::memcpy(&message[at], value, size); };
    const uint16_t flag = 0xFFE8;
    const uint8_t version = 1;
    const uint32_t bodyLen = static_cast<uint32_t>(body.size());
    put(0, &flag, 2);
    put(2, &version, 1);
    put(16, &msgId, 2);
    put(18, &result, 2);
    put(20, &param, 4);
    put(24, &cookie, 8);
    put(36, &bodyLen, 4);
    return message + body;
}

// failure_ is read from the member because the parameter has been moved from by then. Members
// initialise in declaration order, so options_ must be declared before failure_.
FakeTavoLanCamera::FakeTavoLanCamera(FakeTavoLanOptions options)
    : options_(std::move(options)), failure_(options_.failure)
{
}

FakeTavoLanCamera::~FakeTavoLanCamera()
{
    stop();
}

// On a failed open, error_ is filled before stop() is called, whose closes could change errno.
// stop() also resets the descriptors, so another start() can follow.
bool FakeTavoLanCamera::start()
{
    if (thread_.joinable()) {
        error_ = "already started";
        return false;
    }
    std::vector<plat::NetAdapter> adapters;
    plat::listAdapters(adapters);
    for (const plat::NetAdapter &adapter : adapters) {
        // A named adapter is taken even if it is not up; without a name the first one that is up
        // is used.
        if (!options_.interfaceName.empty() ? adapter.name == options_.interfaceName : adapter.up) {
            ifName_ = adapter.name;
            ifIndex_ = adapter.index;
            ifAddress_ = adapter.address;
            ifMask_ = adapter.netmask;
            mac_ = adapter.mac;
            break;
        }
    }
    if (ifName_.empty()) {
        error_ = "no adapter " + options_.interfaceName;
        return false;
    }
    if (options_.broadcast && (bcastFd_ = openUdp(ifName_, options_.broadcastPort)) < 0) {
        error_ = "broadcast socket: " + std::string(strerror(errno));
        stop();
        return false;
    }
    if (options_.multicast) {
        mcastFd_ = openUdp(ifName_, options_.multicastPort);
        ip_mreqn mreq{};
        inet_pton(AF_INET, kGroup, &mreq.imr_multiaddr);
        mreq.imr_address.s_addr = ifAddress_;
        mreq.imr_ifindex = static_cast<int>(ifIndex_);
        // The membership above covers receiving only; this picks the adapter by which datagrams to
        // the group leave.
        ip_mreqn outIf{};
        outIf.imr_ifindex = static_cast<int>(ifIndex_);
        if (mcastFd_ < 0 || setsockopt(mcastFd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0 ||
            setsockopt(mcastFd_, IPPROTO_IP, IP_MULTICAST_IF, &outIf, sizeof outIf) != 0) {
            error_ = "multicast socket: " + std::string(strerror(errno));
            stop();
            return false;
        }
    }
    if (options_.raw) {
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        pcap_t *p = pcap_create(ifName_.c_str(), errbuf);
        if (p == nullptr) {
            error_ = std::string("capture: ") + errbuf;
            stop();
            return false;
        }
        // Small ring slots and a large ring: a burst of requests or a bench's
        // many cameras must not overflow the capture.
        pcap_set_snaplen(p, 1518);
        pcap_set_buffer_size(p, 8 * 1024 * 1024);
        pcap_set_promisc(p, 1);
        pcap_set_timeout(p, 100);
        // Hands packets over as they arrive; otherwise requests could wait in the buffer until the
        // timeout. Like the settings above, it has to come before pcap_activate.
        pcap_set_immediate_mode(p, 1);
        bpf_program program{};
        // A positive result of pcap_activate is a warning, so only negative ones fail.
        // Non-blocking mode lets the loop in handleRaw() end when no packet is left.
        if (pcap_activate(p) < 0 || pcap_compile(p, &program, "ether proto 0x8030", 1, PCAP_NETMASK_UNKNOWN) != 0 ||
            pcap_setfilter(p, &program) != 0 || pcap_setnonblock(p, 1, errbuf) != 0) {
            error_ = std::string("capture: ") + pcap_geterr(p);
            pcap_freecode(&program);
            pcap_close(p);
            stop();
            return false;
        }
        pcap_freecode(&program);
        // Only what others send: our own replies are captured too.
        pcap_setdirection(p, PCAP_D_IN);
        pcap_ = p;
    }
    // An earlier stop(), even the one after a failed start, leaves this true, and run() would
    // return at once.
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

// Joins first, because run() uses the descriptors without a lock. Resetting them afterwards makes
// a second call, such as the destructor's, do nothing.
void FakeTavoLanCamera::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (bcastFd_ >= 0)
        close(bcastFd_);
    if (mcastFd_ >= 0)
        close(mcastFd_);
    if (pcap_ != nullptr)
        pcap_close(static_cast<pcap_t *>(pcap_));
    bcastFd_ = mcastFd_ = -1;
    pcap_ = nullptr;
}

void FakeTavoLanCamera::run()
{
    while (!stopping_) {
        pollfd fds[3];
        int count = 0;
        // Channels that are off are left out of fds, so these remember where each open one landed;
        // -1 means it is not polled.
        int bcastAt = -1, mcastAt = -1, rawAt = -1;
        if (bcastFd_ >= 0) {
            bcastAt = count;
            fds[count++] = {bcastFd_, POLLIN, 0};
        }
        if (mcastFd_ >= 0) {
            mcastAt = count;
            fds[count++] = {mcastFd_, POLLIN, 0};
        }
        if (pcap_ != nullptr) {
            rawAt = count;
            fds[count++] = {pcap_get_selectable_fd(static_cast<pcap_t *>(pcap_)), POLLIN, 0};
        }
        // The 100 ms limit is how long an idle thread may take to notice stopping_.
        if (poll(fds, static_cast<nfds_t>(count), 100) <= 0)
            continue;
        if (bcastAt >= 0 && (fds[bcastAt].revents & POLLIN))
            handleUdp(bcastFd_, 1);
        if (mcastAt >= 0 && (fds[mcastAt].revents & POLLIN))
            handleUdp(mcastFd_, 2);
        if (rawAt >= 0 && (fds[rawAt].revents & POLLIN))
            handleRaw();
    }
}

// Takes one datagram per call; if more are queued, the next poll reports the socket readable
// again. kind is 1 for broadcast and 2 for multicast, and answer() uses it to choose the
// destination.
void FakeTavoLanCamera::handleUdp(int fd, uint32_t kind)
{
    uint8_t buffer[2048];
    char control[256];
    sockaddr_in from{};
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
    if (n <= 0)
        return;
    FakeLanMessage message;
    if (!parseMessage(buffer, static_cast<size_t>(n), message))
        return;
    message.kind = kind;
    message.fromAddress = ipText(from.sin_addr.s_addr);
    message.fromPort = ntohs(from.sin_port);
    // The destination in the packet's header tells a broadcast or multicast datagram from one sent
    // straight to the adapter.
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            message.toAddress = ipText(reinterpret_cast<const in_pktinfo *>(CMSG_DATA(c))->ipi_addr.s_addr);
    record(message);
    answer(message, fd);
}

void FakeTavoLanCamera::handleRaw()
{
    auto *p = static_cast<pcap_t *>(pcap_);
    pcap_pkthdr *header = nullptr;
    const u_char *bytes = nullptr;
    // Drains the capture: 1 means a packet was read, while 0 (none left) and negative values end
    // the loop.
    while (!stopping_ && pcap_next_ex(p, &header, &bytes) == 1) {
        // caplen counts the bytes really captured, so 14 + 40 = 54 must be there before the
        // message header can be read.
        if (header->caplen < static_cast<unsigned>(kEthHeader + kHeaderLen))
            continue;
        FakeLanMessage message;
        if (!parseMessage(bytes + kEthHeader, header->caplen - kEthHeader, message))
            continue;
        message.kind = 4;
        std::memcpy(message.toMac.data(), bytes, 6);
        std::memcpy(message.fromMac.data(), bytes + 6, 6);
        // A second guard beside the capture direction, whose result is not checked: frames with
        // our own source address are neither recorded nor answered.
        if (message.fromMac == mac_)
            continue;
        record(message);
        answer(message, -1);
    }
}

// The address is chosen in rising order of priority: the adapter's own, the configured one for
// this index if not empty, and the one adopted from a set-network request. An index past the
// serial list gets the serial FAKE.
std::string FakeTavoLanCamera::searchReplyBody(size_t i) const
{
    const std::string serial = i < options_.serials.size() ? options_.serials[i] : "FAKE";
    std::string address =
        i < options_.addresses.size() && !options_.addresses[i].empty() ? options_.addresses[i] : ipText(ifAddress_);
    {
        std::lock_guard<std::mutex> lock(adoptedMutex_);
        const auto adopted = adoptedAddresses_.find(i);
        if (adopted != adoptedAddresses_.end())
            address = adopted->second;
    }
    uint8_t mac[6];
    std::memcpy(mac, mac_.data(), 6);
    // The cast wraps at 256: a last byte of 0xFE with index 3 becomes 0x01.
    mac[5] = static_cast<uint8_t>(mac[5] + i); // one MAC per camera of the bench
    // GateWay is built by clearing the host bits and setting 254 in network order: with a 24-bit
    // mask, a last byte of 20 becomes 254.
    std::string json = "{\"DeviceType\":\"IPC\",\"SerialNo\":\"" + serial + "\",\"CloudID\":\"C" + serial +
                       "\",\"DeviceModel\":\"" + options_.model + "\",\"DeviceName\":\"IPC-" + serial +
                       "\",\"DHCP\":0,\"Address\":\"" + address + "\",\"Submask\":\"" + ipText(ifMask_) +
                       "\",\"GateWay\":\"" + ipText((ifAddress_ & ifMask_) | htonl(254)) +
                       "\",\"DNS\":\"198.18.0.254\",\"MAC\":\"" + macText(mac) + "\",\"SoftwareVersion\":\"" +
                       options_.softwareVersion +
                       "\",\"NetInterface\":\"eth0\",\"RTSPPort\":554,\"HTTPPort\":80,\"StreamCount\":2,"
                       "\"StreamNumPerChannel\":2,\"LensCount\":1,\"Status\":8}";
    return json;
}

void FakeTavoLanCamera::answer(const FakeLanMessage &request, int udpFd)
{
    // Read once, so a change made meanwhile cannot mix two faults in one answer. The request is
    // already recorded, even when Silent leaves it unanswered.
    const FakeLanFailure failure = failure_;
    if (failure == FakeLanFailure::Silent)
        return;
    std::vector<std::string> replies;
    if (request.msgId == kSearch) {
        // 39 bytes is one short of a full header. sendRaw() does not pad a message this short, so
        // the cut also holds for raw frames.
        if (failure == FakeLanFailure::ShortDatagram39) {
            replies.push_back(fakeTavoMessage(kSearchReply, 0, 0, 0, "").substr(0, 39));
        } else if (failure == FakeLanFailure::Datagram40) {
            replies.push_back(fakeTavoMessage(kSearchReply, 0, 0, 0, ""));
        } else {
            // One request brings one reply per configured serial, and none if the list is empty.
            for (size_t i = 0; i < options_.serials.size(); ++i) {
                const std::string body = failure == FakeLanFailure::MalformedJson
                                             ? std::string("{\"SerialNo\":\"") + options_.serials[i] + "\",,"
                                             : searchReplyBody(i);
                // The terminating zero is part of the body and counts in its length.
                replies.push_back(fakeTavoMessage(kSearchReply, 0, 0, 0, body + '\0'));
            }
        }
    } else {
        uint16_t result;
        switch (request.msgId) {
        case kSetNet: {
            // A set-network request names the camera; others ignore it.
            const std::string serial = jsonText(request.body, "SerialNo");
            // A request without a serial is taken as meant for every camera here.
            bool ours = serial.empty();
            for (const std::string &s : options_.serials)
                ours = ours || s == serial;
            if (!ours)
                return;
            result = options_.setNetResult;
            const std::string newAddress = jsonText(request.body, "Address");
            // The new address is adopted only when the reply reports 100, so a refused request
            // leaves later search replies unchanged. Without a serial, all cameras take it.
            if (options_.adoptSetNetAddress && result == 100 && !newAddress.empty()) {
                std::lock_guard<std::mutex> lock(adoptedMutex_);
                for (size_t i = 0; i < options_.serials.size(); ++i)
                    if (serial.empty() || options_.serials[i] == serial)
                        adoptedAddresses_[i] = newAddress;
            }
            break;
        }
        case kFactoryTestMode:
            result = options_.factoryTestModeResult;
            break;
        case kSetVideoOsd:
            result = options_.setVideoOsdResult;
            break;
        case kSetSystem:
            result = options_.setSystemResult;
            break;
        default:
            return;
        }
        // The XOR flips bits in the upper 32 only, so the wrong cookie differs from the right one
        // while the lower half still matches.
        const uint64_t cookie =
            failure == FakeLanFailure::WrongCookie ? request.cookie ^ 0x5A5A5A5A00000000ull : request.cookie;
        replies.push_back(fakeTavoMessage(request.msgId, result, request.param, cookie, ""));
    }
    // UDP replies go to the broadcast address or the group, not to the sender's own address, but
    // at the port the request came from.
    for (const std::string &reply : replies) {
        if (request.kind == 4)
            sendRaw(request.fromMac, reply);
        else if (request.kind == 1)
            sendUdp(udpFd, "255.255.255.255", request.fromPort, reply);
        else
            sendUdp(udpFd, kGroup, request.fromPort, reply);
    }
}

// Uses the steady clock, so the value can be compared only with other steady-clock readings on
// this host.
void FakeTavoLanCamera::noteReplySent()
{
    lastReplySentNs_ =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

void FakeTavoLanCamera::sendUdp(int fd, const std::string &to, uint16_t port, const std::string &message)
{
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(port);
    inet_pton(AF_INET, to.c_str(), &dest.sin_addr);
    // Many cameras answer in one burst from one socket: wait (bounded) for
    // room in the send queue rather than drop a reply.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const ssize_t sent =
            sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&dest), sizeof dest);
        if (sent == static_cast<ssize_t>(message.size())) {
            noteReplySent();
            return;
        }
        // A short write or an error other than a full queue or an interruption ends the tries.
        // With 50 waits of 10 ms, a reply is given up after about half a second.
        if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS && errno != EINTR))
            break;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, 10);
    }
    ++sendFailures_;
}

void FakeTavoLanCamera::sendRaw(const std::array<uint8_t, 6> &to, std::string message)
{
    // A 40-byte message gets 6 zero bytes, and its body length goes from 0 to 6, so that length
    // and frame still agree.
    if (message.size() >= static_cast<size_t>(kHeaderLen) && message.size() < static_cast<size_t>(kMinRawPayload)) {
        // Pad to the Ethernet minimum, counting the pad as body.
        const uint32_t pad = static_cast<uint32_t>(kMinRawPayload - message.size());
        uint32_t bodyLen = readLe<uint32_t>(reinterpret_cast<const uint8_t *>(message.data()) + 36) + pad;
        message.append(pad, '\0');
        std::memcpy(&message[36], &bodyLen, 4);
    }
    std::string frame(kEthHeader, '\0');
    std::memcpy(&frame[0], to.data(), 6);
    std::memcpy(&frame[6], mac_.data(), 6);
    const uint16_t type = htons(kEtherType);
    std::memcpy(&frame[12], &type, 2);
    frame += message;
    // Up to 50 tries with 2 ms between them, so a full device queue holds the thread for about 100
    // ms before the reply counts as failed.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (pcap_inject(static_cast<pcap_t *>(pcap_), frame.data(), frame.size()) == static_cast<int>(frame.size())) {
            noteReplySent();
            return;
        }
        if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the device queue is full
    }
    ++sendFailures_;
}

// Sends the message exactly as given, without the padding, retries and failure count of sendRaw().
// Does nothing if the raw channel is not open.
void FakeTavoLanCamera::injectRaw(const std::array<uint8_t, 6> &toMac, const std::string &message)
{
    if (pcap_ == nullptr)
        return;
    std::string frame(kEthHeader, '\0');
    std::memcpy(&frame[0], toMac.data(), 6);
    std::memcpy(&frame[6], mac_.data(), 6);
    const uint16_t type = htons(kEtherType);
    std::memcpy(&frame[12], &type, 2);
    frame += message;
    pcap_inject(static_cast<pcap_t *>(pcap_), frame.data(), frame.size());
}

// kind 1 means broadcast and other values the multicast group. With that socket closed nothing is
// sent and no failure is counted; otherwise sendUdp() updates the send time and failure count as
// for a reply.
void FakeTavoLanCamera::injectDatagram(uint32_t kind, uint16_t port, const std::string &message)
{
    const int fd = kind == 1 ? bcastFd_ : mcastFd_;
    if (fd >= 0)
        sendUdp(fd, kind == 1 ? "255.255.255.255" : kGroup, port, message);
}

void FakeTavoLanCamera::record(const FakeLanMessage &message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(message);
    cond_.notify_all();
}

// Returns a copy, so the caller can go through it while the thread keeps recording.
std::vector<FakeLanMessage> FakeTavoLanCamera::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void FakeTavoLanCamera::clearReceived()
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

// Counts what has been recorded since the last clearReceived(), so messages that came before the
// call count too and may let it return at once. False means the timeout passed with fewer than
// count.
bool FakeTavoLanCamera::waitForMessages(uint16_t msgId, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const FakeLanMessage &m : received_)
            n += m.msgId == msgId ? 1 : 0;
        return n >= count;
    });
}

} // namespace quillet::test
