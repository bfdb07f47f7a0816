// Search and connect many cameras with the program's workers: one fake TAVO
// LAN camera standing for N cameras answers the real device library's search
// from a peer namespace; the search worker evaluates the passes and the
// daemon pool connects every camera (scripted sessions, so the figures are
// the workers' own: search, evaluation, registry, pool).
//
// Most of the wall time is the search's fixed schedule (first pass at 1 s,
// evaluated 3 s later), so the figures are what comes after it: the time
// from the evaluation that registered the cameras to the last registration,
// and from there to the last connection; and the CPU time of every thread
// but the bench's polling one (the fake cameras' threads included) to
// registration and to connection. Memory and threads are given per camera
// as the difference between a run with N cameras and one with N/10
// (resident and virtual size after every camera is connected), which takes
// out what any run costs.
//
// Each run is a process of its own (a fresh registry and namespace); the
// runs alternate between the two sizes, several of each, and each figure is
// printed as min / median / max. Run by hand as root, not a test.
//
// usage: ipcquillet_search_bench [--cameras N (10..5000)] [--samples K (1..20)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

constexpr int kNotRoot = 77;

// A "Vm...:" figure of this process, in KiB.
long statusKiB(const char *field)
{
    long kib = 0;
    const size_t length = std::strlen(field);
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, field, length) == 0)
                kib = std::atol(line + length);
        }
        std::fclose(status);
    }
    return kib;
}

double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The process's CPU time without this (the polling) thread's.
double workerCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuMs(CLOCK_THREAD_CPUTIME_ID);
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

// The last evaluation the schedule holds at or before `elapsedMs`: passes
// at firstPass, firstPass + period, ..., each evaluated `evaluation` later.
qint64 scheduledEvaluationMs(const IPCSearchWorker::Timings &timings, qint64 elapsedMs)
{
    qint64 due = timings.firstPassMs + timings.evaluationMs;
    if (elapsedMs < due)
        return due;
    return due + (elapsedMs - due) / timings.periodMs * timings.periodMs;
}

// What one run reports to the parent, on one line.
struct RunFigures {
    double afterScheduleMs = 0; // last registration - the evaluation due
    double connectMs = 0;       // last connection - last registration
    double cpuRegisteredMs = 0;
    double cpuConnectedMs = 0;
    double residentKiB = 0;
    double virtualKiB = 0;
    double scheduleMs = 0;
    double threads = 0;
};

const char kResultTag[] = "run-figures";

// One run in this process; prints its figures for the parent. Exit status:
// 0, 1 (cameras missing), kNotRoot.
int runOnce(int argc, char **argv, int cameras)
{
    // Before any thread exists: everything sent stays in this process's own
    // namespace and the peer's.
    std::string whyNot;
    if (!quillet::test::isolateProcessNetwork(&whyNot)) {
        std::fprintf(stderr, "ipcquillet_search_bench: needs root for network namespaces: %s\n", whyNot.c_str());
        return kNotRoot;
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

    IPCEvent hub;
    NetSDKWorker sdkWorker(DeviceLibrary::sdk(), {});
    sdkWorker.start();
    const IPCSearchWorker::Timings timings; // the program's own schedule
    IPCSearchWorker search(&hub, DeviceLibrary::sdk(), timings);
    IPCDaemonWorker daemon;
    IPCWorker wiring(&hub, &daemon);
    const double cpuStart = workerCpuMs();
    QElapsedTimer clock;
    clock.start();
    search.start();
    wiring.start();

    const bool registered = pumpUntil([&] { return DeviceRegistry::all().size() >= cameras; }, 60000);
    const qint64 registeredMs = clock.elapsed();
    const double cpuRegistered = workerCpuMs() - cpuStart;
    const bool connected = pumpUntil([&] { return connectedCount(farm) >= cameras; }, 60000);
    const qint64 connectedMs = clock.elapsed();
    const double cpuConnected = workerCpuMs() - cpuStart;

    RunFigures figures;
    figures.scheduleMs = double(scheduledEvaluationMs(timings, registeredMs));
    figures.afterScheduleMs = double(registeredMs) - figures.scheduleMs;
    figures.connectMs = double(connectedMs - registeredMs);
    figures.cpuRegisteredMs = cpuRegistered;
    figures.cpuConnectedMs = cpuConnected;
    figures.residentKiB = double(statusKiB("VmRSS:"));
    figures.virtualKiB = double(statusKiB("VmSize:"));
    figures.threads = double(statusKiB("Threads:"));
    if (!registered || !connected) {
        std::fprintf(stderr, "ipcquillet_search_bench: %d cameras: %d registered, %d connected\n", cameras,
                     int(DeviceRegistry::all().size()), connectedCount(farm));
    }
    std::printf("%s %.3f %.3f %.3f %.3f %.0f %.0f %.0f %.0f\n", kResultTag, figures.afterScheduleMs, figures.connectMs,
                figures.cpuRegisteredMs, figures.cpuConnectedMs, figures.residentKiB, figures.virtualKiB,
                figures.scheduleMs, figures.threads);
    std::fflush(stdout);

    search.stop();
    wiring.stop();
    daemon.waitForDone();
    DeviceRegistry::clearForTest();
    sdkWorker.stop();
    peer.runInPeer([&] { lan.stop(); });
    return registered && connected ? 0 : 1;
}

// Runs this program again for one run of `cameras`; false (with the exit
// status) when the run failed.
bool runChild(const char *self, int cameras, RunFigures *figures, int *status)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const std::string count = std::to_string(cameras);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(self, self, "--one-run", count.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(got));
    close(pipeFds[0]);
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128;
    const size_t at = output.find(kResultTag);
    if (*status != 0 || at == std::string::npos)
        return false;
    return std::sscanf(output.c_str() + at + sizeof kResultTag - 1, "%lf %lf %lf %lf %lf %lf %lf %lf",
                       &figures->afterScheduleMs, &figures->connectMs, &figures->cpuRegisteredMs,
                       &figures->cpuConnectedMs, &figures->residentKiB, &figures->virtualKiB, &figures->scheduleMs,
                       &figures->threads) == 8;
}

