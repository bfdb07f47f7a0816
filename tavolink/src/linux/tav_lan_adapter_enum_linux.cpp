// Adapter enumeration for the LAN service, from the calling thread's network
// namespace.
#include "plat_net.h"
#include "tav_lan_transport.h"

#include <cstdio>
#include <cstring>

namespace tav_lan
{

int tav_adapter_enum(tav_adapter_s *out, int capacity)
{
    std::vector<plat::NetAdapter> adapters;
    if (out == nullptr || capacity <= 0 || !plat::listAdapters(adapters))
        return 0;
    int count = 0;
    for (const plat::NetAdapter &adapter : adapters) {
        // Only adapters that can carry traffic: up, with an IPv4 address.
        if (count >= capacity)
            break;
        if (!adapter.up || adapter.address == 0 || adapter.loopback)
            continue;
        tav_adapter_s &entry = out[count++];
        std::memset(&entry, 0, sizeof entry);
        snprintf(entry.name, sizeof entry.name, "%s", adapter.name.c_str());
        if (adapter.hasMac)
            std::memcpy(entry.mac, adapter.mac.data(), 6);
        entry.ip = adapter.address;
        entry.mask = adapter.netmask;
        entry.index = adapter.index;
    }
    return count;
}

} // namespace tav_lan
