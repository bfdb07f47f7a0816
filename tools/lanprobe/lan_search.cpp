/*
 * Starts the LAN service, sends searches and collects the replies that cameras give. Replies come
 * in through a callback that reads the serial number, address and MAC from the body and keeps one
 * entry per serial number and transport, while the searching thread repeats the search and waits.
 * The two sides share a list and a listener behind one mutex. startLan() has to succeed before
 * searchFor() or findCamera() is called, and stopping the service is left to the caller. The
 * remaining functions convert transport names, JSON text and result codes.
 */
#include "lan_search.h"
#include "value_checks.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace lanprobe
{

namespace
{

// How long a search waits for the LAN service to be able to send.
constexpr std::chrono::seconds kReadyWait{5};

// Guards the list and the listener below, which the reply callback and the searching thread both
// use.
std::mutex g_mutex;
std::vector<FoundCamera> g_found;
// Null when nobody wants to hear of new cameras; searchFor() resets it before returning, so a late
// reply does not reach a listener whose search is over.
void (*g_onNew)(const FoundCamera &) = nullptr;

// A raw Ethernet sender is shown as the six bytes of its MAC. Otherwise the first four bytes are
// the IPv4 address and the next two the port in network byte order: 0x1f 0x90 prints as 8080.
std::string senderText(const tav_lan_addr_s &addr)
{
    char text[64];
    if (addr.kind == TAV_LAN_SRV_LDRP) {
        snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", addr.addr[0], addr.addr[1], addr.addr[2],
                 addr.addr[3], addr.addr[4], addr.addr[5]);
    } else {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, addr.addr, ip, sizeof ip);
        uint16_t port;
        std::memcpy(&port, addr.addr + 4, 2);
        snprintf(text, sizeof text, "%s:%u", ip, ntohs(port));
    }
    return text;
}

void onSearchReply(tav_lan_srv_e kind, char *body, int length, void *lanAddr, int recordSize)
{
    // The size must equal the structure's, because the record is copied whole below and later
    // handed back to the library as the address to answer.
    if (body == nullptr || length <= 0 || lanAddr == nullptr || recordSize != static_cast<int>(sizeof(tav_lan_addr_s)))
        return;
    // Stops at a zero byte within the length, or at the length itself when the body has no
    // terminator.
    const std::string text(body, strnlen(body, static_cast<size_t>(length)));
    FoundCamera camera;
    camera.serial = jsonValue(text, "SerialNo");
    if (camera.serial.empty())
        return;
    camera.address = jsonValue(text, "Address");
    camera.mac = jsonValue(text, "MAC");
    camera.kind = kind;
    std::memcpy(&camera.record, lanAddr, sizeof camera.record);
    camera.from = senderText(camera.record);
    std::lock_guard<std::mutex> lock(g_mutex);
    // An entry is identified by serial number and transport together. A repeated reply refreshes
    // it in place and returns, so the listener hears of each pair once per search even though
    // searches go out every second.
    for (FoundCamera &known : g_found) {
        if (known.serial == camera.serial && known.kind == camera.kind) {
            known = camera; // the latest record is the one to answer
            return;
        }
    }
    g_found.push_back(camera);
    if (g_onNew)
        g_onNew(camera);
}

} // namespace

const char *transportName(uint32_t kind)
{
    switch (kind) {
    case TAV_LAN_SRV_BROADCAST:
        return "broadcast";
    case TAV_LAN_SRV_MULTICAST:
        return "multicast";
    case TAV_LAN_SRV_LDRP:
        return "raw";
    default:
        return "?";
    }
}

// Combines comma-separated words into a bit mask: "broadcast,raw" sets two bits. The loop also
// runs when `start` equals the length, so the empty word after the comma in "raw," is seen and
// makes the result 0, as does an empty text.
unsigned abilityFromText(const std::string &text)
{
    unsigned ability = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (word == "broadcast")
            ability |= TAV_LAN_SRV_BROADCAST;
        else if (word == "multicast")
            ability |= TAV_LAN_SRV_MULTICAST;
        else if (word == "raw")
            ability |= TAV_LAN_SRV_LDRP;
        else if (word == "all")
            ability |= TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST | TAV_LAN_SRV_LDRP;
        else
            return 0;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ability;
}

bool startLan(unsigned ability)
{
    if ((ability & TAV_LAN_SRV_LDRP) && !rawEthernetPermitted()) {
        // With raw as the only transport nothing would be left to search with, so this fails; in a
        // mix, only the raw bit is dropped and the others go on.
        if (ability == TAV_LAN_SRV_LDRP) {
            std::fprintf(stderr, "lanprobe: cannot use raw Ethernet: %s\n", kRawEthernetOffReason);
            return false;
        }
        std::fprintf(stderr, "lanprobe: raw Ethernet is off: %s; using UDP only\n", kRawEthernetOffReason);
        ability &= ~static_cast<unsigned>(TAV_LAN_SRV_LDRP);
    }
    const int rc = TAVO_StartLanService(ability, &onSearchReply);
    if (rc != TAV_RET_OK) {
        std::fprintf(stderr, "lanprobe: the LAN service did not start (%d)\n", rc);
        return false;
    }
    return true;
}

