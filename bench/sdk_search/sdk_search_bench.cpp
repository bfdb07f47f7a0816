// One LAN search pass of camwire's SDK answered by many fake TAVO cameras in
// a peer network namespace, for each camera count asked for. Prints per
// count:
//  - the time from the fake cameras' last reply sent (a timestamp the fake
//    reports) to the last record the SDK merged, over every transport;
//  - the time from the pass to the last merged record, and to the last
//    camera not seen before;
//  - the CPU time of the pass: the process's CPU from the pass until the
//    records stopped, less what the idle process burns in the same time
//    (measured just before), so fixed waits cost nothing;
//  - the peak resident memory of the process during the pass.
// The tally of records is a few atomic operations per record (no lock, no
// wake-up), and a camera counts once whichever transport reported it first,
// so the expected count does not depend on which transport wins a race.
// The cameras answer all at once (no spread in time: the worst case) and say
// whether they sent every reply, so that a loss on their side is not charged
// to the receiver.
//
// usage: sdk_search_bench [--cameras N[,N...] (1..10000, default 250,1000,4000)]
//                         [--transports any of bmr, default bmr]
//
// Root only: the bench moves itself into a private network namespace before
// anything else, joins it to a peer namespace by a veth pair, and removes
// both when it ends. Each count runs in a process of its own. Every wait is
// bounded.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "process_runner.h"

