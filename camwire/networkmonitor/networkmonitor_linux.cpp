// The Linux side of the network monitor: adapters from getifaddrs and change
// events from rtnetlink (both through plat_net), gateways from the routing
// table over rtnetlink. All of them see the calling thread's namespace.

#include "networkmonitor.h"

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "camwire_log.h"
#include "plat_net.h"

namespace
{

constexpr int kRouteQueryTimeoutMs = 500;

// Default gateways per interface index, read from the main routing table.
QVector<QPair<unsigned, uint32_t>> defaultGateways()
{
    QVector<QPair<unsigned, uint32_t>> result;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return result;
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    if (::send(fd, &request, request.header.nlmsg_len, MSG_NOSIGNAL) < 0) {
        ::close(fd);
        return result;
    }
    alignas(nlmsghdr) char buffer[16384];
    bool done = false;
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
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
                continue;
            const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(h));
            if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_table != RT_TABLE_MAIN)
                continue;
            uint32_t gateway = 0;
            unsigned index = 0;
            int attrLength = static_cast<int>(RTM_PAYLOAD(h));
            for (auto *a = RTM_RTA(route); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength)) {
                if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) == sizeof(uint32_t))
                    std::memcpy(&gateway, RTA_DATA(a), sizeof gateway);
                else if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) == sizeof(uint32_t))
                    std::memcpy(&index, RTA_DATA(a), sizeof index);
            }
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
    watch_->watch.stop();
}

bool NetworkMonitor::watching() const
{
    return watch_->watch.running();
}

int NetworkMonitor::getNetworkConnections(QVector<NetAdapter> &adapters)
{
    adapters.clear();
    std::vector<plat::NetAdapter> list;
    if (!plat::listAdapters(list, false)) {
        CW_LOG_ERROR("(nwmnt)get network connections err %d", errno);
        return -1;
    }
    const QVector<QPair<unsigned, uint32_t>> gateways = defaultGateways();
    for (const plat::NetAdapter &a : list) {
        if (!a.up || !a.running || a.loopback)
            continue;
        NetAdapter adapter;
        adapter.kind = 0;
        adapter.name = QString::fromStdString(a.name);
        adapter.description = adapter.name;
        if (a.hasMac) {
            adapter.macLength = static_cast<unsigned>(a.mac.size());
            std::memcpy(adapter.mac, a.mac.data(), a.mac.size());
        }
        const QString mask = QString::fromStdString(plat::ipv4Text(a.netmask));
        adapter.addresses.append(qMakePair(QString::fromStdString(plat::ipv4Text(a.address)), mask));
        for (const auto &g : gateways)
            if (g.first == a.index)
                adapter.gateways.append(qMakePair(QString::fromStdString(plat::ipv4Text(g.second)), mask));
        adapters.append(adapter);
    }
    return 0;
}
