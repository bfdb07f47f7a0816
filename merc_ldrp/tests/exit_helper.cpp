// A program that ends while merc_ldrp's transports still run, for the exit
// test: the library must stop and join its threads at process exit, and no
// thread may call back into the program after its statics are gone.
//
//   merc_ldrp_exit_helper running   sniffer and UDP service up at exit
//   merc_ldrp_exit_helper vanished  the sniffer's adapter went away first,
//                                   so its capture thread has already ended
//   merc_ldrp_exit_helper idle      initialised, nothing started
//
// The program first moves into a network namespace of its own (it must run
// as root) and makes a veth pair there, so nothing it sends leaves it and
// everything it made goes away with it. Exit status 0 when the scenario was
// set up; the library's log lines written after main returned are printed as
// "after main: <line>" and lines arriving after the program's statics were
// destroyed as "log after exit: <line>".
#include "merc_ldrp.h"
#include "netns_isolation.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kLifetimeLimitS = 60;
const char kLocalIface[] = "ldrpx0";
const char kPeerIface[] = "ldrpx1";

std::atomic<bool> mainReturned{false};

// The log lines, in a static that is destroyed at exit like any program's.
struct LogBook {
    std::mutex mutex;
    std::vector<std::string> lines;
    ~LogBook() { destroyed = true; }
    static std::atomic<bool> destroyed;
};
std::atomic<bool> LogBook::destroyed{false};

LogBook &book()
{
    static LogBook instance;
    return instance;
}

// A static made after the library started, as a program's logger or Qt makes
// theirs late: it is destroyed before every earlier static, and the library's
// threads must be gone by then too.
struct LateStatic {
    ~LateStatic() { LogBook::destroyed = true; }
};

void onLog(uint8_t, const char *line)
{
    if (LogBook::destroyed.load()) {
        // A library thread is still calling back after the program's statics are gone.
        std::printf("log after exit: %s", line);
        std::fflush(stdout);
        return;
    }
    if (mainReturned.load()) {
        std::printf("after main: %s", line);
        std::fflush(stdout);
    }
    LogBook &b = book();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.lines.emplace_back(line);
}

bool logged(const char *text)
{
    LogBook &b = book();
    std::lock_guard<std::mutex> lock(b.mutex);
    for (const std::string &line : b.lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool waitLogged(const char *text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (logged(text))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return logged(text);
}

int32_t nicInfo(const char *iface, mer_nic_info_s *info)
{
    ifaddrs *list = nullptr;
    if (!iface || !info || getifaddrs(&list) != 0)
        return 103;
    bool found = false;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || std::strcmp(entry->ifa_name, iface) != 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
            inet_ntop(AF_INET, &in->sin_addr, info->ip, sizeof info->ip);
            found = true;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
            std::memcpy(info->mac, ll->sll_addr, 6);
        }
    }
    freeifaddrs(list);
    return found ? 100 : 255;
}

int fail(const char *why)
{
    std::fprintf(stderr, "exit helper: %s\n", why);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    alarm(kLifetimeLimitS); // never outlive a stuck test
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "running" && mode != "vanished" && mode != "idle")
        return fail("mode: running | vanished | idle");
    if (!quillet::test::isolateProcessWithVeth(kLocalIface, kPeerIface, "198.18.0.1/24"))
        return fail("cannot make a private network namespace (not root?)");
    book();
    const merc_ldrp_ops_s ops{&onLog, nullptr, &nicInfo};
    if (merc_ldrp_init(&ops) != 100)
        return fail("init");
    if (mode != "idle") {
        if (merc_ldrp_start(MER_LDRP_TYPE_SNIFFER, kLocalIface) != 100)
            return fail("sniffer start");
        if (merc_ldrp_start(MER_LDRP_TYPE_BROADCAST, kLocalIface) != 100)
            return fail("broadcast start");
        if (!waitLogged("capture 0x", 10000))
            return fail("capture thread start");
    }
    if (mode == "vanished") {
        quillet::test::runIp({"link", "del", kLocalIface}); // pulls the adapter from under the capture
        if (!waitLogged(" exit", 20000))
            return fail("capture thread did not end with its adapter");
    }
    static LateStatic late;
    (void)late;
    std::printf("scenario %s set up\n", mode.c_str());
    std::fflush(stdout);
    mainReturned = true;
    return 0;
}
