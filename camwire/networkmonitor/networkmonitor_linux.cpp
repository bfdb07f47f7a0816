// The Linux side of the network monitor: adapters and their IPv4 addresses
// from getifaddrs, change events from rtnetlink (through plat_net), gateways
// from the routing table over rtnetlink. All of them see the calling
// thread's namespace.

#include "networkmonitor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "camwire_log.h"
#include "plat_net.h"

namespace
{

// Limits each wait for a reply, not the whole query: every datagram that arrives starts a new
// wait.
constexpr int kRouteQueryTimeoutMs = 500;
// What an adapter without an IPv4 address is listed with, address and mask.
const char kNoAddress[] = "0.0.0.0";

// One interface as getifaddrs lists it.
struct Interface {
    std::string name;
    // The IFF_ bits, which decide later whether the interface counts as connected.
    unsigned flags = 0;
    unsigned char mac[6] = {};
    // Tells an interface without a 6-byte hardware address from one whose address is all zeros.
    bool hasMac = false;
    std::vector<std::pair<uint32_t, uint32_t>> addresses; // (IPv4, mask), network byte order
};

// Every interface with its IPv4 addresses, both in the system's order; false
// when the system refuses the query.
bool listInterfaces(std::vector<Interface> &out)
{
    out.clear();
    ifaddrs *head = nullptr;
    if (getifaddrs(&head) != 0)
        return false;
    // getifaddrs gives one entry per address, so an interface with a hardware address and two IPv4
    // addresses appears three times; the entries are merged by name into one Interface.
    for (ifaddrs *it = head; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr)
            continue;
        auto found = std::find_if(out.begin(), out.end(), [it](const Interface &i) { return i.name == it->ifa_name; });
        if (found == out.end()) {
            out.emplace_back();
            // emplace_back may move the storage, so the iterator is taken again from the new end.
            found = out.end() - 1;
            found->name = it->ifa_name;
        }
        // Set before the address check, because an entry without an address still carries the
        // flags.
        found->flags = it->ifa_flags;
        if (it->ifa_addr == nullptr)
            continue;
        if (it->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(it->ifa_addr);
            // Other lengths are skipped: the copy has room for exactly 6 bytes.
            if (ll->sll_halen == sizeof found->mac) {
                std::memcpy(found->mac, ll->sll_addr, sizeof found->mac);
                found->hasMac = true;
            }
        } else if (it->ifa_addr->sa_family == AF_INET) {
            const uint32_t address = reinterpret_cast<const sockaddr_in *>(it->ifa_addr)->sin_addr.s_addr;
            const uint32_t mask =
                it->ifa_netmask ? reinterpret_cast<const sockaddr_in *>(it->ifa_netmask)->sin_addr.s_addr : 0;
            found->addresses.emplace_back(address, mask);
        }
    }
    // Names and addresses have been copied by now; nothing in the result points into this list.
    freeifaddrs(head);
    return true;
}

// Default gateways per interface index, read from the main routing table.
QVector<QPair<unsigned, uint32_t>> defaultGateways()
{
    // Every failure below returns what has been gathered so far, so a caller cannot tell a failed
    // query from a host without a default gateway.
    QVector<QPair<unsigned, uint32_t>> result;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return result;
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    // Header and route message together: 16 + 12 = 28 bytes.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // A dump returns whole routing tables, so the default routes are picked out here while
    // reading.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    if (::send(fd, &request, request.header.nlmsg_len, MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return result;
    }
    // Messages are read in place through nlmsghdr pointers, hence the alignment.
    alignas(nlmsghdr) char buffer[16384];
    bool done = false;
    // A dump can span several datagrams; only its closing message, an error or a timeout ends the
    // loop.
    while (!done) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kRouteQueryTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        int left = static_cast<int>(n);
        // One datagram can hold several messages; NLMSG_NEXT steps to the next and lowers `left`,
        // which NLMSG_OK checks before a header is used.
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            // The length check comes before the payload is read as an rtmsg.
            if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
                continue;
            const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(h));
            if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_table != RT_TABLE_MAIN)
                continue;
            uint32_t gateway = 0;
            unsigned index = 0;
            // The bytes left for attributes: a 52-byte message leaves 52 - 28 = 24.
            int attrLength = static_cast<int>(RTM_PAYLOAD(h));
            for (auto *a = RTM_RTA(route); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength)) {
                if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) == sizeof(uint32_t))
                    std::memcpy(&gateway, RTA_DATA(a), sizeof gateway);
                else if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) == sizeof(uint32_t))
                    std::memcpy(&index, RTA_DATA(a), sizeof index);
            }
            // A default route straight onto a device names no gateway and is left out.
            if (gateway != 0 && index != 0)
                result.append(qMakePair(index, gateway));
        }
    }
    ::close(fd);
    return result;
}

} // namespace

