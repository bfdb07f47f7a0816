/*
 * Sends and receives UDP broadcasts through a fixed table of per-interface sockets, with one
 * thread reading them all. start opens a socket, fills a slot and creates the thread if none runs;
 * that thread copies the table, waits for data and passes each accepted datagram to the dispatch
 * function. stop empties slots but hands their descriptors to a retired list, because the thread
 * may still be polling them. tableLock_ guards the slots; send and the receive thread only try to
 * take it, so a slow start does not block them.
 */
#include "ldrp_broadcast.h"

#include "ldrp_message.h"
#include "ldrp_thread.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>

namespace ldrp
{
namespace
{

constexpr const char kTag[] = "BC";
constexpr int kPollTimeoutMs = 1000;
constexpr int kBusyRetryMs = 100;

bool sameName(const char *slotName, const std::string &name)
{
    return name == slotName;
}

} // namespace

BroadcastService::BroadcastService(Logger &logger, MER_GET_NIC_INFO_FUNC getNicInfo, Dispatch dispatch)
    : logger_(logger), getNicInfo_(getNicInfo), dispatch_(std::move(dispatch))
{
}

BroadcastService::~BroadcastService()
{
    shutdown();
    for (Slot &slot : slots_)
        utl_socket_close(slot.fd);
}

void BroadcastService::shutdown()
{
    // The order matters: the sockets are retired first, then the flag is set before the signal so
    // that the woken thread sees it and leaves its loop.
    stop(nullptr);
    quit_.store(true);
    wake_.signal();
    if (thread_.joinable()) {
        // A thread cannot join itself, so a shutdown called from inside a dispatch detaches it
        // instead of waiting.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // the process ends from a receive callback
        else
            thread_.join();
    }
    closeRetired();
}

int32_t BroadcastService::start(const char *iface)
{
    // The name is cut to 47 characters, what a slot can hold, so later comparisons with the stored
    // name still match.
    const std::string name(iface, strnlen(iface, sizeof(Slot::iface) - 1));
    int fd = -1;
    {
        // Held exclusively from the duplicate scan until the slot is filled, so two concurrent
        // starts cannot claim the same slot or serve one interface twice.
        std::unique_lock<std::shared_mutex> lock(tableLock_);
        Slot *freeSlot = nullptr;
        // The scan continues after a free slot turns up, because a later slot may already serve
        // this interface.
        for (Slot &slot : slots_) {
            if (slot.iface[0] != '\0' && sameName(slot.iface, name)) {
                LDRP_LOG(logger_, kError, kTag, "service on %s is running", name.c_str());
                return MER_RET_RUNNING;
            }
            if (!freeSlot && slot.iface[0] == '\0')
                freeSlot = &slot;
        }
        if (!freeSlot) {
            LDRP_LOG(logger_, kError, kTag, "no service available");
            return MER_RET_NO_SLOT;
        }
        mer_nic_info_s info{};
        if (!getNicInfo_ || getNicInfo_(name.c_str(), &info) != MER_RET_OK || info.ip[0] == '\0') {
            LDRP_LOG(logger_, kError, kTag, "get_nic_info failed");
            return MER_RET_NIC_INFO_FAILED;
        }
        // The callback filled this buffer, so a terminator is forced before the text is parsed or
        // logged.
        info.ip[sizeof info.ip - 1] = '\0';

        // Bound to any address and tied to the interface: a socket bound to a
        // unicast address would never see the devices' broadcast replies.
        fd = utl_socket_create_udp(logger_);
        if (fd < 0)
            return MER_RET_START_FAILED;
        utl_socket_set_send_buf_size(logger_, fd);
        utl_socket_set_recv_buf_size(logger_, fd);
        utl_socket_set_reuse(logger_, fd);
        utl_socket_set_block(logger_, fd);
        // The address is validated and kept in the slot, but the bind below does not use it.
        if (!utl_check_ipv4(info.ip)) {
            LDRP_LOG(logger_, kError, "Socket", "invalid bind ip %s", info.ip);
            utl_socket_close(fd);
            return MER_RET_START_FAILED;
        }
        if (utl_socket_bind_to_device(logger_, fd, name.c_str()) != 0 || utl_socket_bind(logger_, fd, nullptr) != 0 ||
            utl_socket_set_broadcast(logger_, fd) != 0) {
            utl_socket_close(fd);
            return MER_RET_START_FAILED;
        }
        // A non-empty name marks the slot as used. It is written only after the socket is fully
        // set up, so the earlier error returns leave the slot free.
        std::snprintf(freeSlot->iface, sizeof freeSlot->iface, "%s", name.c_str());
        std::snprintf(freeSlot->ip, sizeof freeSlot->ip, "%.*s", static_cast<int>(sizeof info.ip), info.ip);
        freeSlot->fd = fd;

        // The exchange lets just one start create the thread, which then serves interfaces added
        // later and keeps running when they stop. Clearing the flag after a failure lets the next
        // start try again.
        if (!threadRunning_.exchange(true)) {
            if (utl_thread_create(logger_, thread_, [this] { recvThread(); }) != 0)
                threadRunning_.store(false);
        }
    }
    wake_.signal(); // let the receive thread watch the new socket now
    LDRP_LOG(logger_, kInfo, kTag, "service on %s started (%d)", name.c_str(), fd);
    return MER_RET_OK;
}

int32_t BroadcastService::stop(const char *iface)
{
    const std::string name = iface ? std::string(iface, strnlen(iface, sizeof(Slot::iface) - 1)) : std::string();
    bool stopped = false;
    {
        std::unique_lock<std::shared_mutex> lock(tableLock_);
        for (Slot &slot : slots_) {
            if (slot.iface[0] == '\0' || (iface && !sameName(slot.iface, name)))
                continue;
            LDRP_LOG(logger_, kInfo, kTag, "service on %s stopped (%d)", slot.iface, slot.fd);
            // The descriptor must be handed over before the slot is reset, or its number would be
            // lost and the socket never closed.
            retire(slot.fd);
            slot = Slot{};
            stopped = true;
        }
    }
    if (stopped)
        wake_.signal();
    return stopped ? MER_RET_OK : MER_RET_NOT_RUNNING;
}

void BroadcastService::retire(int fd)
{
    if (fd < 0)
        return;
    if (!threadRunning_.load()) {
        utl_socket_close(fd); // nobody polls it
        return;
    }
    std::lock_guard<std::mutex> lock(retiredMutex_);
    retired_.push_back(fd);
}

void BroadcastService::closeRetired()
{
    std::vector<int> closing;
    {
        std::lock_guard<std::mutex> lock(retiredMutex_);
        // Swapping the list out keeps the mutex held only briefly; the close calls then run
        // without blocking a concurrent retire.
        closing.swap(retired_);
    }
    for (int fd : closing)
        utl_socket_close(fd);
}

int32_t BroadcastService::send(const merc_ldrp_addr_s &to, const uint8_t *message, size_t length)
{
    const uint16_t port = portOf(to);
    if (port == 0) {
        LDRP_LOG(logger_, kError, kTag, "invalid dest port %d", 0);
        return MER_RET_INVALID_PARAM;
    }
    // Returns busy rather than waiting while start or stop holds the table, which can include the
    // NIC callback and socket setup.
    std::shared_lock<std::shared_mutex> lock(tableLock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        LDRP_LOG(logger_, kError, kTag, "service is busy");
        return MER_RET_BUSY;
    }
    const std::string name = ifaceOf(to);
    int tried = 0;
    int failed = 0;
    for (const Slot &slot : slots_) {
        if (slot.iface[0] == '\0' || (!name.empty() && !sameName(slot.iface, name)))
            continue;
        ++tried;
        // A short send counts as a failure too, since the result must equal the whole message
        // length.
        if (utl_socket_sendto(logger_, slot.fd, htonl(INADDR_BROADCAST), port, message, length) !=
            static_cast<ssize_t>(length))
            ++failed;
    }
    if (tried == 0)
        return MER_RET_NOT_RUNNING;
    // One success is enough: with three interfaces tried and two failing the result is still OK;
    // only three failures report an error.
    return failed == tried ? MER_RET_SEND_FAILED : MER_RET_OK;
}

int BroadcastService::servedCount()
{
    std::shared_lock<std::shared_mutex> lock(tableLock_);
    int count = 0;
    for (const Slot &slot : slots_)
        count += slot.iface[0] != '\0';
    return count;
}

void BroadcastService::recvThread()
{
    std::vector<Watched> watched;
    std::vector<int> fds;
    std::vector<bool> ready;
    while (!quit_.load()) {
        // Closing happens here, between two waits, when no descriptor is being polled. The watch
        // list is rebuilt afterwards, so a closed number is not carried into the next wait.
        closeRetired();
        watched.clear();
        fds.clear();
        {
            std::shared_lock<std::shared_mutex> lock(tableLock_, std::try_to_lock);
            if (!lock.owns_lock()) {
                // The table is being changed: come back shortly.
                waitReadable(-1, wake_, kBusyRetryMs);
                continue;
            }
            for (const Slot &slot : slots_) {
                if (slot.iface[0] == '\0' || slot.fd < 0)
                    continue;
                // Name and descriptor are copied so that the table lock is released before waiting
                // and dispatching. A dispatch callback can therefore call start or stop without
                // deadlocking on that lock.
                Watched w{slot.fd, {}};
                std::memcpy(w.iface, slot.iface, sizeof w.iface);
                watched.push_back(w);
                fds.push_back(slot.fd);
            }
        }
        const int count = waitAnyReadable(fds, wake_, kPollTimeoutMs, &ready);
        if (count < 0) {
            std::fprintf(stderr, "select error\n");
            continue;
        }
        // Sockets stopped meanwhile are still open (retired, closed only by
        // this thread), so reading them here is safe.
        for (size_t i = 0; i < watched.size(); ++i)
            if (ready[i])
                receiveOne(watched[i]);
    }
}

void BroadcastService::receiveOne(const Watched &watched)
{
    // One byte more than the largest message, so the data can carry a terminator.
    uint8_t buffer[kMaxMessage + 1];
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    const ssize_t received = utl_socket_recvfrom(watched.fd, buffer, kMaxMessage, &ipv4, &port);
    if (received == -2)
        return;
    // A datagram larger than a message is dropped whole, never cut.
    if (received < static_cast<ssize_t>(kHeaderSize) || received > static_cast<ssize_t>(kMaxMessage)) {
        LDRP_LOG(logger_, kError, kTag, "socket %d recv failed with %d", watched.fd, static_cast<int>(received));
        return;
    }
    if (!dispatch_)
        return;
    buffer[received] = '\0';
    // The record holds the receiving interface and the sender's port, so passing it to send
    // broadcasts a reply on that interface at that port.
    const merc_ldrp_addr_s source = makeUdpAddr(watched.iface, ipv4, port);
    dispatch_(source, buffer, static_cast<size_t>(received));
}

} // namespace ldrp
