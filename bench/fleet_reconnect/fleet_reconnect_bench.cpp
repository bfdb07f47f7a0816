// Memory and time of a TAVO fleet that reconnects as a whole. A child process
// runs N fake cameras on loopback; this process opens, per camera, the
// command session (channel 2) and the stream session (channel 0, media then
// switched off) from a pool of worker threads, as the program's worker pool
// does. Then K times the cameras all move to new addresses (each fake stops
// and starts again on a fresh loopback address) and the workers replace
// every session: disconnect the old ones, connect to the new address, as the
// program does once a batch address change has moved the cameras. Printed:
// time to all connected, time from the move to all reconnected, this
// process's memory (RSS and the allocator's figures) once connected and
// after each round with its ratio to the first, and the idle CPU at the end.
#include "../support/bench_args.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fake_tavo_camera.h"
#include "tavolink.h"

namespace
{

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Connected reports of one round of sessions; each round's sessions carry
// their own counter as user context, so late reports of an older round never
// count for a newer one.
struct Round {
    std::atomic<int> connected{0};
};

void onConnect(void *, int state, void *context)
{
    if (state == TAV_CONN_CONNECTED && context != nullptr)
        ++static_cast<Round *>(context)->connected;
}

long statusField(const char *name)
{
    std::ifstream f("/proc/self/status");
    const size_t n = std::strlen(name);
    for (std::string line; std::getline(f, line);)
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Heaps (arenas) the allocator reports.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    if (!f)
        return -1;
    malloc_info(0, f);
    std::fclose(f);
    int count = 0;
    for (const char *p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p)
        ++count;
    std::free(text);
    return count;
}

struct Memory {
    long rssKb = 0;
    size_t heapBytes = 0;  // taken from the system by the arenas
    size_t mmapBytes = 0;  // chunks mapped on their own
    size_t inUseBytes = 0; // handed out by malloc
    size_t freeBytes = 0;  // free in the arenas
    int arenas = 0;
};

Memory readMemory()
{
    Memory m;
    m.rssKb = statusField("VmRSS");
    const struct mallinfo2 mi = mallinfo2();
    m.heapBytes = mi.arena;
    m.mmapBytes = mi.hblkhd;
    m.inUseBytes = mi.uordblks + mi.hblkhd;
    m.freeBytes = mi.fordblks;
    m.arenas = arenaCount();
    return m;
}

void printMemory(const char *title, const Memory &m, const Memory *base)
{
    std::printf("%-26s RSS %7.1f MiB", title, m.rssKb / 1024.0);
    if (base != nullptr && base->rssKb > 0)
        std::printf(" (%+6.1f MiB, %5.1f %% of once)", (m.rssKb - base->rssKb) / 1024.0, 100.0 * m.rssKb / base->rssKb);
    else
        std::printf("                               ");
    std::printf("  arenas %3d heap %7.1f MiB free-in-heap %7.1f MiB mapped %7.1f MiB in-use %7.1f MiB\n", m.arenas,
                m.heapBytes / 1048576.0, m.freeBytes / 1048576.0, m.mmapBytes / 1048576.0, m.inUseBytes / 1048576.0);
    std::fflush(stdout);
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// --- The cameras' process -------------------------------------------------
// Commands on the pipe: 'm' moves every camera to a fresh address and sends
// the new addresses back; the pipe closing stops them all.

bool sendAddresses(int fd, const std::vector<std::unique_ptr<quillet::test::FakeTavoCamera>> &cams)
{
    std::string text;
    for (const auto &cam : cams)
        text += cam->address() + "\n";
    text += "end\n";
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool startAll(std::vector<std::unique_ptr<quillet::test::FakeTavoCamera>> &cams)
{
    for (size_t i = 0; i < cams.size(); ++i) {
        if (!cams[i]->start()) {
            std::fprintf(stderr, "camera %zu did not start\n", i);
            return false;
        }
    }
    return true;
}

int runCameras(int count, int toParent, int fromParent)
{
    std::vector<std::unique_ptr<quillet::test::FakeTavoCamera>> cams;
    for (int i = 0; i < count; ++i)
        cams.push_back(std::make_unique<quillet::test::FakeTavoCamera>());
    if (!startAll(cams) || !sendAddresses(toParent, cams))
        return 1;
    char c;
    while (read(fromParent, &c, 1) == 1) {
        if (c != 'm')
            continue;
        // All gone first, as when a batch change takes every camera off its
        // old address before any comes up on the new one.
        for (auto &cam : cams)
            cam->stop();
        if (!startAll(cams) || !sendAddresses(toParent, cams))
            return 1;
    }
    for (auto &cam : cams)
        cam->stop();
    return 0;
}

bool readAddresses(int fd, size_t want, std::vector<std::string> *out)
{
    std::string text;
    char buf[4096];
    while (text.find("end\n") == std::string::npos) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0)
            return false;
        text.append(buf, static_cast<size_t>(n));
    }
    out->clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && line != "end";)
        out->push_back(line);
    return out->size() == want;
}

