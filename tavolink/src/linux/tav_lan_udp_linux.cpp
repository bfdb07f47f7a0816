// UDP transport of the LAN service: per adapter one broadcast socket and one
// multicast socket, all served by one receive thread.
//
// A UDP socket bound to a unicast address receives no broadcast on Linux, so
// every socket is bound to 0.0.0.0 and tied to its adapter's interface with
// SO_BINDTODEVICE; sends then leave by that interface with its address.
#include "tav_lan_transport.h"
#include "tav_log.h"
#include "tav_msg.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#define TAV_LOG_TAG "BC"

namespace tav_lan
{

namespace
{

constexpr int kMaxSockets = 64;
constexpr int kSendBuffer = 65536;
// A search makes every camera on the LAN answer at once: a thousand replies
// of about 700 bytes each reach one socket within a few milliseconds. The
// receive buffer must hold such a burst while the dispatcher works through
// it, so it is asked far above the usual 262144 bytes; the system may grant
// less (see applyReceiveBuffer).
constexpr int kRecvBuffer = 4 * 1024 * 1024;
constexpr int kRecvBufferFloor = 262144;
// Datagrams taken per system call, and at most per socket per wake-up so
// that one busy socket does not starve the others or delay a stop.
constexpr int kRecvBatch = 32;
constexpr int kMaxDrainPerWake = 1024;
constexpr int kPollMs = 1000;
constexpr int kIdleSleepMs = 500;
constexpr int kMaxBackoffMs = 2000;

enum : unsigned { kInUse = 1, kAddressChanged = 2 };

struct UdpEntry {
    char name[64] = {};
    unsigned index = 0;
    uint32_t ip = 0;
    unsigned flags = 0;
    int bcast = -1;
    int mcast = -1;
    // The handles that address records carry: a socket descriptor comes
    // back for the next socket opened, so each socket gets an id of its own.
    uint64_t bcastId = 0;
    uint64_t mcastId = 0;
};

// Ids of UDP sockets, never reused in the process; 0 and all bits set are
// never handed out.
std::atomic<uint64_t> g_nextSocketId{1};

uint64_t newSocketId()
{
    return g_nextSocketId.fetch_add(1);
}

// Room for one batch of datagrams, used by the receive thread alone.
struct RecvBatch {
    char buffers[kRecvBatch][TAV_LAN_UDP_RECV_BUFFER + 1];
    sockaddr_in from[kRecvBatch];
    iovec iov[kRecvBatch];
    mmsghdr msgs[kRecvBatch];
};

struct broadcast_service_s {
    pthread_rwlock_t serviceLock = PTHREAD_RWLOCK_INITIALIZER;
    std::shared_mutex tableLock;
    bool running = false;
    int bcastPort = -1;
    int mcastPort = -1;
    tav_lan_dispatch_fn dispatch = nullptr;
    UdpEntry entries[TAV_LAN_MAX_ADAPTERS];
    std::atomic<bool> changed{false};
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> failNextPoll{false};
    RecvBatch batch;
};

// Never destroyed: a service still running when the process exits must not
// take it down from a static destructor.
broadcast_service_s &g_udp = *new broadcast_service_s;
std::mutex g_startStop; // start and stop never overlap

class ReadLock
{
  public:
    explicit ReadLock(pthread_rwlock_t *lock) : lock_(lock), held_(pthread_rwlock_rdlock(lock) == 0) {}
    ~ReadLock()
    {
        if (held_)
            pthread_rwlock_unlock(lock_);
    }
    bool held() const { return held_; }

  private:
    pthread_rwlock_t *lock_;
    bool held_;
};

class WriteLock
{
  public:
    explicit WriteLock(pthread_rwlock_t *lock) : lock_(lock) { pthread_rwlock_wrlock(lock_); }
    ~WriteLock() { pthread_rwlock_unlock(lock_); }

