// LDRP subcommands: search for MERC devices and activate one, through
// merc_ldrp on the interfaces named with --iface.
#include "command_registry.h"

#include "merc_ldrp.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

namespace lanprobe
{
namespace
{

struct LdrpDevice {
    merc_ldrp_addr_s record{};
    std::string body;
};

// The library's callbacks carry no context: what they deliver lands here.
std::mutex ldrpMutex;
std::condition_variable ldrpChanged;
std::vector<LdrpDevice> ldrpFound;
bool ldrpVerbose = false;

std::string sourceText(const merc_ldrp_addr_s &record)
{
    char text[64] = {};
    if (record.type == MER_LDRP_TYPE_BROADCAST) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, record.addr, ip, sizeof ip);
        std::snprintf(text, sizeof text, "%s:%u", ip, static_cast<unsigned>(record.port[0] << 8 | record.port[1]));
    } else {
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", record.addr[0], record.addr[1],
                      record.addr[2], record.addr[3], record.port[0], record.port[1]);
    }
    return text;
}

void onLog(uint8_t, const char *line)
{
    if (ldrpVerbose)
        std::fputs(line, stderr);
}

void onSearchReply(const merc_ldrp_addr_s *, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    LdrpDevice device;
    device.record = *copy;
    if (body)
        device.body.assign(body, len);
    {
        std::lock_guard<std::mutex> lock(ldrpMutex);
        for (const LdrpDevice &known : ldrpFound)
            if (std::memcmp(&known.record, &device.record, sizeof device.record) == 0)
                return;
        ldrpFound.push_back(device);
    }
    ldrpChanged.notify_all();
}

void onActivationRequest(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *)
{
    std::printf("activation request from %s: %.*s\n", sourceText(*from).c_str(), static_cast<int>(len),
                body ? body : "");
    std::fflush(stdout);
}

// The interface's addresses, looked up in this process's network namespace.
int32_t nicInfo(const char *iface, mer_nic_info_s *info)
{
    ifaddrs *list = nullptr;
    if (!iface || !info || getifaddrs(&list) != 0)
        return MER_RET_NIC_INFO_FAILED;
    bool found = false;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || std::strcmp(entry->ifa_name, iface) != 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET && info->ip[0] == '\0') {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr, info->ip, sizeof info->ip);
            if (entry->ifa_netmask)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_netmask)->sin_addr, info->mask,
                          sizeof info->mask);
            found = true;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto *link = reinterpret_cast<sockaddr_ll *>(entry->ifa_addr);
            if (link->sll_halen == 6)
                std::memcpy(info->mac, link->sll_addr, 6);
            found = true;
        }
    }
    freeifaddrs(list);
    return found ? MER_RET_OK : MER_RET_NIC_INFO_FAILED;
}