// --- The client's worker pool ---------------------------------------------
// Long-lived threads that run one job over every camera index, as the
// program's worker pool runs one command per camera.
class Workers
{
  public:
    explicit Workers(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { loop(); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            quit_ = true;
        }
        cond_.notify_all();
        for (auto &t : threads_)
            t.join();
    }
    // Runs job(i) for i in [0, n) across the workers and waits for all.
    void run(int n, const std::function<void(int)> &job)
    {
        std::unique_lock<std::mutex> guard(lock_);
        job_ = job;
        next_ = 0;
        total_ = n;
        done_ = 0;
        ++generation_;
        cond_.notify_all();
        doneCond_.wait(guard, [this] { return done_ == total_; });
        job_ = nullptr;
    }

  private:
    void loop()
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            cond_.wait(guard, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            seen = generation_;
            while (next_ < total_) {
                const int i = next_++;
                const auto job = job_;
                guard.unlock();
                job(i);
                guard.lock();
                if (++done_ == total_)
                    doneCond_.notify_all();
            }
        }
    }

    std::mutex lock_;
    std::condition_variable cond_, doneCond_;
    std::vector<std::thread> threads_;
    std::function<void(int)> job_;
    int next_ = 0, total_ = 0, done_ = 0;
    unsigned generation_ = 0;
    bool quit_ = false;
};

struct CameraSessions {
    void *command = nullptr;
    void *stream = nullptr;
};

// Opens both sessions of camera `address`; false when the library refused.
bool openSessions(const std::string &address, Round *round, CameraSessions *out)
{
    const int rc1 =
        TAVO_Connect(0, 0, address.c_str(), 8600, 2, "admin", "secret", nullptr, 0, round, 5000, &out->command);
    const int rc2 =
        TAVO_Connect(0, 0, address.c_str(), 8600, 0, "admin", "secret", nullptr, 0, round, 5000, &out->stream);
    return rc1 == TAV_RET_OK && rc2 == TAV_RET_OK;
}

