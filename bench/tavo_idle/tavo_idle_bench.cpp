// Idle cost of connected TAVO sessions. A child process runs N fake cameras
// on loopback (keepalive every 2 s); this process opens, per camera, the
// command session (channel 2) and the stream session (channel 0, media off)
// as the program does, switches media off on the stream sessions as camwire
// does, waits until all are connected, then sits idle and
// reports its own CPU time and context switches, in total and per thread
// kind (threads told apart by the system call they wait in).
#include "../support/bench_args.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fake_tavo_camera.h"
#include "tavolink.h"

namespace
{

// Only ever goes up, so a session that reconnects is counted again. Atomic because main polls it
// while the library may call onConnect from its own threads.
std::atomic<int> g_connected{0};

void onConnect(void *, int state, void *)
{
    if (state == TAV_CONN_CONNECTED)
        ++g_connected;
}

// One reading of a thread from /proc. The counters run from the thread's start, so measure
// subtracts two readings. A syscallNo of -1 means nothing was read and -2 that the thread was
// running; kindOf puts both under "other".
struct ThreadSample {
    long syscallNo = -1;
    unsigned long long ticks = 0;
    unsigned long long vcsw = 0;
    unsigned long long ivcsw = 0;
};

// Returns one sample per thread id, or an empty map when the directory does not open. A thread
// that ends during the walk leaves files that no longer read, and its fields keep their defaults.
std::map<int, ThreadSample> sampleThreads()
{
    std::map<int, ThreadSample> out;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const int tid = atoi(e->d_name);
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        ThreadSample s;
        {
            std::ifstream f(base + "/syscall");
            std::string first;
            // The first word is a call number or "running", which atol would turn into 0, the
            // number of read on x86-64.
            if (f >> first)
                s.syscallNo = first == "running" ? -2 : atol(first.c_str());
        }
        {
            // Run time in ns, exact (stat's ticks round each thread to 10 ms).
            std::ifstream f(base + "/schedstat");
            // Only the first number is taken, the time spent on a CPU. It is in nanoseconds
            // despite the field's name, hence the 1e9 in measure.
            f >> s.ticks;
        }
        {
            std::ifstream f(base + "/status");
            std::string line;
            while (std::getline(f, line)) {
                // rfind at position 0 tests for a prefix, so the nonvoluntary line does not match
                // here. 24 and 27 are the lengths of the two labels with their colon; stoull skips
                // the tab after them.
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    s.vcsw = std::stoull(line.substr(24));
                else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    s.ivcsw = std::stoull(line.substr(27));
            }
        }
        out[tid] = s;
    }
    closedir(dir);
    return out;
}

// The numbers are those of x86-64: 7 is poll, 202 futex, 35 nanosleep and 230 clock_nanosleep.
// Another architecture numbers its calls differently and would need its own table.
const char *kindOf(long syscallNo)
{
    switch (syscallNo) {
    case 7:
        return "poll (receive)";
    case 202:
        return "futex (send)";
    case 230:
    case 35:
        return "sleep";
    default:
        return "other";
    }
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

long csw(bool voluntary)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return voluntary ? u.ru_nvcsw : u.ru_nivcsw;
}

// Runs in the child and returns its exit code. The "end" line tells the parent that all cameras
// have started; after a failure it is not sent, and the parent sees the pipe close instead.
int runCameras(int count, int toParent, int fromParent)
{
    std::vector<std::unique_ptr<quillet::test::FakeTavoCamera>> cams;
    std::string addresses;
    for (int i = 0; i < count; ++i) {
        auto cam = std::make_unique<quillet::test::FakeTavoCamera>();
        if (!cam->start()) {
            fprintf(stderr, "camera %d did not start\n", i);
            return 1;
        }
        addresses += cam->address() + "\n";
        cams.push_back(std::move(cam));
    }
    addresses += "end\n";
    if (write(toParent, addresses.data(), addresses.size()) != static_cast<ssize_t>(addresses.size()))
        return 1;
    const double before = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    char c;
    (void)!read(fromParent, &c, 1); // the parent closes its end when done
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr, "cameras: %.3f CPU s over %.1f s\n", cpuSeconds() - before, secs);
    for (auto &cam : cams)
        cam->stop();
    return 0;
}