bool parseKey(const std::string &hex, uint8_t key[16])
{
    if (hex.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1)
            return false;
        key[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Initialises the library and starts the chosen transports on every --iface.
bool startLdrp(const Arguments &args)
{
    const std::vector<std::string> ifaces = args.all("iface");
    const std::string transport = args.text("transport", "all");
    const bool udp = transport == "udp" || transport == "all";
    const bool raw = transport == "raw" || transport == "all";
    if (ifaces.empty()) {
        std::fprintf(stderr, "lanprobe: --iface is required (repeat it for several interfaces)\n");
        return false;
    }
    if (!udp && !raw) {
        std::fprintf(stderr, "lanprobe: --transport takes udp, raw or all\n");
        return false;
    }
    ldrpVerbose = args.has("verbose");
    if (args.has("key")) {
        uint8_t key[16];
        if (!parseKey(args.text("key"), key)) {
            std::fprintf(stderr, "lanprobe: --key takes 32 hex digits\n");
            return false;
        }
        merc_ldrp_set_aes_key(key);
    }
    const merc_ldrp_ops_s ops{&onLog, &onSearchReply, &nicInfo};
    int32_t result = merc_ldrp_init(&ops);
    if (result != MER_RET_OK) {
        std::fprintf(stderr, "lanprobe: merc_ldrp_init failed with %d\n", result);
        return false;
    }
    int started = 0;
    for (const std::string &iface : ifaces) {
        if (udp) {
            result = merc_ldrp_start(MER_LDRP_TYPE_BROADCAST, iface.c_str());
            if (result == MER_RET_OK)
                ++started;
            else
                std::fprintf(stderr, "lanprobe: UDP on %s failed with %d\n", iface.c_str(), result);
        }
        if (raw) {
            result = merc_ldrp_start(MER_LDRP_TYPE_SNIFFER, iface.c_str());
            if (result == MER_RET_OK)
                ++started;
            else
                std::fprintf(stderr, "lanprobe: raw Ethernet on %s failed with %d (needs CAP_NET_RAW)\n", iface.c_str(),
                             result);
        }
    }
    return started > 0;
}

void stopLdrp()
{
    merc_ldrp_stop(MER_LDRP_TYPE_BROADCAST, nullptr);
    merc_ldrp_stop(MER_LDRP_TYPE_SNIFFER, nullptr);
}

int secondsArgument(const Arguments &args, long fallback)
{
    bool ok = true;
    const long seconds = args.number("seconds", fallback, &ok);
    if (!ok || seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "lanprobe: --seconds takes 1 to 3600\n");
        return -1;
    }
    return static_cast<int>(seconds);
}

void printDevice(const LdrpDevice &device)
{
    std::printf("%-10s %-4s %-21s %s\n", device.record.iface,
                device.record.type == MER_LDRP_TYPE_BROADCAST ? "udp" : "raw", sourceText(device.record).c_str(),
                device.body.c_str());
    std::fflush(stdout);
}

// Searches once a second until `seconds` pass (or `stopWhenFound` matches);
// prints each device the first time it answers.
std::vector<LdrpDevice> searchLdrp(int seconds, const std::string &stopWhenFound)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t shown = 0;
    while (std::chrono::steady_clock::now() < end) {
        merc_ldrp_search();
        const auto nextSearch = std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        std::unique_lock<std::mutex> lock(ldrpMutex);
        while (std::chrono::steady_clock::now() < nextSearch) {
            ldrpChanged.wait_until(lock, nextSearch, [&] { return ldrpFound.size() > shown; });
            for (; shown < ldrpFound.size(); ++shown) {
                printDevice(ldrpFound[shown]);
                if (!stopWhenFound.empty() && ldrpFound[shown].body.find(stopWhenFound) != std::string::npos)
                    return ldrpFound;
            }
        }
    }
    std::lock_guard<std::mutex> lock(ldrpMutex);
    return ldrpFound;
}

int runLdrpSearch(const Arguments &args)
{
    const int seconds = secondsArgument(args, 3);
    if (seconds < 0 || !startLdrp(args))
        return 2;
    std::printf("%-10s %-4s %-21s %s\n", "IFACE", "VIA", "FROM", "REPLY");
    const std::vector<LdrpDevice> found = searchLdrp(seconds, {});
    stopLdrp();
    std::printf("%zu LDRP device(s) found\n", found.size());
    return 0;
}

int runLdrpActivate(const Arguments &args)
{
    const std::string body = args.text("body");
    const std::string match = args.text("match");
    const int seconds = secondsArgument(args, 5);
    if (body.empty()) {
        std::fprintf(stderr, "lanprobe: --body is required (the JSON credentials)\n");
        return 2;
    }
    if (seconds < 0 || !startLdrp(args))
        return 2;
    const std::vector<LdrpDevice> found = searchLdrp(seconds, match.empty() ? std::string("{") : match);
    const LdrpDevice *target = nullptr;
    for (const LdrpDevice &device : found)
        if (match.empty() || device.body.find(match) != std::string::npos) {
            target = &device;
            break;
        }
    int status = 1;
    if (!target) {
        std::fprintf(stderr, "lanprobe: no LDRP device%s answered\n", match.empty() ? "" : " matching --match");
    } else {
        merc_start_activator(&onActivationRequest);
        const int32_t result = merc_activate_device(body.data(), static_cast<uint32_t>(body.size()), &target->record);
        std::printf("activate %s: %d (%s)\n", sourceText(target->record).c_str(), result,
                    result == MER_RET_OK ? "success" : "failed");
        status = result == MER_RET_OK ? 0 : 1;
    }
    stopLdrp();
    return status;
}

} // namespace

LANPROBE_COMMAND(ldrp_search, "ldrp-search",
                 "ldrp-search --iface NAME [--iface NAME...] [--transport udp|raw|all] [--seconds N] [--verbose]",
                 "lists the MERC devices that answer an LDRP search", runLdrpSearch);
LANPROBE_COMMAND(ldrp_activate, "ldrp-activate",
                 "ldrp-activate --iface NAME --body JSON [--match TEXT] [--transport udp|raw|all] [--seconds N] "
                 "[--key HEX32] [--verbose]",
                 "sends a device found by LDRP search its first credentials (encrypted)", runLdrpActivate);

} // namespace lanprobe