  private:
    pthread_rwlock_t *lock_;
};

void wake()
{
    const uint64_t one = 1;
    if (g_udp.wakeFd >= 0) {
        [[maybe_unused]] ssize_t n = write(g_udp.wakeFd, &one, sizeof one);
    }
}

uint16_t boundPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

void closeMulticast(int fd, const UdpEntry &entry)
{
    ip_mreqn mreq{};
    inet_pton(AF_INET, TAV_LAN_MULTICAST_GROUP, &mreq.imr_multiaddr);
    mreq.imr_address.s_addr = entry.ip;
    mreq.imr_ifindex = static_cast<int>(entry.index);
    if (setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) != 0)
        TAV_LOGE("set IP_DROP_MEMBERSHIP failed");
    close(fd);
}

void closeSockets(UdpEntry &entry)
{
    if (entry.bcast >= 0)
        close(entry.bcast);
    if (entry.mcast >= 0)
        closeMulticast(entry.mcast, entry);
    entry.bcast = entry.mcast = -1;
    entry.bcastId = entry.mcastId = 0;
}

// Asks for the large receive buffer: SO_RCVBUFFORCE passes the system's
// limit when the process may (CAP_NET_ADMIN); otherwise SO_RCVBUF gets as
// much as the limit allows. What the system granted is logged once.
void applyReceiveBuffer(int fd)
{
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kRecvBuffer, sizeof kRecvBuffer) != 0 &&
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kRecvBuffer, sizeof kRecvBuffer) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kRecvBufferFloor, sizeof kRecvBufferFloor);
    static std::atomic<bool> logged{false};
    if (logged.exchange(true))
        return;
    int granted = 0;
    socklen_t len = sizeof granted;
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len) == 0)
        TAV_LOGI("udp receive buffer %d bytes granted (asked %d)", granted, kRecvBuffer);
}

// A UDP socket tied to the entry's interface and bound to `port` on every
// address of it.
int openBoundSocket(const UdpEntry &entry, int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        TAV_LOGE("create socket failed");
        return -1;
    }
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    applyReceiveBuffer(fd);
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, entry.name, static_cast<socklen_t>(strlen(entry.name))) != 0) {
        TAV_LOGE("bind to device %s failed: %s", entry.name, strerror(errno));
        close(fd);
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        TAV_LOGE("bind failed");
        close(fd);
        return -1;
    }
    return fd;
}

int openBroadcastSocket(const UdpEntry &entry)
{
    const int fd = openBoundSocket(entry, g_udp.bcastPort);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        TAV_LOGE("set BROADCAST failed");
        close(fd);
        return -1;
    }
    return fd;
}

int openMulticastSocket(const UdpEntry &entry)
{
    const int fd = openBoundSocket(entry, g_udp.mcastPort);
    if (fd < 0)
        return -1;
    const unsigned char off = 0;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off) != 0)
        TAV_LOGE("set MULTICAST_LOOP failed");
    ip_mreqn mreq{};
    inet_pton(AF_INET, TAV_LAN_MULTICAST_GROUP, &mreq.imr_multiaddr);
    mreq.imr_address.s_addr = entry.ip;
    mreq.imr_ifindex = static_cast<int>(entry.index);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        TAV_LOGE("set ADD_MEMBERSHIP failed");
        close(fd);
        return -1;
    }
    ip_mreqn outIf{};
    outIf.imr_address.s_addr = entry.ip;
    outIf.imr_ifindex = static_cast<int>(entry.index);
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outIf, sizeof outIf) != 0) {
        TAV_LOGE("set MULTICAST_IF failed");
        close(fd);
        return -1;
    }
    return fd;
}

// Brings the sockets in line with the adapter table. Runs on the receive
// thread only, which is the only one that opens or closes sockets.
bool rebuild()
{
    WriteLock service(&g_udp.serviceLock);
    std::shared_lock<std::shared_mutex> table(g_udp.tableLock);
    bool ok = true;
    for (UdpEntry &entry : g_udp.entries) {
        if (entry.name[0] == '\0')
            continue;
        if (!(entry.flags & kInUse)) {
            closeSockets(entry);
            entry = UdpEntry{};
            continue;
        }
        if (entry.flags & kAddressChanged) {
            closeSockets(entry);
            entry.flags &= ~kAddressChanged;
        }
        if (g_udp.bcastPort >= 0 && entry.bcast < 0) {
            entry.bcast = openBroadcastSocket(entry);
            entry.bcastId = entry.bcast >= 0 ? newSocketId() : 0;
            ok = ok && entry.bcast >= 0;
        }
        if (g_udp.mcastPort >= 0 && entry.mcast < 0) {
            entry.mcast = openMulticastSocket(entry);
            entry.mcastId = entry.mcast >= 0 ? newSocketId() : 0;
            ok = ok && entry.mcast >= 0;
        }
    }
    return ok;
}

