// Raw Ethernet transport of the LAN service: one packet capture per adapter,
// filtered on the TAVO ethertype, each read by a capture thread of its own.
// Sending injects whole Ethernet frames through the same capture handles.
#include "tav_lan_transport.h"
#include "tav_log.h"
#include "tav_msg.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#define TAV_LOG_TAG "LDRP"

namespace tav_lan
{

namespace
{

constexpr int kEthHeader = 14;
constexpr int kMinFrame = kEthHeader + TAV_MSG_HEADER_LEN; // 54
// The longest frame of a standard Ethernet with a VLAN tag. Every frame the
// handler accepts (header + at most 1280 bytes) fits whole; longer ones are
// dropped anyway. A small snapshot length matters: the capture ring is cut
// into slots of that size, and 64 KiB slots leave only a few dozen frames of
// room.
constexpr int kSnapLen = 1518;
// Room for the burst of replies one search brings: thousands of frames of
// the size above, while the capture thread is busy in the dispatcher.
constexpr int kCaptureBuffer = 8 * 1024 * 1024;
// Frames handled per wake-up: the ring is drained in bounded rounds so that
// a flood of frames cannot keep the thread from noticing a stop.
constexpr int kMaxFramesPerWake = 4096;
constexpr int kPollMs = 200;
constexpr int kMaxBackoffMs = 3200;
const uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct CaptureSlot {
    pcap_t *pcap = nullptr;
    char name[64] = {};
    uint8_t mac[6] = {};
    uint64_t id = 0; // the handle callers see; never 0 for an open slot
    std::thread thread;
};

struct ldrp_service_s {
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
    bool running = false;
    std::atomic<bool> captureEnabled{false};
    uint16_t ethertype = TAV_LAN_ETHERTYPE;
    tav_lan_dispatch_fn dispatch = nullptr;
    CaptureSlot slots[TAV_LAN_MAX_ADAPTERS];
    std::vector<std::thread> finished; // threads that freed their own slot
    uint64_t nextId = 1;
    std::atomic<uint64_t> failNextCapture{0}; // handle whose next round fails
};

// Never destroyed: a service still running when the process exits must not
// take it down from a static destructor.
ldrp_service_s &g_raw = *new ldrp_service_s;

class ReadLock
{
  public:
    ReadLock() { pthread_rwlock_rdlock(&g_raw.lock); }
    ~ReadLock() { pthread_rwlock_unlock(&g_raw.lock); }
};

class WriteLock
{
  public:
    WriteLock() { pthread_rwlock_wrlock(&g_raw.lock); }
    ~WriteLock() { pthread_rwlock_unlock(&g_raw.lock); }
};

bool isZeroMac(const uint8_t *mac)
{
    static const uint8_t zero[6] = {};
    return std::memcmp(mac, zero, 6) == 0;
}

void clearSlot(CaptureSlot &slot)
{
    slot.pcap = nullptr;
    std::memset(slot.name, 0, sizeof slot.name);
    std::memset(slot.mac, 0, sizeof slot.mac);
    slot.id = 0;
}

void reapFinished()
{
    for (std::thread &t : g_raw.finished)
        if (t.joinable())
            t.join();
    g_raw.finished.clear();
}

// Opens a live capture on one interface with the ethertype filter.
pcap_t *_npcap_open(const char *name, const char *filter)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t *p = pcap_create(name, errbuf);
    if (p == nullptr) {
        TAV_LOGE("Unable to open the adapter. %s", errbuf);
        return nullptr;
    }
    pcap_set_snaplen(p, kSnapLen);
    pcap_set_buffer_size(p, kCaptureBuffer);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, 1000);
    // Hand single small frames over at once instead of at the buffer timeout.
    pcap_set_immediate_mode(p, 1);
    if (pcap_activate(p) < 0) {
        TAV_LOGE("Unable to open the adapter. %s", pcap_geterr(p));
        pcap_close(p);
        return nullptr;
    }
    if (pcap_datalink(p) != DLT_EN10MB) {
        TAV_LOGE("Unable to open the adapter. %s is not an Ethernet adapter", name);
        pcap_close(p);
        return nullptr;
    }
    bpf_program program{};
    if (pcap_compile(p, &program, filter, 1, 0xFFFFFF) != 0) {
        TAV_LOGE("Error compiling filter: wrong syntax.");
        pcap_close(p);
        return nullptr;
    }
    const int set = pcap_setfilter(p, &program);
    pcap_freecode(&program);
    if (set != 0) {
        TAV_LOGE("Error setting the filter");
        pcap_close(p);
        return nullptr;
    }
    if (pcap_setnonblock(p, 1, errbuf) != 0) {
        TAV_LOGE("Unable to open the adapter. %s", errbuf);
        pcap_close(p);
        return nullptr;
    }
    return p;
}

std::string filterText()
{
    char filter[32];
    snprintf(filter, sizeof filter, "ether proto 0x%x", g_raw.ethertype);
    return filter;
}

