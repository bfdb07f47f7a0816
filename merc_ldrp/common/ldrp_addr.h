#pragma once
// Address records: where a message came from and where one goes.
#include "merc_ldrp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ldrp
{

static_assert(sizeof(merc_ldrp_addr_s) == 64, "address records are 64-byte blocks");
static_assert(sizeof(mer_nic_info_s) == 56, "NIC records are 56 bytes");

constexpr size_t kIfaceNameMax = sizeof(merc_ldrp_addr_s::iface) - 1; // 39

// The record's interface name, read without trusting a terminator.
std::string ifaceOf(const merc_ldrp_addr_s &addr);
merc_ldrp_addr_s makeUdpAddr(const char *iface, uint32_t ipv4, uint16_t port);
merc_ldrp_addr_s makeRawAddr(const char *iface, const uint8_t mac[6]);
void macOf(const merc_ldrp_addr_s &addr, uint8_t mac[6]);
uint16_t portOf(const merc_ldrp_addr_s &addr); // network byte order
uint32_t ipv4Of(const merc_ldrp_addr_s &addr); // network byte order

// Receives every message a transport takes in, with its source record.
using Dispatch = std::function<void(const merc_ldrp_addr_s &from, const uint8_t *message, size_t length)>;

} // namespace ldrp