void deliver(int fd, uint64_t id, uint32_t kind, char *buffer, size_t n, const sockaddr_in &from)
{
    if (n < static_cast<size_t>(TAV_MSG_HEADER_LEN) || n >= static_cast<size_t>(TAV_LAN_UDP_RECV_BUFFER)) {
        TAV_LOGE("socket %d recv failed with %d", fd, static_cast<int>(n));
        return;
    }
    buffer[n] = '\0';
    tav_lan_addr_s addr{};
    addr.kind = kind;
    addr.handle = id;
    std::memcpy(addr.addr, &from.sin_addr.s_addr, 4);
    std::memcpy(addr.addr + 4, &from.sin_port, 2);
    if (g_udp.dispatch)
        g_udp.dispatch(&addr, buffer, static_cast<int>(n));
}

// Takes every datagram waiting on `fd` (up to kMaxDrainPerWake), a batch per
// system call, so that a burst of replies leaves the socket buffer as fast as
// the dispatcher can take it.
void drainSocket(int fd, uint64_t id, uint32_t kind, RecvBatch &batch)
{
    int taken = 0;
    while (taken < kMaxDrainPerWake && g_udp.threadRunning) {
        for (int i = 0; i < kRecvBatch; ++i) {
            batch.iov[i] = {batch.buffers[i], TAV_LAN_UDP_RECV_BUFFER};
            batch.msgs[i] = {};
            batch.msgs[i].msg_hdr.msg_name = &batch.from[i];
            batch.msgs[i].msg_hdr.msg_namelen = sizeof batch.from[i];
            batch.msgs[i].msg_hdr.msg_iov = &batch.iov[i];
            batch.msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = recvmmsg(fd, batch.msgs, kRecvBatch, MSG_DONTWAIT, nullptr);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                TAV_LOGE("socket %d recv failed with %d", fd, -1);
            return;
        }
        for (int i = 0; i < got; ++i)
            deliver(fd, id, kind, batch.buffers[i], batch.msgs[i].msg_len, batch.from[i]);
        taken += got;
        if (got < kRecvBatch)
            return; // the socket is empty
    }
}

void sleepInterruptibly(int ms)
{
    for (int waited = 0; waited < ms && g_udp.threadRunning; waited += 50)
        usleep(50 * 1000);
}

void _recv_thread()
{
    bool rebuildFailed = false;
    int rebuildBackoffRounds = 0;
    uint64_t nextRebuildRetry = 0;
    int pollBackoffMs = 0;
    uint64_t round = 0;
    while (g_udp.threadRunning) {
        ++round;
        const bool changed = g_udp.changed.exchange(false);
        // A failed rebuild is retried, less often the longer it keeps failing.
        if (changed || (rebuildFailed && round >= nextRebuildRetry)) {
            rebuildFailed = !rebuild();
            if (rebuildFailed) {
                rebuildBackoffRounds = changed ? 1 : std::min(std::max(rebuildBackoffRounds * 2, 1), 8);
                nextRebuildRetry = round + static_cast<uint64_t>(rebuildBackoffRounds);
            }
        }

        pollfd fds[kMaxSockets + 1];
        uint32_t kinds[kMaxSockets + 1];
        uint64_t ids[kMaxSockets + 1];
        int count = 0;
        for (const UdpEntry &entry : g_udp.entries) {
            if (entry.bcast >= 0 && count < kMaxSockets) {
                fds[count] = {entry.bcast, POLLIN, 0};
                ids[count] = entry.bcastId;
                kinds[count++] = TAV_LAN_SRV_BROADCAST;
            }
            if (entry.mcast >= 0 && count < kMaxSockets) {
                fds[count] = {entry.mcast, POLLIN, 0};
                ids[count] = entry.mcastId;
                kinds[count++] = TAV_LAN_SRV_MULTICAST;
            }
        }
        const int sockets = count;
        fds[count++] = {g_udp.wakeFd, POLLIN, 0};
        int ready = poll(fds, static_cast<nfds_t>(count), sockets > 0 ? kPollMs : kIdleSleepMs);
        if (g_udp.failNextPoll.exchange(false)) {
            ready = -1;
            errno = EBADF;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Keep serving: a poll failure must not silence the transport
            // until the next restart. Back off so that it cannot spin.
            pollBackoffMs = std::min(std::max(pollBackoffMs * 2, 50), kMaxBackoffMs);
            TAV_LOGE("select error %d, retry in %d ms", errno, pollBackoffMs);
            sleepInterruptibly(pollBackoffMs);
            continue;
        }
        pollBackoffMs = 0;
        if (fds[sockets].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = read(g_udp.wakeFd, &value, sizeof value);
        }
        for (int i = 0; i < sockets && g_udp.threadRunning; ++i) {
            if (fds[i].revents & (POLLIN | POLLERR))
                drainSocket(fds[i].fd, ids[i], kinds[i], g_udp.batch);
        }
    }
    WriteLock service(&g_udp.serviceLock);
    for (UdpEntry &entry : g_udp.entries)
        closeSockets(entry);
}

} // namespace

