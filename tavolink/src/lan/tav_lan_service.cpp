// LAN service exports: start and stop of the transports, sending one message,
// and the search.
#include "plat_net.h"
#include "tav_exit.h"
#include "tav_lan_dispatch.h"
#include "tav_lan_transport.h"
#include "tav_log.h"
#include "tav_msg.h"
#include "tav_request.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <mutex>

// Runs the LAN service: a start brings up the chosen transports and then feeds them adapters, and
// a stop undoes this in an order that keeps the change handler away from stopped transports.
// Sending picks a transport by the kind in the address record, and a search is one body-less
// message sent through each enabled kind. Start and stop exclude each other by a mutex, while
// sends, searches and the change handler read the atomic state without it.
#define TAV_LOG_TAG "TAVO"

using namespace tav_lan;

namespace
{

constexpr unsigned kAllAbilities = TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST | TAV_LAN_SRV_LDRP;

struct LanService {
    std::mutex startStop;
    std::atomic<bool> running{false};
    std::atomic<unsigned> ability{0};
    plat::NetChangeWatch watch;
};

LanService &service()
{
    // Never destroyed, like the transports it drives.
    static LanService *instance = new LanService;
    return *instance;
}

} // namespace

bool tav_lan_service_running()
{
    return service().running;
}