struct HandlerContext {
    int slot;
    uint64_t id;
};

void _packet_handler(u_char *user, const pcap_pkthdr *header, const u_char *bytes)
{
    const auto *ctx = reinterpret_cast<const HandlerContext *>(user);
    if (header->caplen != header->len) {
        TAV_LOGE("packet may be bad, %u-%u", header->caplen, header->len);
        return;
    }
    if (header->len < static_cast<unsigned>(kMinFrame))
        return;
    const uint8_t *dst = bytes;
    const uint8_t *src = bytes + 6;
    uint16_t ethertype = 0;
    std::memcpy(&ethertype, bytes + 12, 2);
    if (ntohs(ethertype) != g_raw.ethertype)
        return;
    {
        ReadLock lock;
        // Frames any of our own adapters sent (the capture sees outgoing
        // frames too) are never replies.
        for (const CaptureSlot &slot : g_raw.slots)
            if (std::memcmp(slot.mac, src, 6) == 0)
                return;
        const CaptureSlot &own = g_raw.slots[ctx->slot];
        if (own.id != ctx->id)
            return;
        if (std::memcmp(dst, own.mac, 6) != 0 && std::memcmp(dst, kBroadcastMac, 6) != 0)
            return;
    }
    const unsigned payloadLen = header->len - kEthHeader;
    // Longer payloads than anyone may send are dropped, never cut or copied
    // past the buffer.
    if (payloadLen > static_cast<unsigned>(TAV_LAN_RAW_MAX_PAYLOAD)) {
        TAV_LOGE("packet too long, %u", payloadLen);
        return;
    }
    char payload[TAV_LAN_RAW_MAX_PAYLOAD];
    std::memcpy(payload, bytes + kEthHeader, payloadLen);
    tav_lan_addr_s from{};
    from.kind = TAV_LAN_SRV_LDRP;
    from.handle = ctx->id;
    std::memcpy(from.addr, src, 6);
    if (g_raw.dispatch)
        g_raw.dispatch(&from, payload, static_cast<int>(payloadLen));
}

bool sleepUnlessStopped(int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (!g_raw.captureEnabled)
            return false;
        usleep(50 * 1000);
    }
    return g_raw.captureEnabled;
}

void _capture_thread(int index, uint64_t id, pcap_t *pcap, std::string name)
{
    HandlerContext ctx{index, id};
    int backoffMs = 0;
    while (g_raw.captureEnabled) {
        if (pcap != nullptr) {
            pollfd pfd{pcap_get_selectable_fd(pcap), POLLIN, 0};
            const int ready = poll(&pfd, 1, kPollMs);
            if (ready < 0 && errno == EINTR)
                continue;
            uint64_t failing = id;
            const bool injected = g_raw.failNextCapture.compare_exchange_strong(failing, 0);
            const int n = ready < 0 || injected ? PCAP_ERROR
                                                : pcap_dispatch(pcap, kMaxFramesPerWake, _packet_handler,
                                                                reinterpret_cast<u_char *>(&ctx));
            if (n >= 0) {
                backoffMs = 0;
                continue;
            }
            TAV_LOGE("capture on %s failed: %s", name.c_str(),
                     injected    ? "injected failure"
                     : ready < 0 ? strerror(errno)
                                 : pcap_geterr(pcap));
        }
        // The adapter is gone for good: end, freeing the slot for its return.
        if (if_nametoindex(name.c_str()) == 0)
            break;
        // Otherwise retry with a fresh capture, backing off while it fails.
        backoffMs = std::min(std::max(backoffMs * 2, 100), kMaxBackoffMs);
        if (!sleepUnlessStopped(backoffMs))
            break;
        pcap_t *fresh = _npcap_open(name.c_str(), filterText().c_str());
        {
            WriteLock lock;
            if (g_raw.slots[index].id != id) {
                if (fresh)
                    pcap_close(fresh);
                break;
            }
            if (pcap != nullptr)
                pcap_close(pcap);
            pcap = fresh;
            g_raw.slots[index].pcap = fresh;
        }
    }
    WriteLock lock;
    CaptureSlot &slot = g_raw.slots[index];
    if (slot.id == id) {
        if (slot.pcap != nullptr)
            pcap_close(slot.pcap);
        clearSlot(slot);
        if (slot.thread.joinable())
            g_raw.finished.push_back(std::move(slot.thread));
    }
}

} // namespace

int ldrp_start(tav_lan_dispatch_fn dispatch)
{
    WriteLock lock;
    if (g_raw.running) {
        TAV_LOGE("service has been started");
        return TAV_RET_LAN_RUNNING;
    }
    // Capturing and injecting frames needs CAP_NET_RAW. Without it the LAN
    // service runs without this transport, as when no capture driver exists.
    const int probe = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (probe < 0) {
        TAV_LOGE("raw Ethernet capture unavailable (needs CAP_NET_RAW): %s", strerror(errno));
        TAV_LOGE("npcap init failed");
        return TAV_RET_LAN_START_FAILED;
    }
    close(probe);
    reapFinished();
    for (CaptureSlot &slot : g_raw.slots)
        clearSlot(slot);
    g_raw.dispatch = dispatch;
    g_raw.ethertype = TAV_LAN_ETHERTYPE;
    g_raw.captureEnabled = true;
    g_raw.running = true;
    return TAV_RET_OK;
}

