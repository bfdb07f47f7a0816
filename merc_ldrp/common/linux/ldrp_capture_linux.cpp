#include "ldrp_capture.h"

#include "ldrp_thread.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_ether.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ldrp
{
namespace
{

constexpr const char kTag[] = "LDRP";
// The longest frame of a standard Ethernet with a VLAN tag; every frame the
// handler accepts (at most 1513 bytes) fits whole. In immediate mode the
// capture ring is cut into slots of the snapshot length: 64 KiB slots leave
// room for only about 32 frames, and the replies of a crowd of devices to one
// search overflow it.
constexpr int kSnapLength = 1518;
// Room for the burst of replies one search brings, thousands of frames,
// while the capture thread is busy in the dispatch.
constexpr int kCaptureBuffer = 8 * 1024 * 1024;
// Frames handled per wake-up: the ring is drained in bounded rounds, so a
// flood of frames cannot keep the thread from noticing a stop.
constexpr int kMaxFramesPerWake = 4096;
constexpr int kReadTimeoutMs = 1000;
constexpr int kPollTimeoutMs = 1000;
constexpr uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

pcap_t *asPcap(void *handle)
{
    return static_cast<pcap_t *>(handle);
}

void onPacket(u_char *user, const pcap_pkthdr *header, const u_char *bytes)
{
    reinterpret_cast<Capture *>(user)->handleFrame(bytes, header->caplen, header->len);
}

} // namespace

bool rawCapturePermitted(std::string *why)
{
    // The same check the capture library makes first: a packet socket.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (why)
        *why = errno == EPERM || errno == EACCES ? "CAP_NET_RAW missing" : std::strerror(errno);
    return false;
}

Capture::Capture(Logger &logger, void *handle, const char *iface, uint16_t ethertype, const uint8_t ownMac[6],
                 DataFn onData)
    : logger_(logger), handle_(handle), iface_(iface), ethertype_(ethertype), onData_(std::move(onData))
{
    std::memcpy(ownMac_, ownMac, 6);
}

std::unique_ptr<Capture> Capture::open(Logger &logger, const char *iface, uint16_t ethertype, const uint8_t ownMac[6],
                                       DataFn onData)
{
    // Interfaces are named exactly: the device list of the capture library
    // would show the host's interfaces rather than this thread's namespace.
    if (if_nametoindex(iface) == 0) {
        LDRP_LOG(logger, kError, kTag, "find no adapter named %s", iface);
        return nullptr;
    }
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *pcap = pcap_create(iface, error);
    if (!pcap) {
        LDRP_LOG(logger, kError, kTag, "Unable to open the adapter. %s", error);
        return nullptr;
    }
    pcap_set_snaplen(pcap, kSnapLength);
    pcap_set_buffer_size(pcap, kCaptureBuffer);
    pcap_set_promisc(pcap, 1);
    pcap_set_timeout(pcap, kReadTimeoutMs);
    // Hand frames over at once instead of when the buffer timeout fires.
    pcap_set_immediate_mode(pcap, 1);
    const int activated = pcap_activate(pcap);
    if (activated < 0) {
        LDRP_LOG(logger, kError, kTag, "Unable to open the adapter. %s", pcap_geterr(pcap));
        pcap_close(pcap);
        return nullptr;
    }
    char filterText[32];
    snprintf(filterText, sizeof filterText, "ether proto 0x%x", ethertype);
    bpf_program program{};
    if (pcap_compile(pcap, &program, filterText, 1, PCAP_NETMASK_UNKNOWN) != 0) {
        LDRP_LOG(logger, kError, kTag, "Error compiling filter: wrong syntax.");
        pcap_close(pcap);
        return nullptr;
    }
    const int filtered = pcap_setfilter(pcap, &program);
    pcap_freecode(&program);
    if (filtered != 0) {
        LDRP_LOG(logger, kError, kTag, "Error setting the filter");
        pcap_close(pcap);
        return nullptr;
    }
    // Our own frames are not for us; the thread waits in poll, not in the library.
    pcap_setdirection(pcap, PCAP_D_IN);
    if (pcap_setnonblock(pcap, 1, error) != 0 || pcap_get_selectable_fd(pcap) < 0) {
        LDRP_LOG(logger, kError, kTag, "Unable to open the adapter. %s", error);
        pcap_close(pcap);
        return nullptr;
    }
    LDRP_LOG(logger, kInfo, kTag, "create capture handle %p", static_cast<void *>(pcap));
    std::unique_ptr<Capture> capture(new Capture(logger, pcap, iface, ethertype, ownMac, std::move(onData)));
    if (!capture->wake_.ok()) {
        LDRP_LOG(logger, kError, kTag, "Unable to open the adapter. %s", "no wake-up event");
        return nullptr;
    }
    return capture;
}

Capture::~Capture()
{
    stopThread();
    pcap_close(asPcap(handle_));
}

bool Capture::startThread()
{
    quit_.store(false);
    return utl_thread_create(logger_, thread_, [this] { run(); }) == 0;
}

void Capture::stopThread()
{
    quit_.store(true);
    wake_.signal();
    if (thread_.joinable())
        thread_.join();
}

void Capture::run()
{
    const uint8_t *m = ownMac_;
    LDRP_LOG(logger_, kInfo, kTag, "capture %p on %02x:%02x:%02x:%02x:%02x:%02x started", handle_, m[0], m[1], m[2],
             m[3], m[4], m[5]);
    const int fd = pcap_get_selectable_fd(asPcap(handle_));
    // The capture can miss its interface's removal: when the link goes down
    // first, the socket's one error report comes while the interface still
    // exists and the capture carries on. So a quiet interval also checks that
    // the interface we opened is still there.
    const unsigned ifindex = if_nametoindex(iface_.c_str());
    while (!quit_.load()) {
        const int ready = waitReadable(fd, wake_, kPollTimeoutMs);
        if (ready < 0)
            break;
        if (ready == 0) {
            if (ifindex == 0 || if_nametoindex(iface_.c_str()) != ifindex) {
                LDRP_LOG(logger_, kError, kTag, "capture %p failed: %s is gone", handle_, iface_.c_str());
                break;
            }
            continue;
        }
        if (pcap_dispatch(asPcap(handle_), kMaxFramesPerWake, onPacket, reinterpret_cast<u_char *>(this)) < 0) {
            LDRP_LOG(logger_, kError, kTag, "capture %p failed: %s", handle_, pcap_geterr(asPcap(handle_)));
            break;
        }
    }
    LDRP_LOG(logger_, kInfo, kTag, "capture %p on %02x:%02x:%02x:%02x:%02x:%02x exit", handle_, m[0], m[1], m[2], m[3],
             m[4], m[5]);
}

void Capture::handleFrame(const uint8_t *frame, uint32_t capturedLength, uint32_t frameLength)
{
    // The length on the wire first: a frame too long for us is also longer
    // than the snapshot, and is reported for its length rather than as cut.
    if (frameLength < kMinFrame || frameLength > kMaxFrame) {
        LDRP_LOG(logger_, kWarn, kTag, "invalid packet len %u", frameLength);
        return;
    }
    if (capturedLength != frameLength) {
        LDRP_LOG(logger_, kError, kTag, "packet may be bad, %u-%u", capturedLength, frameLength);
        return;
    }
    if (std::memcmp(frame, ownMac_, 6) != 0 && std::memcmp(frame, kBroadcastMac, 6) != 0)
        return;
    // A copy with room for a terminator, as on the UDP path.
    uint8_t payload[kMaxFrame - kEthHeader + 1];
    const size_t length = frameLength - kEthHeader;
    std::memcpy(payload, frame + kEthHeader, length);
    payload[length] = '\0';
    if (onData_)
        onData_(id_, frame + 6, payload, length);
}

bool Capture::sendFrame(const uint8_t dstMac[6], const uint8_t *payload, size_t length)
{
    uint8_t frame[kEthHeader + 1500];
    if (!payload || length == 0 || length > sizeof frame - kEthHeader) {
        LDRP_LOG(logger_, kError, kTag, "invalid param (data=%p, len=%d)", static_cast<const void *>(payload),
                 static_cast<int>(length));
        return false;
    }
    std::memcpy(frame, dstMac, 6);
    std::memcpy(frame + 6, ownMac_, 6);
    frame[12] = static_cast<uint8_t>(ethertype_ >> 8);
    frame[13] = static_cast<uint8_t>(ethertype_);
    std::memcpy(frame + kEthHeader, payload, length);
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (pcap_inject(asPcap(handle_), frame, kEthHeader + length) < 0) {
        LDRP_LOG(logger_, kError, kTag, "send packet failed: %s", pcap_geterr(asPcap(handle_)));
        return false;
    }
    return true;
}

} // namespace ldrp
