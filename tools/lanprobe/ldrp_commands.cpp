// LDRP subcommands: search for MERC devices and activate one, through
// merc_ldrp on the interfaces named with --iface.
#include "command_registry.h"
#include "value_checks.h"

#include "merc_ldrp.h"

#include <arpa/inet.h>
#include <cJSON.h>

#include <algorithm>
#include <cctype>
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

// One search reply as it came.
struct LdrpReply {
    // Also the duplicate test in onSearchReply and the destination handed to merc_activate_device.
    merc_ldrp_addr_s record{};
    std::string body;
};

// One device, however many transports and interfaces it answered by.
struct LdrpDevice {
    // Carries a prefix naming its kind, so a serial number and a MAC with the same text stay two
    // keys.
    std::string key; // serial number, else MAC, else where it answered from
    std::string serial;
    std::string address; // as the device reports it
    std::string mac;     // as the device reports it
    // Holds at least one reply, because devicesOf creates a device together with its first one.
    // runLdrpActivate relies on that when it calls front().
    std::vector<LdrpReply> replies;
};

// The library's callbacks carry no context: what they deliver lands here.
std::mutex ldrpMutex;
// Signalled when a reply was added to ldrpReplies; a repeated one does not wake searchLdrp.
std::condition_variable ldrpChanged;
// Guarded by ldrpMutex and not emptied between searches, so it holds the distinct replies of the
// whole run.
std::vector<LdrpReply> ldrpReplies;
// Set in startLdrp before merc_ldrp_init, since onLog reads it without taking ldrpMutex.
bool ldrpVerbose = false;

// How addr and port are read depends on the record's type, so the type has to be tested first.
std::string sourceText(const merc_ldrp_addr_s &record)
{
    char text[64] = {};
    if (record.type == MER_LDRP_TYPE_BROADCAST) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, record.addr, ip, sizeof ip);
        // The port is kept high byte first: bytes 0x21 and 0x98 give 0x21 << 8 | 0x98 = 8600.
        std::snprintf(text, sizeof text, "%s:%u", ip, static_cast<unsigned>(record.port[0] << 8 | record.port[1]));
    } else {
        // Records of the other type keep a MAC in the same fields: its first four bytes in addr
        // and the last two in port.
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", record.addr[0], record.addr[1],
                      record.addr[2], record.addr[3], record.port[0], record.port[1]);
    }
    return text;
}

// The line is written as it comes, through fputs and not as a format, so a percent sign in it does
// no harm.
void onLog(uint8_t, const char *line)
{
    if (ldrpVerbose)
        std::fputs(line, stderr);
}

// Stores a reply for searchLdrp, which waits on ldrpChanged. What is kept is taken from `copy` and
// from the body text; the first parameter is not used.
void onSearchReply(const merc_ldrp_addr_s *, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    LdrpReply reply;
    reply.record = *copy;
    // Stops at the first NUL or after len bytes, whichever comes first, so the body needs no
    // terminator. A null body leaves the text empty, and the device is then known by its sender
    // alone.
    if (body)
        reply.body.assign(body, strnlen(body, len));
    {
        // This block ends before notify_all, so a woken searchLdrp does not find the mutex still
        // held here.
        std::lock_guard<std::mutex> lock(ldrpMutex);
        // Searches repeat once a second and a device may answer each of them. A reply whose record
        // equals a stored one byte for byte is dropped, so the body of the first stays and the
        // list grows with new senders, not with time.
        for (const LdrpReply &known : ldrpReplies)
            if (std::memcmp(&known.record, &reply.record, sizeof reply.record) == 0)
                return;
        ldrpReplies.push_back(reply);
    }
    ldrpChanged.notify_all();
}

// Gives an empty string for a key that is absent or holds something other than text. The result is
// a copy, so it outlives the cJSON tree.
std::string textKey(const cJSON *root, const char *key)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(root, key);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

// "02-00-5E-00-00-01" and "02:00:5e:00:00:01" are one MAC.
std::string normalMac(std::string mac)
{
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char: the text comes from the network and may hold bytes above 127.
    for (char &c : mac)
        c = c == '-' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return mac;
}