namespace
{

using Clock = std::chrono::steady_clock;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Peak resident set size, in KiB, since the last resetPeakMemory().
long peakMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool waitForFile(const std::string &path, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int64_t readNumber(const std::string &path)
{
    std::ifstream in(path);
    long long value = -1;
    in >> value;
    return value;
}

// A search reply body as the fake cameras send it.
std::string searchReply(int i)
{
    char serial[32];
    std::snprintf(serial, sizeof serial, "QB%010d", i);
    return std::string("{\"DeviceType\":\"IPC\",\"SerialNo\":\"") + serial +
           "\",\"CloudID\":\"C\",\"DeviceModel\":\"QC-FAKE-4MP\",\"DeviceName\":\"IPC\",\"DHCP\":0,"
           "\"Address\":\"198.18.0.2\",\"Submask\":\"255.255.255.0\",\"GateWay\":\"198.18.0.254\","
           "\"DNS\":\"198.18.0.254\",\"MAC\":\"02:00:00:00:00:01\",\"SoftwareVersion\":\"01.06.60\","
           "\"NetInterface\":\"eth0\",\"RTSPPort\":554,\"HTTPPort\":80,\"StreamCount\":2,"
           "\"StreamNumPerChannel\":2,\"LensCount\":1,\"Status\":8}";
}

// Records reported: a few atomics per record, called on the library threads.
class Tally
{
  public:
    explicit Tally(int cameras) : seen_(new std::atomic<bool>[size_t(cameras)]), cameras_(cameras) { clear(); }

    void add(const char *serial, size_t width)
    {
        records_.fetch_add(1, std::memory_order_relaxed);
        const int64_t now = nowNs();
        lastRecordNs_.store(now, std::memory_order_relaxed);
        const int i = indexOf(serial, width);
        if (i >= 0 && !seen_[size_t(i)].exchange(true, std::memory_order_relaxed)) {
            camerasSeen_.fetch_add(1, std::memory_order_relaxed);
            lastNewNs_.store(now, std::memory_order_relaxed);
        }
    }
    void clear()
    {
        for (int i = 0; i < cameras_; ++i)
            seen_[size_t(i)] = false;
        records_ = 0;
        camerasSeen_ = 0;
        lastRecordNs_ = 0;
        lastNewNs_ = 0;
    }
    int cameras() const { return camerasSeen_.load(); }
    long records() const { return records_.load(); }
    int64_t lastRecordNs() const { return lastRecordNs_.load(); }
    int64_t lastNewNs() const { return lastNewNs_.load(); }

  private:
    // "QB" and ten digits: the camera's index, or -1.
    int indexOf(const char *serial, size_t width) const
    {
        if (width < 12 || serial[0] != 'Q' || serial[1] != 'B')
            return -1;
        long value = 0;
        for (int k = 2; k < 12; ++k) {
            if (serial[k] < '0' || serial[k] > '9')
                return -1;
            value = value * 10 + (serial[k] - '0');
        }
        return value < cameras_ ? int(value) : -1;
    }

    std::unique_ptr<std::atomic<bool>[]> seen_;
    const int cameras_;
    std::atomic<long> records_{0};
    std::atomic<int> camerasSeen_{0};
    std::atomic<int64_t> lastRecordNs_{0};
    std::atomic<int64_t> lastNewNs_{0};
};

// Polls (5 ms) until `done` holds or the deadline passes.
template <typename Done> bool pollUntil(Done done, Clock::time_point deadline)
{
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

double ms(int64_t ns)
{
    return double(ns) / 1e6;
}

int runOneCount(int argc, char **argv, int cameras, const std::string &transports)
{
    // Before any thread exists: everything this process sends stays in its
    // own namespace and the peer's.
    std::string whyNot;
    if (!quillet::test::isolateProcessNetwork(&whyNot)) {
        std::fprintf(stderr, "sdk_search_bench: needs root for network namespaces: %s\n", whyNot.c_str());
        return 77;
    }
    QCoreApplication app(argc, argv);

    quillet::test::NetnsPeer peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "sdk_search_bench: %s\n", peer.error().c_str());
        return 1;
    }
    char readyTemplate[] = "/tmp/sdk_search_bench.XXXXXX";
    const char *dir = mkdtemp(readyTemplate);
    if (dir == nullptr)
        return 1;
    const std::string ready = std::string(dir) + "/ready";
    pid_t fake =
        peer.spawnInPeer({FAKE_CAMERAS_PATH, peer.peerInterface(), std::to_string(cameras), transports, ready});
    int status = 1;
    Tally tally(cameras);
    do {
        if (fake < 0 || !waitForFile(ready, 10000)) {
            std::fprintf(stderr, "sdk_search_bench: the fake cameras did not start\n");
            break;
        }
        QObject::connect(KNetSdk::Instance(), &KNetSdk::sig_deviceSrched,
                         [&tally](const KDevSrchUserData &r) { tally.add(r.SerialNo, sizeof(r.SerialNo)); });
        KNetSdk *sdk = KNetSdk::Instance();
        sdk->checkNpcap();
        // No LDRP transports: the pass measured is the TAVO search alone.
        if (sdk->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 0) != RetSuccess) {
            std::fprintf(stderr, "sdk_search_bench: SDK start-up failed\n");
            break;
        }
        // Warm-up passes: the LAN service has found the interface and every
        // transport answers.
        const auto warmDeadline = Clock::now() + std::chrono::seconds(10);
        while (tally.cameras() < cameras && Clock::now() < warmDeadline) {
            sdk->lanSearchOnce();
            pollUntil([&] { return tally.cameras() >= cameras; }, Clock::now() + std::chrono::milliseconds(1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The measured pass starts from an empty cache, as the first pass of a
        // session does.
        KNetSdkImpl::instance()->clearSearchCache();
        tally.clear();

        // What the idle process burns (library threads, this poll loop).
        const double idleCpu0 = cpuSeconds();
        const int64_t idle0 = nowNs();
        pollUntil([] { return false; }, Clock::now() + std::chrono::milliseconds(500));
        const double idleRate = (cpuSeconds() - idleCpu0) / (double(nowNs() - idle0) / 1e9);

        resetPeakMemory();
        const double cpu0 = cpuSeconds();
        const int64_t t0 = nowNs();
        sdk->lanSearchOnce();
        const bool all =
            pollUntil([&] { return tally.cameras() >= cameras; }, Clock::now() + std::chrono::milliseconds(5000));
        // The rest of the burst: records until none came for 300 ms.
        const auto quietDeadline = Clock::now() + std::chrono::seconds(10);
        pollUntil([&] { return nowNs() - std::max(tally.lastRecordNs(), t0) > 300000000; }, quietDeadline);
        const double cpu1 = cpuSeconds();
        const int64_t t1 = nowNs();
        const long peakKiB = peakMemoryKiB();
        // The fake renews its last-reply time every 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t lastReply = readNumber(ready + ".last");
        sdk->release();
        std::fflush(stdout);
        quillet::test::stopProgram(fake);
        fake = -1;

        const double passCpuMs = ((cpu1 - cpu0) - idleRate * (double(t1 - t0) / 1e9)) * 1000.0;
        std::printf("== cameras %d, transports %s\n", cameras, transports.c_str());
        std::printf("cameras reported %d of %d%s, records %ld\n", tally.cameras(), cameras,
                    all ? "" : " (replies lost)", tally.records());
        if (lastReply > t0)
            std::printf("last reply sent -> last record merged: %.1f ms\n", ms(tally.lastRecordNs() - lastReply));
        else
            std::printf("last reply sent -> last record merged: unknown (the fake reported no reply)\n");
        std::printf("pass -> last record merged: %.1f ms, pass -> last new camera: %.1f ms\n",
                    ms(tally.lastRecordNs() - t0), ms(tally.lastNewNs() - t0));
        std::printf("pass cpu: %.1f ms (process %.1f ms less idle %.2f%% of a core over %.0f ms)\n", passCpuMs,
                    (cpu1 - cpu0) * 1000.0, idleRate * 100.0, ms(t1 - t0));
        std::printf("peak memory during the pass: %.1f MiB\n", double(peakKiB) / 1024.0);
        std::fflush(stdout);
        // Where lost replies went (counters since the bench began, warm-up
        // passes included): this namespace's UDP receive-buffer overflows and the
        // interface's receive drops.
        if (!all) {
            std::system("awk '/^Udp:/ {n++} /^Udp:/ && n==2 {print \"udp in\", $2, \"rcvbuf errors\", $6}' "
                        "/proc/self/net/snmp");
            std::system("awk 'NR>2 {print \"dev\", $1, \"rx packets\", $3, \"rx drop\", $5}' /proc/self/net/dev");
        }
        // The SDK's own share: the replies of every transport handed straight
        // to the merge, without sockets or library threads.
        KNetSdkImpl::instance()->clearSearchCache();
        std::vector<std::string> bodies;
        for (int i = 0; i < cameras; ++i)
            bodies.push_back(searchReply(i) + '\0');
        const char address[32] = {};
        const int kinds[] = {1, 2, 4};
        int replies = 0;
        const double mergeCpu0 = cpuSeconds();
        for (int kind : kinds) {
            if (transports.find(kind == 1 ? 'b' : kind == 2 ? 'm' : 'r') == std::string::npos)
                continue;
            for (const std::string &body : bodies)
                KNetSdkImpl::instance()->handleTAVOSerchCallback(kind, body.c_str(), int(body.size()), address, 32);
            replies += cameras;
        }
        const double mergeMs = (cpuSeconds() - mergeCpu0) * 1000.0;
        std::printf("sdk merge alone: %.2f us per reply (%.1f ms cpu for %d replies)\n", mergeMs * 1000.0 / replies,
                    mergeMs, replies);
        status = all ? 0 : 3;
    } while (false);

    if (fake > 0)
        quillet::test::stopProgram(fake);
    unlink((ready + ".last").c_str());
    unlink(ready.c_str());
    rmdir(dir);
    return status;
}

bool parseCounts(const std::string &text, std::vector<int> *counts)
{
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char *end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || n < 1 || n > 10000)
            return false;
        counts->push_back(int(n));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return !counts->empty();
}

void usage(FILE *to, const char *program)
{
    std::fprintf(to, "usage: %s [--cameras N[,N...] (1..10000, default 250,1000,4000)] [--transports bmr]\n", program);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> counts;
    std::string transports = "bmr";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout, argv[0]);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sdk_search_bench: %s needs a value\n", a.c_str());
            usage(stderr, argv[0]);
            return 2;
        }
        const std::string value = argv[++i];
        if (a == "--cameras" && parseCounts(value, &counts))
            continue;
        if (a == "--transports" && !value.empty() && value.find_first_not_of("bmr") == std::string::npos) {
            transports = value;
            continue;
        }
        std::fprintf(stderr, "sdk_search_bench: bad %s %s\n", a.c_str(), value.c_str());
        usage(stderr, argv[0]);
        return 2;
    }
    if (counts.empty())
        counts = {250, 1000, 4000};
    if (counts.size() == 1)
        return runOneCount(argc, argv, counts[0], transports);

    // One process per count: fresh SDK, fresh namespaces, its own peak memory.
    int status = 0;
    for (int count : counts) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            const std::string countText = std::to_string(count);
            execl("/proc/self/exe", argv[0], "--cameras", countText.c_str(), "--transports", transports.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
            status = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 1;
    }
    return status;
}