// Waits until `round` has `want` connected reports; the seconds it took
// from `t0`, or a negative value after `limitS`.
double waitConnected(const Round &round, int want, Clock::time_point t0, int limitS)
{
    while (round.connected < want) {
        if (secondsSince(t0) > limitS)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return secondsSince(t0);
}

// Waits until the process has no more threads than `threads`: the sessions
// replaced have ended theirs.
bool waitThreads(long threads, int limitS)
{
    const auto t0 = Clock::now();
    while (statusField("Threads") > threads) {
        if (secondsSince(t0) > limitS)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage =
        "usage: fleet_reconnect_bench [CAMERAS 1-512 (256)] [RECONNECTS 1-10 (3)] [IDLE_SECONDS 1-60 (5)]\n"
        "                             [WORKERS 1-64 (8)]\n"
        "Fake TAVO cameras on loopback in a child process move to new addresses RECONNECTS times;\n"
        "this process replaces every session each time and prints times and its memory.\n";
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    int values[4] = {256, 3, 5, 8};
    const int lows[4] = {1, 1, 1, 1};
    const int highs[4] = {512, 10, 60, 64};
    if (argc > 5) {
        std::fprintf(stderr, "fleet_reconnect_bench: too many arguments\n%s", usage);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!parseCount(argv[i], lows[i - 1], highs[i - 1], &values[i - 1])) {
            std::fprintf(stderr, "fleet_reconnect_bench: bad value '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    const int cameras = values[0];
    const int reconnects = values[1];
    const int idleS = values[2];
    const int workerCount = values[3];
    const int sessions = 2 * cameras;
    constexpr int kConnectLimitS = 120;

    // Before any thread: the cameras' process is a plain copy of this one.
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        _exit(runCameras(cameras, up[1], down[0]));
    }
    close(up[1]);
    close(down[0]);
    std::vector<std::string> addresses;
    if (!readAddresses(up[0], static_cast<size_t>(cameras), &addresses)) {
        std::fprintf(stderr, "cameras failed\n");
        return 1;
    }

    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at start %.2f %.2f %.2f, %u cores\n", load[0], load[1], load[2],
                    std::thread::hardware_concurrency());
    printMemory("before the library", readMemory(), nullptr);

    if (TAVO_Init("fleetbench", 0, 1, 30, onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        TAV_RET_OK) {
        std::fprintf(stderr, "TAVO_Init failed\n");
        return 1;
    }
    int status = 1;
    {
        Workers workers(workerCount);
        const long baseThreads = statusField("Threads");
        std::vector<CameraSessions> current(static_cast<size_t>(cameras));
        std::vector<std::unique_ptr<Round>> rounds;
        std::atomic<int> refused{0};

        const auto connectRound = [&](Clock::time_point t0, bool replace) {
            rounds.push_back(std::make_unique<Round>());
            Round *round = rounds.back().get();
            workers.run(cameras, [&, round, replace](int i) {
                CameraSessions &s = current[static_cast<size_t>(i)];
                if (replace) {
                    TAVO_Disconnect(s.command);
                    TAVO_Disconnect(s.stream);
                }
                s = CameraSessions{};
                if (!openSessions(addresses[static_cast<size_t>(i)], round, &s))
                    ++refused;
            });
            const double secs = waitConnected(*round, sessions, t0, kConnectLimitS);
            // As the program does once a stream session is up: media off until
            // a live view asks for it, so only keepalives flow.
            workers.run(cameras,
                        [&](int i) { TAVO_EnableMediaTransmit(current[static_cast<size_t>(i)].stream, 0, 0); });
            return secs;
        };

        const double connectS = connectRound(Clock::now(), false);
        std::printf("cameras %d, sessions %d, workers %d: all connected in %.2f s%s\n", cameras, sessions, workerCount,
                    connectS, connectS < 0 ? " (NOT ALL)" : "");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long connectedThreads = statusField("Threads");
        std::printf("threads: %ld before sessions, %ld with them (%.2f per camera)\n", baseThreads, connectedThreads,
                    double(connectedThreads - baseThreads) / cameras);
        const Memory once = readMemory();
        printMemory("connected once", once, nullptr);

        std::vector<double> ratios;
        bool ok = connectS >= 0;
        for (int k = 1; k <= reconnects && ok; ++k) {
            const auto t0 = Clock::now();
            if (write(down[1], "m", 1) != 1 || !readAddresses(up[0], static_cast<size_t>(cameras), &addresses)) {
                std::fprintf(stderr, "cameras failed to move\n");
                ok = false;
                break;
            }
            const double movedS = secondsSince(t0);
            const double secs = connectRound(Clock::now(), true);
            if (secs < 0)
                ok = false;
            const bool ended = waitThreads(connectedThreads, 30);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const Memory m = readMemory();
            std::printf("reconnect %d: cameras moved in %.2f s, all sessions replaced and connected %.2f s later%s%s\n",
                        k, movedS, secs, secs < 0 ? " (NOT ALL)" : "", ended ? "" : " (old threads still running)");
            char title[64];
            std::snprintf(title, sizeof(title), "after %d mass reconnect%s", k, k > 1 ? "s" : "");
            printMemory(title, m, &once);
            ratios.push_back(double(m.rssKb) / once.rssKb);
        }
        if (refused > 0)
            std::printf("connects refused by the library: %d\n", refused.load());

        const double cpu0 = cpuSeconds();
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleS));
        const double wall = secondsSince(w0);
        const double cpu = cpuSeconds() - cpu0;
        std::printf("idle %.1f s with %d sessions: CPU %.2f %% of a core (%.1f us/s per session)\n", wall, sessions,
                    100.0 * cpu / wall, 1e6 * cpu / wall / sessions);
        if (!ratios.empty()) {
            double worst = 0;
            for (double r : ratios)
                worst = r > worst ? r : worst;
            std::printf("worst RSS after reconnects: %.1f %% of connected once (goal: within 110 %%)\n", 100 * worst);
        }
        if (getloadavg(load, 3) == 3)
            std::printf("load average at end %.2f %.2f %.2f\n", load[0], load[1], load[2]);

        for (const CameraSessions &s : current) {
            TAVO_Disconnect(s.command);
            TAVO_Disconnect(s.stream);
        }
        TAVO_Release();
        status = ok ? 0 : 1;
    }
    close(down[1]);
    int childStatus = 0;
    if (waitpid(child, &childStatus, 0) != child) {
        kill(child, SIGKILL);
        waitpid(child, &childStatus, 0);
    }
    return status;
}
