#pragma once
// What a camera does after it answered a set-network request: it takes the
// new address on its interface and serves its sessions there.
#include <string>

// The "Address" of a search reply body; empty when it has none.
std::string reportedAddress(const std::string &searchReplyBody);

// Adds `address` to the interface `ifName` (beside the addresses it has, with
// the netmask of its first one), as alias `ifName`:`slot`. True when the
// address is on the interface afterwards.
bool addInterfaceAddress(const std::string &ifName, int slot, const std::string &address, std::string *error);