TAVO_API int TAVO_StartLanService(unsigned int ability, TAVO_LAN_SEARCH_CALLBACK callback)
{
    LanService &lan = service();
    std::lock_guard<std::mutex> lock(lan.startStop);
    if (lan.running) {
        TAV_LOGE("lan service is running");
        return TAV_RET_LAN_RUNNING;
    }
    tav_req_list_create();
    if ((ability & kAllAbilities) == 0) {
        TAV_LOGE("ability %x is invalid", ability);
        return TAV_RET_INVALID_PARAM;
    }
    if (callback == nullptr) {
        TAV_LOGE("callback function can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    // Set before the transports start, since their threads may deliver a reply as soon as they
    // run.
    tav_lan_set_search_callback(callback);

    // The client's sockets take free ports; 38600 and 38601 are destinations.
    int udp = TAV_RET_LAN_START_FAILED;
    if (ability & TAV_LAN_SRV_BROADCAST)
        udp = broadcast_start(0, (ability & TAV_LAN_SRV_MULTICAST) ? 0 : -1, _func_lan_data_callback);
    else if (ability & TAV_LAN_SRV_MULTICAST)
        udp = broadcast_start(-1, 0, _func_lan_data_callback);
    // Both results begin as failures, so a transport that was not asked for never counts as
    // started. One success is enough: with broadcast and LDRP requested but no right to capture,
    // udp is TAV_RET_OK, raw is not, and the service runs on UDP alone.
    int raw = TAV_RET_LAN_START_FAILED;
    if (ability & TAV_LAN_SRV_LDRP)
        raw = ldrp_start(_func_lan_data_callback);
    if (udp != TAV_RET_OK && raw != TAV_RET_OK) {
        tav_lan_set_search_callback(nullptr);
        return TAV_RET_LAN_START_FAILED;
    }

    // Stored before the watch starts, because the change handler reads it and an ability of 0
    // would select no transport. The requested bits are kept even for a transport that failed to
    // start.
    lan.ability = ability & kAllAbilities;
    lan.running = true;
    tav_exit_arm();
    // Adapters are followed through kernel notifications; without them the
    // service still serves the adapters present now.
    lan.watch.start([&lan] { tav_lan_network_changed(lan.ability); });
    // The first pass meets an empty cache and so reports the adapters already present. Running it
    // after the watch has started leaves no gap in which a change could go unseen; the handler's
    // own lock keeps the two from overlapping.
    tav_lan_network_changed(lan.ability);
    return TAV_RET_OK;
}

TAVO_API void TAVO_StopLanService(void)
{
    if (tav_lan_in_search_callback()) {
        TAV_LOGE("lan service can not be stopped from its search callback");
        return;
    }
    LanService &lan = service();
    std::lock_guard<std::mutex> lock(lan.startStop);
    if (!lan.running)
        return;
    // The watch goes first, since its handler calls into the transports that are stopped next.
    lan.watch.stop();
    const unsigned ability = lan.ability;
    if (ability & (TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST))
        broadcast_stop();
    if (ability & TAV_LAN_SRV_LDRP)
        ldrp_stop();
    lan.ability = 0;
    lan.running = false;
    tav_lan_set_search_callback(nullptr);
    // With the cache kept, a later start would find the same adapters unchanged and tell the
    // restarted transports nothing about them.
    tav_lan_forget_adapters();
}

TAVO_API int TAVO_SendLanMsg(tav_lan_addr_s *lan_addr, const char *message, int length)
{
    if (!service().running) {
        TAV_LOGE("lan service is not running");
        return TAV_RET_LAN_NOT_RUNNING;
    }
    if (lan_addr == nullptr) {
        TAV_LOGE("invalid handle %p", static_cast<void *>(lan_addr));
        return TAV_RET_INVALID_PARAM;
    }
    if (message == nullptr || length < 1) {
        TAV_LOGE("invalid msg data %p-%d", static_cast<const void *>(message), length);
        return TAV_RET_INVALID_PARAM;
    }
    // The padding below reads and rewrites the header, so the message has to pass this check
    // first.
    if (_check_msg_valid(message, length) != 0)
        return TAV_RET_INVALID_PARAM;
    switch (lan_addr->kind) {
    case TAV_LAN_SRV_BROADCAST:
    case TAV_LAN_SRV_MULTICAST:
        return broadcast_send_data(lan_addr, message, length);
    case TAV_LAN_SRV_LDRP:
        if (length < TAV_LAN_RAW_MIN_PAYLOAD) {
            // Pad short messages to the Ethernet minimum and count the pad
            // bytes as body, so that the message stays valid.
            char padded[TAV_LAN_RAW_MIN_PAYLOAD] = {};
            std::memcpy(padded, message, static_cast<size_t>(length));
            tav_msg_header_s header;
            std::memcpy(&header, padded, sizeof header);
            // A 40-byte search message without a body, for example, is padded by 6 bytes, so
            // body_len goes from 0 to 6.
            header.body_len += static_cast<uint32_t>(TAV_LAN_RAW_MIN_PAYLOAD - length);
            std::memcpy(padded, &header, sizeof header);
            return ldrp_send_data(lan_addr, padded, TAV_LAN_RAW_MIN_PAYLOAD);
        }
        return ldrp_send_data(lan_addr, message, length);
    default:
        TAV_LOGE("invalid lan srv %d", static_cast<int>(lan_addr->kind));
        return TAV_RET_INVALID_PARAM;
    }
}

TAVO_API int TAVO_LanSearchOnce(void)
{
    LanService &lan = service();
    if (!lan.running) {
        TAV_LOGE("lan service is not running");
        return TAV_RET_LAN_NOT_RUNNING;
    }
    char message[TAV_MSG_HEADER_LEN];
    // Param and cookie are 0: the dispatcher recognises search replies by their class and hands
    // them to the callback, so no request record waits for them.
    const int length = tav_msg_build(message, sizeof message, tav_msg_class(TAV_MSG_LAN_SEARCH),
                                     tav_msg_sub_id(TAV_MSG_LAN_SEARCH), 0, 0, nullptr, 0);
    // Read once, so that the three tests below agree even if a stop clears it meanwhile.
    const unsigned ability = lan.ability;
    bool anySent = false;
    // Bytes 0 to 3 of addr stay zero and bytes 4 and 5 take the port in network order: 38600 is
    // stored as 0x96, 0xC8.
    auto udpTarget = [](uint32_t kind, uint16_t port) {
        tav_lan_addr_s addr{};
        addr.kind = kind;
        addr.handle = TAV_LAN_HANDLE_ALL_SOCKETS;
        const uint16_t portNet = htons(port);
        std::memcpy(addr.addr + 4, &portNet, 2);
        return addr;
    };
    if (ability & TAV_LAN_SRV_BROADCAST) {
        tav_lan_addr_s addr = udpTarget(TAV_LAN_SRV_BROADCAST, TAV_LAN_BROADCAST_PORT);
        // The send stands left of the || so that it runs whatever anySent holds; swapped, one
        // success would skip the later sends.
        anySent = TAVO_SendLanMsg(&addr, message, length) == TAV_RET_OK || anySent;
    }
    if (ability & TAV_LAN_SRV_MULTICAST) {
        tav_lan_addr_s addr = udpTarget(TAV_LAN_SRV_MULTICAST, TAV_LAN_MULTICAST_PORT);
        anySent = TAVO_SendLanMsg(&addr, message, length) == TAV_RET_OK || anySent;
    }
    if (ability & TAV_LAN_SRV_LDRP) {
        tav_lan_addr_s addr{};
        addr.kind = TAV_LAN_SRV_LDRP;
        // Handle 0 makes ldrp_send_data inject the frame through every open capture, each with its
        // own source MAC.
        addr.handle = 0;
        std::memset(addr.addr, 0xFF, 6);
        anySent = TAVO_SendLanMsg(&addr, message, length) == TAV_RET_OK || anySent;
    }
    // One transport that accepted the message makes the search a success; failures of the others
    // show only in the log.
    return anySent ? TAV_RET_OK : TAV_RET_SEND_FAILED;
}