void ldrp_stop()
{
    std::vector<std::thread> threads;
    {
        WriteLock lock;
        if (!g_raw.running) {
            TAV_LOGE("service is not running");
            return;
        }
        g_raw.captureEnabled = false;
        g_raw.running = false;
        for (CaptureSlot &slot : g_raw.slots)
            if (slot.thread.joinable())
                threads.push_back(std::move(slot.thread));
        for (std::thread &t : g_raw.finished)
            threads.push_back(std::move(t));
        g_raw.finished.clear();
    }
    for (std::thread &t : threads)
        t.join();
    WriteLock lock;
    for (CaptureSlot &slot : g_raw.slots) {
        if (slot.pcap != nullptr)
            pcap_close(slot.pcap); // a capture kept for sending only
        clearSlot(slot);
    }
    g_raw.dispatch = nullptr;
}

void ldrp_notify_network_change(const tav_adapter_s *adapter, bool connected)
{
    // Raw frames need an Ethernet adapter: one without a MAC address (a
    // tunnel, say) is left to the UDP transport.
    if (adapter == nullptr || !connected || isZeroMac(adapter->mac))
        return;
    WriteLock lock;
    if (!g_raw.running) {
        TAV_LOGE("service is not running");
        return;
    }
    reapFinished();
    for (const CaptureSlot &slot : g_raw.slots)
        if (slot.id != 0 && strncmp(slot.name, adapter->name, sizeof slot.name) == 0)
            return;
    for (int i = 0; i < TAV_LAN_MAX_ADAPTERS; ++i) {
        CaptureSlot &slot = g_raw.slots[i];
        if (slot.id != 0)
            continue;
        if (slot.pcap != nullptr || slot.thread.joinable()) {
            TAV_LOGE("unknown exception");
            return;
        }
        snprintf(slot.name, sizeof slot.name, "%s", adapter->name);
        std::memcpy(slot.mac, adapter->mac, 6);
        slot.pcap = _npcap_open(slot.name, filterText().c_str());
        if (slot.pcap == nullptr) {
            clearSlot(slot);
            return;
        }
        slot.id = g_raw.nextId++;
        try {
            slot.thread = std::thread(_capture_thread, i, slot.id, slot.pcap, std::string(slot.name));
        } catch (const std::system_error &e) {
            // The capture stays open and serves sending only.
            TAV_LOGE("pthread_create failed with %d", e.code().value());
        }
        return;
    }
}

int ldrp_send_data(const tav_lan_addr_s *to, const char *data, int length)
{
    if (data == nullptr || length < 1 || length > TAV_LAN_RAW_MAX_PAYLOAD) {
        TAV_LOGE("invalid data %p-%d", static_cast<const void *>(data), length);
        return 0;
    }
    if (to == nullptr)
        return TAV_RET_INVALID_PARAM;
    ReadLock lock;
    if (!g_raw.running) {
        TAV_LOGE("service is not running");
        return TAV_RET_LAN_NOT_RUNNING;
    }
    uint8_t frame[kEthHeader + TAV_LAN_RAW_MAX_PAYLOAD];
    std::memcpy(frame, isZeroMac(to->addr) ? kBroadcastMac : to->addr, 6);
    const uint16_t ethertype = htons(g_raw.ethertype);
    std::memcpy(frame + 12, &ethertype, 2);
    std::memcpy(frame + kEthHeader, data, static_cast<size_t>(length));
    const int frameLen = kEthHeader + length;
    bool anySent = false;
    for (const CaptureSlot &slot : g_raw.slots) {
        if (slot.id == 0 || slot.pcap == nullptr)
            continue;
        if (to->handle != 0 && to->handle != slot.id)
            continue;
        std::memcpy(frame + 6, slot.mac, 6);
        if (pcap_inject(slot.pcap, frame, static_cast<size_t>(frameLen)) == frameLen)
            anySent = true;
        else
            TAV_LOGE("send on %s failed: %s", slot.name, pcap_geterr(slot.pcap));
    }
    return anySent ? TAV_RET_OK : TAV_RET_SEND_FAILED;
}

void ldrp_fail_next_capture(uint64_t handle)
{
    g_raw.failNextCapture = handle;
}

std::vector<tav_lan_capture_info> ldrp_captures()
{
    std::vector<tav_lan_capture_info> out;
    ReadLock lock;
    for (const CaptureSlot &slot : g_raw.slots)
        if (slot.id != 0)
            out.push_back({slot.name, slot.id, slot.thread.joinable()});
    return out;
}

} // namespace tav_lan