struct NetworkMonitor::Watch {
    plat::NetChangeWatch watch;
};

NetworkMonitor::NetworkMonitor(ChangeCallback callback) : watch_(new Watch)
{
    // The reference leads into the heap-allocated Watch, so the lambda can use it for as long as
    // watch_ holds that object.
    plat::NetChangeWatch &watch = watch_->watch;
    const bool started = watch.start([callback, &watch] {
        CW_LOG_INFO("(nwmnt)connectivity: 0x%llx", static_cast<unsigned long long>(watch.changeCount()));
        if (callback)
            callback(false);
    });
    if (!started)
        CW_LOG_ERROR("(nwmnt)network change watch not started, errno %d", errno);
}

NetworkMonitor::~NetworkMonitor()
{
    // Stopped while the Watch still exists, because the change lambda reads its counter.
    watch_->watch.stop();
}

bool NetworkMonitor::watching() const
{
    return watch_->watch.running();
}

int NetworkMonitor::getNetworkConnections(QVector<NetAdapter> &adapters)
{
    adapters.clear();
    std::vector<Interface> list;
    if (!listInterfaces(list)) {
        CW_LOG_ERROR("(nwmnt)get network connections err %d", errno);
        return -1;
    }
    // Asked once for all adapters and matched to each by interface index below.
    const QVector<QPair<unsigned, uint32_t>> gateways = defaultGateways();
    for (const Interface &i : list) {
        // Connected: up with a carrier. An address is not needed: an adapter
        // still without one is listed with 0.0.0.0, gets the sniffer, and its
        // broadcast service waits for a real address.
        if (!(i.flags & IFF_UP) || !(i.flags & IFF_RUNNING) || (i.flags & IFF_LOOPBACK))
            continue;
        NetAdapter adapter;
        adapter.kind = 0;
        adapter.name = QString::fromStdString(i.name);
        adapter.description = adapter.name;
        if (i.hasMac) {
            // Fills 6 of the 8 bytes of NetAdapter::mac; the rest stay zero.
            adapter.macLength = sizeof i.mac;
            std::memcpy(adapter.mac, i.mac, sizeof i.mac);
        }
        for (const auto &a : i.addresses)
            adapter.addresses.append(qMakePair(QString::fromStdString(plat::ipv4Text(a.first)),
                                               QString::fromStdString(plat::ipv4Text(a.second))));
        // Also guarantees that first() below has an element to return.
        if (adapter.addresses.isEmpty())
            adapter.addresses.append(qMakePair(QString::fromLatin1(kNoAddress), QString::fromLatin1(kNoAddress)));
        const QString gatewayMask = adapter.addresses.first().second;
        // Yields 0 when the interface has vanished since it was listed; the adapter is then
        // reported without gateways.
        const unsigned index = if_nametoindex(i.name.c_str());
        for (const auto &g : gateways)
            if (index != 0 && g.first == index)
                adapter.gateways.append(qMakePair(QString::fromStdString(plat::ipv4Text(g.second)), gatewayMask));
        adapters.append(adapter);
    }
    // Also the answer when no adapter is connected; the vector is then empty.
    return 0;
}
