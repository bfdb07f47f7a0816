/*
 * Finds the address in a search reply and puts an IPv4 address on a network interface through
 * ioctl calls. The reply is searched as plain text, not parsed, so the key must appear exactly as
 * spelled, without spaces around the colon. Adding an address reads the interface's netmask first,
 * then sets the address on the alias, then gives the alias that netmask.
 */
#include "address_move.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string reportedAddress(const std::string &body)
{
    static const std::string key = "\"Address\":\"";
    const size_t at = body.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + key.size();
    const size_t end = body.find('"', begin);
    return end == std::string::npos ? std::string() : body.substr(begin, end - begin);
}

namespace
{

bool setName(ifreq &request, const std::string &name)
{
    // The name needs room for its closing zero: with a 16-byte field, 15 characters fit and 16 are
    // refused.
    if (name.empty() || name.size() >= sizeof request.ifr_name)
        return false;
    std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
    return true;
}

} // namespace

bool addInterfaceAddress(const std::string &ifName, int slot, const std::string &address, std::string *error)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        *error = "not an IPv4 address: " + address;
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq primary{};
    ifreq alias{};
    bool ok = setName(primary, ifName) && setName(alias, ifName + ":" + std::to_string(slot));
    if (!ok)
        *error = "interface name too long: " + ifName;
    ok = ok && ioctl(fd, SIOCGIFNETMASK, &primary) == 0;
    if (ok) {
        std::memcpy(&alias.ifr_addr, &sa, sizeof sa);
        // The address may be on the interface already (a camera moved back).
        ok = ioctl(fd, SIOCSIFADDR, &alias) == 0 || errno == EEXIST;
    }
    if (ok) {
        // ifreq keeps address and netmask in the same union, so this overwrites the address; it
        // must come after SIOCSIFADDR has used it.
        alias.ifr_netmask = primary.ifr_netmask;
        ok = ioctl(fd, SIOCSIFNETMASK, &alias) == 0 || errno == EADDRNOTAVAIL || errno == EEXIST;
    }
    if (!ok && error->empty())
        *error = "cannot add " + address + " to " + ifName + ": " + std::strerror(errno);
    close(fd);
    return ok;
}