// Folds the replies into devices, in the order they first answered.
std::vector<LdrpDevice> devicesOf(const std::vector<LdrpReply> &replies)
{
    // Takes the replies by reference without locking. A caller that passes ldrpReplies must hold
    // ldrpMutex, as searchLdrp does.
    std::vector<LdrpDevice> devices;
    for (const LdrpReply &reply : replies) {
        LdrpDevice device;
        // A body that is not JSON gives a null root; the three fields then stay empty and the
        // reply is still listed, under its sender.
        if (cJSON *root = cJSON_ParseWithLength(reply.body.data(), reply.body.size())) {
            device.serial = textKey(root, "SerialNo");
            device.address = textKey(root, "Address");
            device.mac = normalMac(textKey(root, "MAC"));
            // textKey has returned copies, so the tree can go before the fields are used.
            cJSON_Delete(root);
        }
        // The first identity present wins. Replies are folded only when they lead to the same key,
        // so two that carry the same SerialNo meet here whatever their transports or interfaces
        // are.
        device.key = !device.serial.empty() ? "serial " + device.serial
                     : !device.mac.empty()  ? "mac " + device.mac
                                            : "from " + sourceText(reply.record);
        // A linear search through a vector, not a map, because the order of first answers has to
        // survive.
        auto same = std::find_if(devices.begin(), devices.end(),
                                 [&](const LdrpDevice &known) { return known.key == device.key; });
        // The first reply settles serial, address and MAC; a later one with the same key adds only
        // itself to the list.
        if (same == devices.end()) {
            device.replies.push_back(reply);
            devices.push_back(device);
        } else {
            same->replies.push_back(reply);
        }
    }
    // UDP before raw Ethernet, whichever answered first: the listing and the
    // record an activation goes to do not depend on arrival order.
    for (LdrpDevice &device : devices)
        std::stable_sort(device.replies.begin(), device.replies.end(), [](const LdrpReply &a, const LdrpReply &b) {
            // True only for UDP against another type, which leaves equal types in arrival order:
            // raw A, UDP B, UDP C becomes B, C, A.
            return a.record.type == MER_LDRP_TYPE_BROADCAST && b.record.type != MER_LDRP_TYPE_BROADCAST;
        });
    return devices;
}

// Registered by runLdrpActivate just before it sends the activation.
void onActivationRequest(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *)
{
    // The precision limits the output to len bytes, so the body needs no terminator; a null body
    // prints as nothing.
    std::printf("activation request from %s: %.*s\n", sourceText(*from).c_str(), static_cast<int>(len),
                body ? body : "");
    std::fflush(stdout);
}

// The interface's addresses, looked up in this process's network namespace.
int32_t nicInfo(const char *iface, mer_nic_info_s *info)
{
    // Called through the ops table given to merc_ldrp_init. The pointers are tested before
    // getifaddrs, so an early return has no list to free.
    ifaddrs *list = nullptr;
    if (!iface || !info || getifaddrs(&list) != 0)
        return MER_RET_NIC_INFO_FAILED;
    bool found = false;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs has one entry per address, so an interface usually comes up several times,
        // and an entry can have no address at all.
        if (!entry->ifa_addr || std::strcmp(entry->ifa_name, iface) != 0)
            continue;
        // Keeps the first IPv4 address and passes over further ones. This relies on info->ip being
        // empty when the function is called.
        if (entry->ifa_addr->sa_family == AF_INET && info->ip[0] == '\0') {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr, info->ip, sizeof info->ip);
            if (entry->ifa_netmask)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_netmask)->sin_addr, info->mask,
                          sizeof info->mask);
            found = true;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            // The hardware address comes in an entry of its own, of family AF_PACKET. It is copied
            // when it has six bytes; with another length info->mac is left as it was.
            const auto *link = reinterpret_cast<sockaddr_ll *>(entry->ifa_addr);
            if (link->sll_halen == 6)
                std::memcpy(info->mac, link->sll_addr, 6);
            found = true;
        }
    }
    freeifaddrs(list);
    // Either kind of entry is enough, so an interface without an IPv4 address still succeeds, with
    // ip untouched.
    return found ? MER_RET_OK : MER_RET_NIC_INFO_FAILED;
}

