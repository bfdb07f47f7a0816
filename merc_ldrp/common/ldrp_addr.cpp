/*
 * Packs either an IPv4 endpoint or a MAC address into one fixed record layout and unpacks it
 * again. The type field records which form was written, but the readers do not check it, so the
 * caller must use the reader that fits the record.
 */
#include "ldrp_addr.h"

#include <cstring>

namespace ldrp
{
namespace
{

void copyIface(char (&out)[40], const char *iface)
{
    // Zeroing first keeps the last byte a terminator, since at most 39 characters are copied; a
    // null name leaves the field empty.
    std::memset(out, 0, sizeof out);
    if (iface)
        std::strncpy(out, iface, kIfaceNameMax);
}

} // namespace

std::string ifaceOf(const merc_ldrp_addr_s &addr)
{
    return std::string(addr.iface, strnlen(addr.iface, kIfaceNameMax));
}

merc_ldrp_addr_s makeUdpAddr(const char *iface, uint32_t ipv4, uint16_t port)
{
    merc_ldrp_addr_s addr{};
    copyIface(addr.iface, iface);
    addr.type = MER_LDRP_TYPE_BROADCAST;
    std::memcpy(addr.addr, &ipv4, 4);
    std::memcpy(addr.port, &port, 2);
    return addr;
}

merc_ldrp_addr_s makeRawAddr(const char *iface, const uint8_t mac[6])
{
    merc_ldrp_addr_s addr{};
    copyIface(addr.iface, iface);
    addr.type = MER_LDRP_TYPE_SNIFFER;
    // The six MAC bytes span two fields: bytes 0 to 3 in addr, 4 and 5 in port. macOf joins them
    // in the same order.
    std::memcpy(addr.addr, mac, 4);
    std::memcpy(addr.port, mac + 4, 2);
    return addr;
}

void macOf(const merc_ldrp_addr_s &addr, uint8_t mac[6])
{
    std::memcpy(mac, addr.addr, 4);
    std::memcpy(mac + 4, addr.port, 2);
}

uint16_t portOf(const merc_ldrp_addr_s &addr)
{
    uint16_t port = 0;
    std::memcpy(&port, addr.port, 2);
    return port;
}

uint32_t ipv4Of(const merc_ldrp_addr_s &addr)
{
    uint32_t ip = 0;
    std::memcpy(&ip, addr.addr, 4);
    return ip;
}

} // namespace ldrp
