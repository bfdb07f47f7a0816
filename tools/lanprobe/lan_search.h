#pragma once
// Shared by the LAN subcommands: starting the LAN service and finding
// cameras by their search replies.
#include "tavolink.h"

#include <string>
#include <vector>

namespace lanprobe
{

struct FoundCamera {
    std::string serial;
    std::string address; // as the camera reports it
    std::string mac;     // as the camera reports it
    uint32_t kind = 0;   // transport the reply came by
    std::string from;    // sender: ip:port or MAC
    tav_lan_addr_s record{};
};

const char *transportName(uint32_t kind);
// "broadcast", "multicast", "raw" or "all" (comma lists allowed) to ability
// bits; 0 when not understood.
unsigned abilityFromText(const std::string &text);

// Starts the LAN service with `ability`; prints the reason and returns false
// when it cannot start.
bool startLan(unsigned ability);

// Searches once a second for `seconds`, counted from the first search the
// LAN service could send (it waits up to 5 s for that; none: an empty result
// and a message); calls `onNew` for each camera and transport seen the first
// time. Stops early once `until` says so.
std::vector<FoundCamera> searchFor(int seconds, void (*onNew)(const FoundCamera &),
                                   bool (*until)(const std::vector<FoundCamera> &, const void *) = nullptr,
                                   const void *context = nullptr);

// The value of a text or number key of a flat JSON object (no parser needed
// for the few keys read here).
std::string jsonValue(const std::string &json, const std::string &key);
std::string jsonEscape(const std::string &text);

// Finds the camera with `serial` (on `ability`'s transports, preferring the
// order broadcast, multicast, raw); false when it did not answer in time.
bool findCamera(const std::string &serial, int seconds, unsigned preferKinds, FoundCamera *out);

// Prints the library's result for one request and returns the exit status.
int reportResult(const std::string &serial, const char *what, int result);

} // namespace lanprobe