int broadcast_start(int broadcast_port, int multicast_port, tav_lan_dispatch_fn dispatch)
{
    std::lock_guard<std::mutex> startStop(g_startStop);
    if (broadcast_port < 0 && multicast_port < 0) {
        TAV_LOGE("listen port must not be negative");
        return TAV_RET_INVALID_PARAM;
    }
    {
        WriteLock service(&g_udp.serviceLock);
        if (g_udp.running) {
            TAV_LOGE("service has been started");
            return TAV_RET_LAN_RUNNING;
        }
        const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            TAV_LOGE("create socket failed");
            return TAV_RET_NO_MEMORY;
        }
        g_udp.wakeFd = wakeFd;
        g_udp.bcastPort = broadcast_port;
        g_udp.mcastPort = multicast_port;
        g_udp.dispatch = dispatch;
        g_udp.changed = false;
        {
            std::unique_lock<std::shared_mutex> table(g_udp.tableLock);
            for (UdpEntry &entry : g_udp.entries)
                entry = UdpEntry{};
        }
        g_udp.threadRunning = true;
        try {
            g_udp.thread = std::thread(_recv_thread);
        } catch (const std::system_error &e) {
            TAV_LOGE("pthread_create failed with %d", e.code().value());
            g_udp.threadRunning = false;
            close(g_udp.wakeFd);
            g_udp.wakeFd = -1;
            return TAV_RET_NO_MEMORY;
        }
        g_udp.running = true;
    }
    return TAV_RET_OK;
}

void broadcast_stop()
{
    std::lock_guard<std::mutex> startStop(g_startStop);
    {
        WriteLock service(&g_udp.serviceLock);
        if (!g_udp.running) {
            TAV_LOGE("service is not running");
            return;
        }
        g_udp.running = false;
        g_udp.threadRunning = false;
    }
    wake();
    if (g_udp.thread.joinable())
        g_udp.thread.join();
    WriteLock service(&g_udp.serviceLock);
    {
        std::unique_lock<std::shared_mutex> table(g_udp.tableLock);
        for (UdpEntry &entry : g_udp.entries)
            entry = UdpEntry{};
    }
    close(g_udp.wakeFd);
    g_udp.wakeFd = -1;
    g_udp.dispatch = nullptr;
}

