#pragma once
// Internal interface of the LAN transports (UDP broadcast and multicast, raw
// Ethernet) and of the adapter watch that feeds them.
#include "tavolink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tav_lan
{

constexpr int TAV_LAN_MAX_ADAPTERS = 10;
constexpr uint16_t TAV_LAN_BROADCAST_PORT = 38600;
constexpr uint16_t TAV_LAN_MULTICAST_PORT = 38601;
constexpr const char *TAV_LAN_MULTICAST_GROUP = "239.255.255.250";
constexpr uint16_t TAV_LAN_ETHERTYPE = 0x8030;
constexpr int TAV_LAN_UDP_RECV_BUFFER = 1320; // datagrams of this size or more are refused
constexpr int TAV_LAN_UDP_MAX_SEND = 1319;
constexpr int TAV_LAN_RAW_MAX_PAYLOAD = 1280; // both ways
constexpr int TAV_LAN_RAW_MIN_PAYLOAD = 46;   // shorter raw messages are padded
constexpr uint64_t TAV_LAN_HANDLE_ALL_SOCKETS = ~uint64_t(0);

// One usable IPv4 adapter. On this platform the name is the interface name.
struct tav_adapter_s {
    char name[64];
    uint8_t mac[8];
    uint32_t ip;      // network byte order
    uint32_t mask;    // network byte order
    uint32_t gateway; // network byte order; 0 when unknown
    unsigned index;   // interface index
};

// Receives every datagram or frame payload with the address it came from.
using tav_lan_dispatch_fn = void (*)(const tav_lan_addr_s *from, const char *message, int length);

// UDP transport. A negative port leaves that kind of socket out; 0 binds a
// free port of the system.
int broadcast_start(int broadcast_port, int multicast_port, tav_lan_dispatch_fn dispatch);
void broadcast_stop();
int broadcast_send_data(const tav_lan_addr_s *to, const char *data, int length);
void broadcast_notify_network_change(const tav_adapter_s *adapter, bool connected);

// Raw Ethernet transport over the packet-capture library.
int ldrp_start(tav_lan_dispatch_fn dispatch);
void ldrp_stop();
int ldrp_send_data(const tav_lan_addr_s *to, const char *data, int length);
void ldrp_notify_network_change(const tav_adapter_s *adapter, bool connected);

// Adapters of the calling thread's namespace: up, not loopback, with an
// IPv4 address; at most `capacity`. Returns the count.
int tav_adapter_enum(tav_adapter_s *out, int capacity);

// Change handler: compares the adapters with its cache and tells the
// transports selected by `ability` what appeared, changed or vanished.
void tav_lan_network_changed(unsigned ability);
void tav_lan_forget_adapters();

// Introspection for tests and diagnostics.
struct tav_lan_udp_socket_info {
    std::string adapter;
    uint32_t kind; // TAV_LAN_SRV_BROADCAST or TAV_LAN_SRV_MULTICAST
    int fd;
    uint64_t handle; // what address records of this socket carry
    uint16_t port;   // bound port, host order
};
std::vector<tav_lan_udp_socket_info> broadcast_sockets();
struct tav_lan_capture_info {
    std::string adapter;
    uint64_t handle;
    bool capturing; // has a capture thread
};
std::vector<tav_lan_capture_info> ldrp_captures();

// Fault injection for tests: the next round of the UDP receive thread, or of
// the capture thread serving `handle`, fails as if the system had refused it.
void broadcast_fail_next_poll();
void ldrp_fail_next_capture(uint64_t handle);

} // namespace tav_lan