// Prints the difference of two readings taken idleS seconds apart. Both walks through /proc lie
// outside the pair of getrusage readings, so their cost does not enter the process totals.
void measure(const char *title, int idleS, int cameras, int sessions)
{
    const auto threadsBefore = sampleThreads();
    const double cpu0 = cpuSeconds();
    const long v0 = csw(true), i0 = csw(false);
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleS));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const double cpu = cpuSeconds() - cpu0;
    const long v = csw(true) - v0, iv = csw(false) - i0;
    const auto threadsAfter = sampleThreads();

    struct Sum {
        int threads = 0;
        unsigned long long ticks = 0, vcsw = 0, ivcsw = 0;
    };
    std::map<std::string, Sum> kinds;
    for (const auto &[tid, a] : threadsAfter) {
        auto it = threadsBefore.find(tid);
        // A thread that started during the interval has no first reading to subtract. It is left
        // out of the sums but still counts in the thread total of the heading.
        if (it == threadsBefore.end())
            continue;
        // The kind comes from the first reading alone. The main thread is running while it reads
        // its own entry, so it lands under "other".
        Sum &s = kinds[kindOf(it->second.syscallNo)];
        ++s.threads;
        s.ticks += a.ticks - it->second.ticks;
        s.vcsw += a.vcsw - it->second.vcsw;
        s.ivcsw += a.ivcsw - it->second.ivcsw;
    }
    printf("%s: threads %zu (%.2f per camera)\n", title, threadsAfter.size(), threadsAfter.size() / double(cameras));
    // With 0.05 CPU s over 10 s and 64 sessions this gives 0.50 % of a core and 1e6 * 0.05 / 10 /
    // 64 = 78.1 us/s per session.
    printf("idle %.1f s: CPU %.2f %% of a core, %.1f us/s per session; vol csw %.0f/s (%.1f per session), "
           "invol %.0f/s\n",
           wall, 100.0 * cpu / wall, 1e6 * cpu / wall / sessions, v / wall, v / wall / sessions, iv / wall);
    for (const auto &[name, s] : kinds)
        printf("  %-16s threads %4d  CPU %6.2f %%  vol csw %8.0f/s (%.2f per thread)  invol %6.0f/s\n", name.c_str(),
               s.threads, 100.0 * s.ticks / 1e9 / wall, s.vcsw / wall, s.threads ? s.vcsw / wall / s.threads : 0.0,
               s.ivcsw / wall);
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage =
        "usage: tavo_idle_bench [CAMERAS 1-512 (32)] [IDLE_SECONDS 1-120 (10)] [SESSIONS_PER_CAMERA 1-2 (2)]\n"
        "Fake TAVO cameras on loopback in a child process; prints this process's CPU and wake-ups\n"
        "while the sessions are idle, then while they wait to reconnect.\n";
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    int values[3] = {32, 10, 2};
    const int lows[3] = {1, 1, 1};
    const int highs[3] = {512, 120, 2};
    // Keeps i - 1 inside the three-element arrays. Arguments left out keep their defaults: "64 5"
    // means 64 cameras, 5 seconds and 2 sessions per camera.
    if (argc > 4) {
        std::fprintf(stderr, "tavo_idle_bench: too many arguments\n%s", usage);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!parseCount(argv[i], lows[i - 1], highs[i - 1], &values[i - 1])) {
            std::fprintf(stderr, "tavo_idle_bench: bad value '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    const int cameras = values[0];
    const int idleS = values[1];
    const int perCamera = values[2];

    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return 1;
    // Comes before TAVO_Init because fork copies only the calling thread; a library already
    // started would reach the child without its threads. If fork fails, the parent's path runs
    // with no writer left on the pipe, so read returns 0 and the run ends with 1.
    const pid_t child = fork();
    if (child == 0) {
        // The cameras are not what is measured: keep them from crowding out
        // the client on a loaded machine.
        (void)!nice(19);
        // A pipe reports its end only when the last copy of its write end is closed. If the child
        // kept down[1], its read in runCameras would go on waiting after the parent has gone.
        close(up[0]);
        close(down[1]);
        _exit(runCameras(cameras, up[1], down[0]));
    }
    close(up[1]);
    close(down[0]);
    std::string text;
    char buf[4096];
    while (text.find("end\n") == std::string::npos) {
        const ssize_t n = read(up[0], buf, sizeof(buf));
        if (n <= 0) {
            fprintf(stderr, "cameras failed\n");
            return 1;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    std::vector<std::string> addresses;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && line != "end";)
        addresses.push_back(line);

    if (TAVO_Init("idlebench", 0, 1, 30, onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != TAV_RET_OK)
        return 1;
    const int channels[2] = {2, 0};
    std::vector<void *> handles;
    std::vector<void *> streamHandles;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string &a : addresses) {
        for (int k = 0; k < perCamera; ++k) {
            void *h = nullptr;
            if (TAVO_Connect(0, 0, a.c_str(), 8600, channels[k], "admin", "secret", nullptr, 0, nullptr, 5000, &h) ==
                TAV_RET_OK) {
                handles.push_back(h);
                if (channels[k] == 0)
                    streamHandles.push_back(h);
            }
        }
    }
    // Counts attempts, not handles: after a refused TAVO_Connect the loop runs until 60 s after
    // t0. The run then goes on with the sessions it has, and the next line printed shows both
    // counts.
    const int want = static_cast<int>(addresses.size()) * perCamera;
    while (g_connected < want && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double connectS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("cameras %d sessions %zu connected %d in %.2f s\n", cameras, handles.size(), g_connected.load(), connectS);
    // As camwire does once a stream session is up: no media until a live
    // view asks for it, so only keepalives flow.
    for (void *h : streamHandles)
        TAVO_EnableMediaTransmit(h, 0, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    measure("connected, keepalives only", idleS, cameras, static_cast<int>(handles.size()));

    // The cameras vanish: every session now waits to reconnect.
    kill(child, SIGKILL);
    int status = 0;
    // Returns once the child has ended and its sockets are closed, so the second interval starts
    // without any camera.
    waitpid(child, &status, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    measure("cameras gone, waiting to reconnect", idleS, cameras, static_cast<int>(handles.size()));

    for (void *h : handles)
        TAVO_Disconnect(h);
    TAVO_Release();
    close(down[1]);
    return 0;
}
