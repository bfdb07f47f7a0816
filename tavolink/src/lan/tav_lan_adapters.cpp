// Change handler of the LAN service: keeps a cache of the adapters it has
// told the transports about and reports what appeared, changed or vanished.
#include "tav_lan_transport.h"
#include "tav_log.h"

#include <cstring>
#include <mutex>

#define TAV_LOG_TAG "TAVO"

namespace tav_lan
{

namespace
{

std::mutex g_handlerLock; // runs never overlap
tav_adapter_s g_cache[TAV_LAN_MAX_ADAPTERS];

bool udpActive(unsigned ability)
{
    return (ability & (TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST)) != 0;
}

bool sameName(const tav_adapter_s &a, const tav_adapter_s &b)
{
    return strncmp(a.name, b.name, sizeof a.name) == 0;
}

// Tells the transports selected by `ability` about one adapter.
void notifyTransports(const tav_adapter_s &adapter, bool connected, unsigned ability)
{
    if (udpActive(ability))
        broadcast_notify_network_change(&adapter, connected);
    if ((ability & TAV_LAN_SRV_LDRP) && connected)
        ldrp_notify_network_change(&adapter, connected);
}

} // namespace

void tav_lan_network_changed(unsigned ability)
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    // One more than the table holds, so that an adapter beyond it is seen.
    tav_adapter_s current[TAV_LAN_MAX_ADAPTERS + 1];
    const int count = tav_adapter_enum(current, TAV_LAN_MAX_ADAPTERS + 1);

    for (tav_adapter_s &cached : g_cache) {
        if (cached.name[0] == '\0')
            continue;
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i)
            listed = sameName(cached, current[i]);
        if (listed)
            continue;
        // Gone or without address. The raw transport keeps its capture until
        // the capture itself fails.
        cached.ip = 0;
        if (udpActive(ability))
            broadcast_notify_network_change(&cached, false);
        std::memset(&cached, 0, sizeof cached);
    }

    for (int i = 0; i < count; ++i) {
        const tav_adapter_s &adapter = current[i];
        tav_adapter_s *same = nullptr;
        tav_adapter_s *freeEntry = nullptr;
        for (tav_adapter_s &cached : g_cache) {
            if (cached.name[0] != '\0' && sameName(cached, adapter))
                same = &cached;
            else if (cached.name[0] == '\0' && freeEntry == nullptr)
                freeEntry = &cached;
        }
        if (same != nullptr) {
            if (same->ip != adapter.ip || same->index != adapter.index) {
                same->ip = adapter.ip;
                same->mask = adapter.mask;
                same->gateway = adapter.gateway;
                same->index = adapter.index;
                notifyTransports(*same, true, ability);
            }
        } else if (freeEntry != nullptr) {
            *freeEntry = adapter;
            notifyTransports(*freeEntry, true, ability);
        } else {
            TAV_LOGE("the num of network adapter is too much");
        }
    }
}

void tav_lan_forget_adapters()
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    std::memset(g_cache, 0, sizeof g_cache);
}

} // namespace tav_lan