// Leaves key untouched when the text is refused.
bool parseKey(const std::string &hex, uint8_t key[16])
{
    if (hex.size() != 32)
        return false;
    // Every character is tested first because stoul would skip blanks, accept a sign, and throw on
    // text without digits.
    for (size_t i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])))
            return false;
    // Two digits make one byte: "0a1f..." gives key[0] = 10 and key[1] = 31.
    for (size_t i = 0; i < 16; ++i)
        key[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return true;
}

// The options both LDRP commands take, checked before the library starts.
struct LdrpSetup {
    // Not empty once checkLdrpSetup passed, and each name was an existing interface at that
    // moment.
    std::vector<std::string> ifaces;
    bool udp = false;
    bool raw = false;
    // Between 1 and 3600 after the check.
    long seconds = 0;
};

// False means the complaint is already printed and the command ends with status 2. The order of
// the checks decides which of several mistakes is named.
bool checkLdrpSetup(const Arguments &args, long defaultSeconds, LdrpSetup *setup)
{
    setup->ifaces = args.all("iface");
    if (setup->ifaces.empty())
        return refuse("--iface is required (repeat it for several interfaces)");
    for (const std::string &iface : setup->ifaces)
        if (!interfaceExists(iface))
            return refuse("--iface: no such interface '" + iface + "'");
    const std::string transport = args.text("transport", "all");
    // "all" sets both flags; an unknown word sets neither, which is how it is recognised below.
    setup->udp = transport == "udp" || transport == "all";
    setup->raw = transport == "raw" || transport == "all";
    if (!setup->udp && !setup->raw)
        return refuse("--transport takes udp, raw or all, not '" + transport + "'");
    return numberOption(args, "seconds", 1, 3600, defaultSeconds, &setup->seconds);
}

// Initialises the library and starts the chosen transports on every
// interface; false (after saying why) when none started.
bool startLdrp(const Arguments &args, LdrpSetup setup)
{
    // Without the permission, a request for raw alone fails, while "all" goes on with UDP. setup
    // is passed by value, so switching raw off here does not reach the caller's copy.
    if (setup.raw && !rawEthernetPermitted()) {
        if (!setup.udp) {
            std::fprintf(stderr, "lanprobe: cannot use raw Ethernet: %s\n", kRawEthernetOffReason);
            return false;
        }
        std::fprintf(stderr, "lanprobe: raw Ethernet is off: %s; using UDP only\n", kRawEthernetOffReason);
        setup.raw = false;
    }
    ldrpVerbose = args.has("verbose");
    const merc_ldrp_ops_s ops{&onLog, &onSearchReply, &nicInfo};
    int32_t result = merc_ldrp_init(&ops);
    if (result != MER_RET_OK) {
        std::fprintf(stderr, "lanprobe: merc_ldrp_init failed with %d\n", result);
        return false;
    }
    // Counts starts, not interfaces: two interfaces with "all" can reach four. One success is
    // enough to go on, so an interface that fails costs a message and not the run.
    int started = 0;
    for (const std::string &iface : setup.ifaces) {
        if (setup.udp) {
            result = merc_ldrp_start(MER_LDRP_TYPE_BROADCAST, iface.c_str());
            if (result == MER_RET_OK)
                ++started;
            else
                std::fprintf(stderr, "lanprobe: UDP on %s did not start (%d)\n", iface.c_str(), result);
        }
        if (setup.raw) {
            result = merc_ldrp_start(MER_LDRP_TYPE_SNIFFER, iface.c_str());
            if (result == MER_RET_OK)
                ++started;
            else
                std::fprintf(stderr, "lanprobe: raw Ethernet on %s did not start (%d)\n", iface.c_str(), result);
        }
    }
    return started > 0;
}

// Stops both types whatever --transport chose, so callers need not remember what was started.
void stopLdrp()
{
    merc_ldrp_stop(MER_LDRP_TYPE_BROADCAST, nullptr);
    merc_ldrp_stop(MER_LDRP_TYPE_SNIFFER, nullptr);
}

std::string joined(const std::vector<std::string> &words)
{
    std::string out;
    for (const std::string &word : words)
        if (out.find(word) == std::string::npos)
            out += (out.empty() ? "" : ",") + word;
    return out;
}

