// One LAN search pass of camwire's SDK answered by many fake TAVO cameras in
// a peer network namespace. Prints the time from the pass until every camera
// has been reported, and the CPU time the process spent on the pass. The
// cameras answer all at once (no spread in time: the worst case), and say
// whether they sent every reply, so that a loss on their side is not charged
// to the receiver.
//
// Root only: the bench moves itself into a private network namespace before
// anything else, joins it to a peer namespace by a veth pair, and removes
// both when it ends. Every wait is bounded.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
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

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// Distinct serial numbers reported so far.
class Tally
{
  public:
    void add(const char *serial, size_t width)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++reports;
        if (serials.insert(std::string(serial, strnlen(serial, width))).second)
            lastNew = Clock::now();
        changed.notify_all();
    }
    // Waits until `count` cameras were reported or the deadline passes.
    bool waitFor(size_t count, Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_until(lock, deadline, [&] { return serials.size() >= count; });
    }
    size_t cameras()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return serials.size();
    }
    size_t reportCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    // When the last camera not seen before was reported.
    Clock::time_point lastNewCamera()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastNew;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        serials.clear();
        reports = 0;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> serials;
    size_t reports = 0;

    Clock::time_point lastNew;
};

} // namespace

int main(int argc, char **argv)
{
    int cameras = 1000;
    std::string transports = "bmr";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--cameras")
            cameras = std::atoi(argv[i + 1]);
        else if (a == "--transports")
            transports = argv[i + 1];
    }
    if (cameras < 1 || cameras > 10000 || transports.find_first_not_of("bmr") != std::string::npos ||
        transports.empty()) {
        std::fprintf(stderr, "usage: %s [--cameras N (1..10000)] [--transports bmr]\n", argv[0]);
        return 2;
    }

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
    Tally tally;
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
        // Warm-up pass: the LAN service has found the interface and every
        // transport answers.
        const auto warmDeadline = Clock::now() + std::chrono::seconds(10);
        while (tally.cameras() < size_t(cameras) && Clock::now() < warmDeadline) {
            sdk->lanSearchOnce();
            tally.waitFor(size_t(cameras), Clock::now() + std::chrono::milliseconds(1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The measured pass starts from an empty cache, as the first pass of a
        // session does.
        KNetSdkImpl::instance()->clearSearchCache();
        tally.clear();

        const double cpu0 = cpuSeconds();
        const auto t0 = Clock::now();
        sdk->lanSearchOnce();
        const bool all = tally.waitFor(size_t(cameras), t0 + std::chrono::seconds(3));
        const auto t1 = Clock::now();
        // Let the rest of the burst (the other transports' replies) arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const double cpu1 = cpuSeconds();
        sdk->release();
        // The fake cameras report whether they sent every reply.
        std::fflush(stdout);
        quillet::test::stopProgram(fake);
        fake = -1;

        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double lastMs = std::chrono::duration<double, std::milli>(tally.lastNewCamera() - t0).count();
        std::printf("cameras %d, transports %s\n", cameras, transports.c_str());
        if (all)
            std::printf("reported %d of %d cameras in %.1f ms\n", cameras, cameras, ms);
        else
            std::printf("reported %zu of %d cameras, the last new one after %.1f ms (waited %.0f ms: replies lost)\n",
                        tally.cameras(), cameras, lastMs, ms);
        std::printf("records reported %zu\n", tally.reportCount());
        std::printf("cpu time of the pass %.1f ms (until every camera was reported, plus 1000 ms of late replies)\n",
                    (cpu1 - cpu0) * 1000.0);
        // Where lost replies went (counters since the bench began, warm-up
        // passes included): this namespace's UDP receive-buffer overflows and the
        // interface's receive drops.
        std::fflush(stdout);
        std::system(
            "awk '/^Udp:/ {n++} /^Udp:/ && n==2 {print \"udp in\", $2, \"rcvbuf errors\", $6}' /proc/self/net/snmp");
        std::system("awk 'NR>2 {print \"dev\", $1, \"rx packets\", $3, \"rx drop\", $5}' /proc/self/net/dev");
        // The SDK's own share: the same number of replies handed straight to
        // the merge, without sockets or library threads.
        KNetSdkImpl::instance()->clearSearchCache();
        std::vector<std::string> bodies;
        for (int i = 0; i < cameras; ++i)
            bodies.push_back(searchReply(i));
        const char address[32] = {};
        const double mergeCpu0 = cpuSeconds();
        const auto m0 = Clock::now();
        for (const std::string &body : bodies)
            KNetSdkImpl::instance()->handleTAVOSerchCallback(1, body.c_str(), int(body.size()), address, 32);
        const double mergeUs = std::chrono::duration<double, std::micro>(Clock::now() - m0).count();
        std::printf("sdk merge alone: %.1f us per reply (%.1f ms cpu for %d replies)\n", mergeUs / cameras,
                    (cpuSeconds() - mergeCpu0) * 1000.0, cameras);
        status = all ? 0 : 3;
    } while (false);

    if (fake > 0)
        quillet::test::stopProgram(fake);
    unlink(ready.c_str());
    rmdir(dir);
    return status;
}
