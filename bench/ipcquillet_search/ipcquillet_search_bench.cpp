// Search and connect many cameras with the program's workers: one fake TAVO
// LAN camera standing for N cameras answers the real device library's search
// from a peer namespace; the search worker evaluates the passes and the
// daemon pool connects every camera (scripted sessions, so the figures are
// the workers' own: search, evaluation, registry, pool). Prints the time
// until all are registered and all are connected, and the memory used.
//
// usage: ipcquillet_search_bench [--cameras N (1..5000)]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "device_library.h"
#include "device_registry.h"
#include "fake_tavo_lan_camera.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_search_worker.h"
#include "ipc_worker.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "netsdk_worker.h"
#include "scripted_device.h"
#include "scripted_device_farm.h"
#include "setup_config.h"

namespace
{

long residentKiB()
{
    long kib = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kib = std::atol(line + 6);
        }
        std::fclose(status);
    }
    return kib;
}

int connectedCount(const ScriptedDeviceFarm &farm)
{
    int count = 0;
    for (const auto &device : farm.devices())
        count += device->getConnectStatus() == ChannelConnected ? 1 : 0;
    return count;
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void usage(const char *program)
{
    std::printf("usage: %s [--cameras N (1..5000)]\n", program);
}

} // namespace

int main(int argc, char **argv)
{
    int cameras = 500;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(argv[0]);
            return 0;
        }
        if (a == "--cameras" && i + 1 < argc) {
            cameras = std::atoi(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "ipcquillet_search_bench: bad argument '%s'\n", a.c_str());
        usage(argv[0]);
        return 2;
    }
    if (cameras < 1 || cameras > 5000) {
        std::fprintf(stderr, "ipcquillet_search_bench: bad camera count %d\n", cameras);
        return 2;
    }

    // Before any thread exists: everything sent stays in this process's own
    // namespace and the peer's.
    std::string whyNot;
    if (!quillet::test::isolateProcessNetwork(&whyNot)) {
        std::fprintf(stderr, "ipcquillet_search_bench: needs root for network namespaces: %s\n", whyNot.c_str());
        return 77;
    }
    QCoreApplication app(argc, argv);
    quillet::test::NetnsPeer peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "ipcquillet_search_bench: %s\n", peer.error().c_str());
        return 1;
    }

    quillet::test::FakeTavoLanOptions options;
    options.interfaceName = peer.peerInterface();
    options.multicast = false;
    options.raw = false;
    options.serials.clear();
    for (int i = 0; i < cameras; ++i) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "QS%010d", i);
        options.serials.push_back(serial);
    }
    quillet::test::FakeTavoLanCamera lan(options);
    bool started = false;
    peer.runInPeer([&] { started = lan.start(); });
    if (!started) {
        std::fprintf(stderr, "ipcquillet_search_bench: fake cameras: %s\n", lan.error().c_str());
        return 1;
    }

    SetupConfig::resetToDefaults();
    SetupConfig::enableBCSearch = 1;
    SetupConfig::autoSearch = 1;
    ScriptedDeviceFarm farm;
    const long rssBefore = residentKiB();

    IPCEvent hub;
    NetSDKWorker sdkWorker(DeviceLibrary::sdk(), {});
    sdkWorker.start();
    IPCSearchWorker::Timings timings; // the program's own timing
    IPCSearchWorker search(&hub, DeviceLibrary::sdk(), timings);
    IPCDaemonWorker daemon;
    IPCWorker wiring(&hub, &daemon);
    QElapsedTimer clock;
    clock.start();
    search.start();
    wiring.start();

    const bool registered = pumpUntil([&] { return DeviceRegistry::all().size() >= cameras; }, 60000);
    const qint64 registeredMs = clock.elapsed();
    const bool connected = pumpUntil([&] { return connectedCount(farm) >= cameras; }, 60000);
    const qint64 connectedMs = clock.elapsed();
    const long rssAfter = residentKiB();

    std::printf("cameras                 %d\n", cameras);
    std::printf("registered              %d%s in %lld ms (passes at 1 s, 6 s, ..., each evaluated 3 s later)\n",
                int(DeviceRegistry::all().size()), registered ? "" : " (incomplete)", (long long)registeredMs);
    std::printf("connected by the pool   %d%s in %lld ms\n", connectedCount(farm), connected ? "" : " (incomplete)",
                (long long)connectedMs);
    std::printf("resident memory         %ld KiB before, %ld KiB after (%ld KiB, %.1f KiB per camera)\n", rssBefore,
                rssAfter, rssAfter - rssBefore, double(rssAfter - rssBefore) / cameras);

    search.stop();
    wiring.stop();
    daemon.waitForDone();
    DeviceRegistry::clearForTest();
    sdkWorker.stop();
    peer.runInPeer([&] { lan.stop(); });
    return registered && connected ? 0 : 1;
}