// One line per device, with the interfaces, transports and senders of its replies gathered into a
// column each.
void printDevice(const LdrpDevice &device)
{
    std::vector<std::string> ifaces, vias, froms;
    for (const LdrpReply &reply : device.replies) {
        ifaces.push_back(reply.record.iface);
        vias.push_back(reply.record.type == MER_LDRP_TYPE_BROADCAST ? "udp" : "raw");
        froms.push_back(sourceText(reply.record));
    }
    // The column widths are repeated in printDeviceHeader and have to change together. A missing
    // value prints as "-", so the number of columns stays the same.
    std::printf("%-20s %-15s %-17s %-8s %-7s %s\n", device.serial.empty() ? "-" : device.serial.c_str(),
                device.address.empty() ? "-" : device.address.c_str(), device.mac.empty() ? "-" : device.mac.c_str(),
                joined(ifaces).c_str(), joined(vias).c_str(), joined(froms).c_str());
    if (ldrpVerbose)
        for (const LdrpReply &reply : device.replies)
            std::printf("    %s\n", reply.body.c_str());
    std::fflush(stdout);
}

void printDeviceHeader()
{
    std::printf("%-20s %-15s %-17s %-8s %-7s %s\n", "SERIAL", "ADDRESS", "MAC", "IFACE", "VIA", "FROM");
}

// Whether --match names this device: its serial number or its MAC.
bool matches(const LdrpDevice &device, const std::string &match)
{
    // The serial number must match exactly, upper and lower case included, whereas the MAC may be
    // written either way. Empty fields are ruled out first, so a device that sent no serial number
    // cannot match on it.
    return (!device.serial.empty() && device.serial == match) ||
           (!device.mac.empty() && device.mac == normalMac(match));
}

// Searches once a second until `seconds` pass, or until a device `match`
// names has answered; the devices seen, one entry each.
std::vector<LdrpDevice> searchLdrp(long seconds, const std::string &match)
{
    // Uses the steady clock, so setting the system time does not lengthen or shorten the search.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        merc_ldrp_search();
        // The last round is cut off at `end`: with 0.4 s left it waits 0.4 s, not a full second.
        const auto nextSearch = std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        // Taken only after merc_ldrp_search returned, since onSearchReply needs the same mutex.
        // wait_until releases it while it sleeps.
        std::unique_lock<std::mutex> lock(ldrpMutex);
        // A reply that came before this line does not end the wait, yet it is not lost: the match
        // test below also runs when the wait times out.
        size_t seen = ldrpReplies.size();
        while (std::chrono::steady_clock::now() < nextSearch) {
            ldrpChanged.wait_until(lock, nextSearch, [&] { return ldrpReplies.size() > seen; });
            seen = ldrpReplies.size();
            // With an empty `match` the replies are only collected and the full time is used.
            if (!match.empty())
                for (const LdrpDevice &device : devicesOf(ldrpReplies))
                    if (matches(device, match))
                        return devicesOf(ldrpReplies);
        }
    }
    // The lock of each round has gone out of scope by now, which matters because std::mutex cannot
    // be locked twice by one thread.
    std::lock_guard<std::mutex> lock(ldrpMutex);
    return devicesOf(ldrpReplies);
}

// Exit status 2 is for bad options, 1 when nothing started or nothing answered, and 0 when at
// least one device did.
int runLdrpSearch(const Arguments &args)
{
    LdrpSetup setup;
    if (!checkLdrpSetup(args, 3, &setup))
        return 2;
    if (!startLdrp(args, setup))
        return 1;
    // The empty match keeps searching for the whole of --seconds, as one answer does not tell how
    // many devices there are.
    const std::vector<LdrpDevice> devices = searchLdrp(setup.seconds, {});
    stopLdrp();
    printDeviceHeader();
    for (const LdrpDevice &device : devices)
        printDevice(device);
    std::printf("%zu LDRP device(s) found\n", devices.size());
    return devices.empty() ? 1 : 0;
}