void printSpread(const char *name, std::vector<double> values, const char *unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-34s %10.2f %10.2f %10.2f  %s\n", name, values.front(), values.at(values.size() / 2), values.back(),
                unit);
}

void usage(const char *program)
{
    std::printf("usage: %s [--cameras N (10..5000)] [--samples K (1..20)]\n", program);
}

bool parseCount(const char *text, int low, int high, int *value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = int(parsed);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int cameras = 500;
    int samples = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(argv[0]);
            return 0;
        }
        if (a == "--one-run" && i + 1 < argc) {
            int count = 0;
            if (!parseCount(argv[i + 1], 1, 5000, &count)) {
                std::fprintf(stderr, "ipcquillet_search_bench: bad camera count '%s'\n", argv[i + 1]);
                return 2;
            }
            return runOnce(argc, argv, count);
        }
        if ((a == "--cameras" || a == "--samples") && i + 1 < argc) {
            const bool isCameras = a == "--cameras";
            if (!parseCount(argv[i + 1], isCameras ? 10 : 1, isCameras ? 5000 : 20, isCameras ? &cameras : &samples)) {
                std::fprintf(stderr, "ipcquillet_search_bench: bad value for %s: '%s'\n", a.c_str(), argv[i + 1]);
                usage(argv[0]);
                return 2;
            }
            ++i;
            continue;
        }
        std::fprintf(stderr, "ipcquillet_search_bench: bad argument '%s'\n", a.c_str());
        usage(argv[0]);
        return 2;
    }

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "ipcquillet_search_bench: cannot find this program\n");
        return 1;
    }
    self[length] = '\0';

    // The small size takes out what any run costs (program, library,
    // threads), so the difference is what the cameras cost.
    const int small = cameras / 10;
    std::vector<RunFigures> large;
    std::vector<RunFigures> base;
    for (int sample = 0; sample < samples; ++sample) {
        for (const int count : {small, cameras}) {
            RunFigures figures;
            int status = 0;
            if (!runChild(self, count, &figures, &status)) {
                std::fprintf(stderr, "ipcquillet_search_bench: run of %d cameras failed (status %d)\n", count, status);
                return status == kNotRoot ? kNotRoot : 1;
            }
            (count == cameras ? large : base).push_back(figures);
        }
    }

    std::printf("search and connect, %d cameras (and %d for the memory difference), %d runs of each\n", cameras, small,
                samples);
    std::printf("  %-34s %10s %10s %10s\n", "figure", "min", "median", "max");
    std::vector<double> schedule, afterSchedule, connect, cpuRegistered, cpuConnected, cpuPerCamera;
    for (const RunFigures &f : large) {
        schedule.push_back(f.scheduleMs);
        afterSchedule.push_back(f.afterScheduleMs);
        connect.push_back(f.connectMs);
        cpuRegistered.push_back(f.cpuRegisteredMs);
        cpuConnected.push_back(f.cpuConnectedMs);
        cpuPerCamera.push_back(f.cpuConnectedMs * 1000.0 / cameras);
    }
    printSpread("schedule: evaluation due at", schedule, "ms (fixed wait, not work)");
    printSpread("registered after the evaluation", afterSchedule, "ms wall");
    printSpread("connected after registration", connect, "ms wall");
    printSpread("CPU until registered", cpuRegistered, "ms (worker threads, fake cameras included)");
    printSpread("CPU until connected", cpuConnected, "ms (worker threads, fake cameras included)");
    printSpread("CPU until connected per camera", cpuPerCamera, "us");
    // Per camera: each large run against the small run of its own round.
    std::vector<double> resident, virtualSize, threads;
    for (size_t i = 0; i < large.size(); ++i) {
        resident.push_back((large[i].residentKiB - base[i].residentKiB) / (cameras - small));
        virtualSize.push_back((large[i].virtualKiB - base[i].virtualKiB) / (cameras - small));
        threads.push_back((large[i].threads - base[i].threads) / (cameras - small));
    }
    printSpread("resident memory per camera", resident, "KiB");
    printSpread("virtual memory per camera", virtualSize, "KiB");
    printSpread("threads per camera", threads, "");
    return 0;
}