// Runs one search of `seconds` and returns what was found. Both `onNew` and `until` are called
// with the mutex held, so they must not lock it or search again. An empty list means either that
// no camera answered or that no search could be sent.
std::vector<FoundCamera> searchFor(int seconds, void (*onNew)(const FoundCamera &),
                                   bool (*until)(const std::vector<FoundCamera> &, const void *), const void *context)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Results of an earlier search are dropped before the first request goes out, so the list
        // holds only replies that arrived since then.
        g_found.clear();
        g_onNew = onNew;
    }
    // The service opens its sockets per adapter on its own threads after it
    // started; until then a search sends nothing. The time asked for counts
    // from the first search that went out.
    const auto readyBy = std::chrono::steady_clock::now() + kReadyWait;
    int rc = TAVO_LanSearchOnce();
    while (rc != TAV_RET_OK && std::chrono::steady_clock::now() < readyBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rc = TAVO_LanSearchOnce();
    }
    if (rc != TAV_RET_OK) {
        std::fprintf(stderr, "lanprobe: no search could be sent within %lld s (%d): no usable network interface?\n",
                     static_cast<long long>(kReadyWait.count()), rc);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_onNew = nullptr;
        return {};
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto nextSearch = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        if (std::chrono::steady_clock::now() >= nextSearch) {
            TAVO_LanSearchOnce();
            // Counts on from the planned time and not from now, so the 50 ms sleeps do not add up
            // to a drift. With 3 seconds, searches go out at about 0, 1 and 2.
            nextSearch += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (until != nullptr) {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (until(g_found, context))
                break;
        }
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_onNew = nullptr;
    return g_found;
}

// Looks for the first quoted occurrence of the key and takes the value after the next colon; it
// does not build a tree. A string comes back without its quotes, anything else as its raw text:
// "Port" in {"Port":80} gives 80. A missing key and an empty string both give an empty result.
std::string jsonValue(const std::string &json, const std::string &key)
{
    const std::string pattern = "\"" + key + "\"";
    size_t at = json.find(pattern);
    if (at == std::string::npos)
        return {};
    at = json.find(':', at + pattern.size());
    if (at == std::string::npos)
        return {};
    at = json.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos)
        return {};
    if (json[at] == '"') {
        const size_t end = json.find('"', at + 1);
        return end == std::string::npos ? std::string() : json.substr(at + 1, end - at - 1);
    }
    const size_t end = json.find_first_of(",}", at);
    return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string jsonEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

// Waits until the camera has answered on one of the wanted transports, then picks among the
// replies that are in: broadcast first, then multicast, then raw. As the wait ends at the first
// match, a preferred transport that answers later is not waited for.
bool findCamera(const std::string &serial, int seconds, unsigned preferKinds, FoundCamera *out)
{
    // `until` is a plain function pointer, so the lambda cannot capture; what it needs travels
    // through the context pointer. This object outlives the search that uses it.
    struct Wanted {
        std::string serial;
        unsigned kinds;
    } wanted{serial, preferKinds};
    auto found = [](const std::vector<FoundCamera> &all, const void *context) {
        const auto *w = static_cast<const Wanted *>(context);
        for (const FoundCamera &camera : all)
            if (camera.serial == w->serial && (camera.kind & w->kinds))
                return true;
        return false;
    };
    const std::vector<FoundCamera> all = searchFor(seconds, nullptr, found, &wanted);
    for (uint32_t kind : {TAV_LAN_SRV_BROADCAST, TAV_LAN_SRV_MULTICAST, TAV_LAN_SRV_LDRP}) {
        if (!(kind & preferKinds))
            continue;
        for (const FoundCamera &camera : all) {
            if (camera.serial == serial && camera.kind == kind) {
                *out = camera;
                return true;
            }
        }
    }
    return false;
}

// Prints the result with its meaning and turns it into an exit status, 0 for success and 1 for the
// rest. A code without a name of its own here is reported as refused by the device.
int reportResult(const std::string &serial, const char *what, int result)
{
    const char *meaning = result == TAV_RET_OK              ? "ok"
                          : result == TAV_RET_NO_RESPONSE   ? "no response"
                          : result == TAV_RET_SEND_FAILED   ? "send failed"
                          : result == TAV_RET_INVALID_PARAM ? "invalid argument"
                                                            : "refused by the device";
    std::printf("%s %s: result %d (%s)\n", serial.c_str(), what, result, meaning);
    return result == TAV_RET_OK ? 0 : 1;
}

} // namespace lanprobe