// Options, key and body are all checked before startLdrp, so a mistake in any of them ends the
// command with nothing sent.
int runLdrpActivate(const Arguments &args)
{
    LdrpSetup setup;
    if (!checkLdrpSetup(args, 5, &setup))
        return 2;
    const std::string match = args.text("match");
    if (match.empty())
        return usageError("--match is required: the serial number or MAC of the device to activate");
    // Filled only when --key is given; the later use stands under the same condition.
    uint8_t key[16];
    if (args.has("key") && !parseKey(args.text("key"), key))
        return usageError("--key takes 32 hex digits (" + std::to_string(args.text("key").size()) +
                          " characters given; the key is not printed)");
    // The body carries the device's first credentials: it never has to be on
    // the command line, and it is never printed.
    std::string body;
    if (!readSecret(args, "body", "LANPROBE_LDRP_BODY", "activation body", true, &body))
        return 2;
    if (!isJsonObject(body))
        return usageError("the activation body is not a JSON object (" + std::to_string(body.size()) + " bytes)");
    if (body.size() > 1280)
        return usageError("the activation body is longer than 1280 bytes");
    // Set ahead of startLdrp, so it is in place before the first search goes out.
    if (args.has("key"))
        merc_ldrp_set_aes_key(key);
    if (!startLdrp(args, setup))
        return 1;
    const std::vector<LdrpDevice> devices = searchLdrp(setup.seconds, match);
    // Points into `devices`, which must stay unchanged until the activation is done.
    const LdrpDevice *target = nullptr;
    for (const LdrpDevice &device : devices)
        if (matches(device, match))
            target = &device;
    int status = 1;
    if (!target) {
        std::fprintf(stderr, "lanprobe: no LDRP device with serial number or MAC '%s' answered (%zu other(s) did)\n",
                     match.c_str(), devices.size());
    } else {
        printDeviceHeader();
        printDevice(*target);
        // devicesOf put UDP replies first, so this is a UDP record when there is one and a raw
        // Ethernet record otherwise.
        const merc_ldrp_addr_s &record = target->replies.front().record;
        // Registered before the activation goes out, so a request that follows at once finds its
        // handler.
        merc_start_activator(&onActivationRequest);
        const int32_t result = merc_activate_device(body.data(), static_cast<uint32_t>(body.size()), &record);
        std::printf("activate %s at %s: %d (%s)\n", match.c_str(), sourceText(record).c_str(), result,
                    result == MER_RET_OK ? "success" : "failed");
        status = result == MER_RET_OK ? 0 : 1;
    }
    // Reached whether or not a target was found, so the transports are stopped on both paths.
    stopLdrp();
    return status;
}

} // namespace

// In the option list a name ending in "=" takes a value, "=*" lets it be repeated, and a bare name
// is a switch. main builds Arguments from this list, so an option read by the command has to be
// named here.
LANPROBE_COMMAND(ldrp_search, "ldrp-search",
                 "ldrp-search --iface NAME [--iface NAME...] [--transport udp|raw|all] [--seconds N] [--verbose]",
                 "Lists the MERC devices that answer an LDRP search on the named interfaces, one line per\n"
                 "device (a device answering by UDP and raw Ethernet is one line). Searches once a second for\n"
                 "--seconds (1-3600, default 3); --verbose adds the replies and the library's log. Exit status\n"
                 "1 when no device answered.",
                 "iface=* transport= seconds= verbose", runLdrpSearch);
// body= is accepted although the usage line leaves it out; the help text says why it is better
// avoided.
LANPROBE_COMMAND(ldrp_activate, "ldrp-activate",
                 "ldrp-activate --iface NAME --match SERIAL|MAC [--body-stdin] [--transport udp|raw|all] "
                 "[--seconds N] [--key HEX32] [--verbose]",
                 "Searches until the device whose serial number or MAC is --match answers, then sends it its\n"
                 "first credentials (a JSON object, AES-encrypted on the wire). The body comes from\n"
                 "LANPROBE_LDRP_BODY, from standard input with --body-stdin, or from a prompt; --body JSON also\n"
                 "works but shows it to every local user in the process list. It is never printed.\n"
                 "--key sets the AES key (32 hex digits) when the devices use another than the default.",
                 "iface=* match= body= body-stdin transport= seconds= key= verbose", runLdrpActivate);

} // namespace lanprobe