int broadcast_send_data(const tav_lan_addr_s *to, const char *data, int length)
{
    uint16_t portNet = 0;
    if (to != nullptr)
        std::memcpy(&portNet, to->addr + 4, 2);
    if (to == nullptr || (to->kind != TAV_LAN_SRV_BROADCAST && to->kind != TAV_LAN_SRV_MULTICAST) || portNet == 0) {
        TAV_LOGE("invalid dest port %d", ntohs(portNet));
        return TAV_RET_INVALID_PARAM;
    }
    if (data == nullptr || length < 1 || length > TAV_LAN_UDP_MAX_SEND) {
        TAV_LOGE("invalid data %p-%d", static_cast<const void *>(data), length);
        return TAV_RET_INVALID_PARAM;
    }
    ReadLock service(&g_udp.serviceLock);
    if (!service.held()) {
        TAV_LOGE("service is busy");
        return TAV_RET_BUSY;
    }
    if (!g_udp.running) {
        TAV_LOGE("service is not running");
        return TAV_RET_LAN_NOT_RUNNING;
    }
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = portNet;
    inet_pton(AF_INET, to->kind == TAV_LAN_SRV_BROADCAST ? "255.255.255.255" : TAV_LAN_MULTICAST_GROUP, &dest.sin_addr);
    bool anyWhole = false;
    for (const UdpEntry &entry : g_udp.entries) {
        const int fd = to->kind == TAV_LAN_SRV_BROADCAST ? entry.bcast : entry.mcast;
        const uint64_t id = to->kind == TAV_LAN_SRV_BROADCAST ? entry.bcastId : entry.mcastId;
        if (fd < 0)
            continue;
        if (to->handle != TAV_LAN_HANDLE_ALL_SOCKETS && to->handle != id)
            continue;
        const ssize_t sent = sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT,
                                    reinterpret_cast<const sockaddr *>(&dest), sizeof dest);
        if (sent == length)
            anyWhole = true;
        else
            TAV_LOGE("send %d, wanted %d", static_cast<int>(sent), length);
    }
    return anyWhole ? TAV_RET_OK : TAV_RET_SEND_FAILED;
}

void broadcast_notify_network_change(const tav_adapter_s *adapter, bool connected)
{
    if (adapter == nullptr)
        return;
    ReadLock service(&g_udp.serviceLock);
    if (!g_udp.running) {
        TAV_LOGE("service is not running");
        return;
    }
    bool anyChange = false;
    {
        std::unique_lock<std::shared_mutex> table(g_udp.tableLock);
        UdpEntry *same = nullptr;
        UdpEntry *freeEntry = nullptr;
        for (UdpEntry &entry : g_udp.entries) {
            if (entry.name[0] != '\0' && strncmp(entry.name, adapter->name, sizeof entry.name) == 0)
                same = &entry;
            else if (entry.name[0] == '\0' && freeEntry == nullptr)
                freeEntry = &entry;
        }
        if (same != nullptr) {
            const unsigned inUse = connected ? kInUse : 0u;
            if ((same->flags & kInUse) != inUse) {
                same->flags = (same->flags & ~kInUse) | inUse;
                anyChange = true;
            }
            if (same->ip != adapter->ip || same->index != adapter->index) {
                same->ip = adapter->ip;
                same->index = adapter->index;
                same->flags |= kAddressChanged;
                anyChange = true;
            }
        } else if (connected && freeEntry != nullptr) {
            snprintf(freeEntry->name, sizeof freeEntry->name, "%s", adapter->name);
            freeEntry->index = adapter->index;
            freeEntry->ip = adapter->ip;
            freeEntry->flags = kInUse;
            anyChange = true;
        }
    }
    if (anyChange) {
        g_udp.changed = true;
        wake();
    }
}

void broadcast_fail_next_poll()
{
    g_udp.failNextPoll = true;
    wake();
}

std::vector<tav_lan_udp_socket_info> broadcast_sockets()
{
    std::vector<tav_lan_udp_socket_info> out;
    ReadLock service(&g_udp.serviceLock);
    std::shared_lock<std::shared_mutex> table(g_udp.tableLock);
    for (const UdpEntry &entry : g_udp.entries) {
        if (entry.bcast >= 0)
            out.push_back({entry.name, TAV_LAN_SRV_BROADCAST, entry.bcast, entry.bcastId, boundPort(entry.bcast)});
        if (entry.mcast >= 0)
            out.push_back({entry.name, TAV_LAN_SRV_MULTICAST, entry.mcast, entry.mcastId, boundPort(entry.mcast)});
    }
    return out;
}

} // namespace tav_lan
