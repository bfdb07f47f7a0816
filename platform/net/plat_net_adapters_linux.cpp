// Adapter table from getifaddrs, which follows the calling thread's network
// namespace (unlike /proc or /sys, which show the mount's namespace).
#include "plat_net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace plat
{

namespace
{

NetAdapter *findByName(std::vector<NetAdapter> &list, const char *name)
{
    auto it = std::find_if(list.begin(), list.end(), [name](const NetAdapter &a) { return a.name == name; });
    return it == list.end() ? nullptr : &*it;
}

void takeFlags(NetAdapter &adapter, unsigned flags)
{
    adapter.up = (flags & IFF_UP) != 0;
    adapter.running = (flags & IFF_RUNNING) != 0;
    adapter.loopback = (flags & IFF_LOOPBACK) != 0;
}

} // namespace

bool listAdapters(std::vector<NetAdapter> &out, bool includeLoopback)
{
    out.clear();
    ifaddrs *head = nullptr;
    if (getifaddrs(&head) != 0)
        return false;

    // First pass: interfaces with an IPv4 address, in the system's order.
    std::vector<NetAdapter> found;
    for (ifaddrs *it = head; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr || it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (findByName(found, it->ifa_name) != nullptr)
            continue; // the first address of an interface is its primary one
        NetAdapter adapter;
        adapter.name = it->ifa_name;
        adapter.index = if_nametoindex(it->ifa_name);
        adapter.address = reinterpret_cast<const sockaddr_in *>(it->ifa_addr)->sin_addr.s_addr;
        if (it->ifa_netmask != nullptr)
            adapter.netmask = reinterpret_cast<const sockaddr_in *>(it->ifa_netmask)->sin_addr.s_addr;
        // The directed broadcast of the subnet: an address added without an
        // explicit broadcast reports none of its own.
        if (it->ifa_flags & IFF_BROADCAST)
            adapter.broadcast = adapter.address | ~adapter.netmask;
        takeFlags(adapter, it->ifa_flags);
        found.push_back(adapter);
    }
    // Second pass: link-layer addresses.
    for (ifaddrs *it = head; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr || it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET)
            continue;
        NetAdapter *adapter = findByName(found, it->ifa_name);
        if (adapter == nullptr)
            continue;
        const auto *ll = reinterpret_cast<const sockaddr_ll *>(it->ifa_addr);
        if (ll->sll_halen == 6) {
            std::memcpy(adapter->mac.data(), ll->sll_addr, 6);
            adapter->hasMac = true;
        }
        takeFlags(*adapter, it->ifa_flags);
    }
    freeifaddrs(head);

    for (NetAdapter &adapter : found) {
        if (adapter.loopback && !includeLoopback)
            continue;
        out.push_back(std::move(adapter));
    }
    return true;
}

std::string ipv4Text(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace plat
