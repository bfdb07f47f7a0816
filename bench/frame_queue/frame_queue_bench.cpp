// Usage: frame_queue_bench [megabytes per run, default 128] [repetitions, default 5]
//                          [frame sizes in KiB, comma separated, default 1,64,512]
//                          [seconds of each live-rate run, default 3]
//
// Part 1, bandwidth of one stream frame queue against memcpy, for frames of
// 1 KiB, 64 KiB and 512 KiB. A writer thread puts frames into a 2 MiB stream
// queue as fast as it can; a frame the queue refuses is offered again (after
// a pause, then giving up its time slice) until it goes in, so that every
// frame is copied once in and once out, exactly the work of the ceiling
// below. A reader thread takes frames out with the readers' 1 MiB + 56 byte
// buffer until it has the run's frames. Each run starts on a queue that has
// already carried one ring's worth of frames (a stream's steady state).
// Beside it, the same bytes copied once with memcpy on one thread into a
// destination as large as the ring.
//
// The writer and the reader are pinned to two different cores (printed):
// left to the scheduler, the figure varied twelve-fold with where the two
// landed. With fewer than two cores the threads run unpinned, and it says so.
//
// The ceiling is what a cross-core hand-over of the same records reaches: a
// bare single-producer single-consumer ring of the same size and record
// layout (56-byte header, reader copying to the payload offset), one copy in
// and one copy out per frame, no lock, no drop, no sleep, no checks, both
// sides spinning, and each side publishing its counter in batches (every
// 1/16 of the ring, and whenever it must wait) so that the counters' cache
// line crosses between the cores rarely. What the queue reaches of that
// ceiling is what its own logic costs.
//
// Runs are interleaved (queue, ceiling and memcpy of every size, then the
// next repetition), so that a change in machine load shows in the spread
// rather than in one size. Printed per size: min / median / max of queue
// MB/s ÷ ceiling MB/s, of the three MB/s, and the refused puts. The same
// ratio is printed for the fastest 4 MiB window of each run: on a loaded
// machine a whole run's rate mostly measures how often a side lost its core,
// and a spinning ceiling loses more to that than the queue, whose reader
// sleeps; whole runs put the queue above its ceiling at 64 and 512 KiB,
// the fastest windows do not.
//
// Part 2, what the product asks of the queues: 64 cameras × 25 frames/s of
// 20 000 bytes, each stream read by a thread of its own that sleeps in
// readFrame (framesmith's live threads), written by library threads.
// Printed: CPU µs per frame (reader threads' CPU clocks, writers' CPU clock
// around the put less that of an empty bracket, and the whole process from
// getrusage, which includes the writers' pacing sleeps) and the time from put
// to get. Beside it, in turn with it, the floor of any queue whose reader
// sleeps: the same threads and pacing handing over each frame with one bare
// futex sleep and wake, without and with the frame's two copies.
#include "stream_frame_queue.h"

#include "../support/bench_stats.h"
#include "cpu_pin.h"
#include "live_rate.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The reader's clock over a run, read every 4 MiB of frames: the fastest of
// those windows is the rate of the run's least disturbed stretch. On a loaded
// machine a whole run's rate mostly says how often a side lost its core.
class WindowClock
{
  public:
    WindowClock(std::size_t frameSize)
        : frameSize_(frameSize), framesPerWindow_(std::max<std::size_t>(1, (4u << 20) / frameSize))
    {
    }
    void start() { last_ = Clock::now(); }
    // After each frame taken.
    void frameTaken()
    {
        if (++inWindow_ < framesPerWindow_)
            return;
        const auto now = Clock::now();
        best_ = std::max(best_, double(inWindow_) * double(frameSize_) / 1e6 / seconds(now - last_));
        last_ = now;
        inWindow_ = 0;
    }
    double bestMbPerSecond() const { return best_; }

  private:
    std::size_t frameSize_;
    std::size_t framesPerWindow_;
    std::size_t inWindow_ = 0;
    Clock::time_point last_;
    double best_ = 0;
};

struct RingRate {
    double mbPerSecond = 0;     // the whole run
    double bestMbPerSecond = 0; // its fastest 4 MiB window
};

struct QueueRun {
    double mbPerSecond = 0;
    double bestMbPerSecond = 0;
    uint64_t offered = 0;
    uint64_t refused = 0;
    bool ok = true;
};

// Cores of the writer and of the reader; -1 when left to the scheduler.
struct Placement {
    int writer = -1;
    int reader = -1;
};

void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
bool processorHasPrefetchW()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & bit_PRFCHW) != 0;
}
const bool kHasPrefetchW = processorHasPrefetchW();
#endif

// Asks for a line in the state a write needs (as the queue does), so the
// writer's copy does not wait for the reader's core to give it up.
void prefetchForWrite(const uint8_t *line)
{
#if defined(__x86_64__) || defined(__i386__)
    if (kHasPrefetchW) {
        asm volatile("prefetchw %0" : : "m"(*line));
        return;
    }
#endif
    __builtin_prefetch(line, 1, 3);
}

QueueRun runQueue(std::size_t frameSize, uint64_t frames, Placement cores)
{
    StreamFrameQueue queue(StreamFrameQueue::kMainStreamRingSize);
    std::vector<uint8_t> payload(frameSize);
    for (std::size_t i = 0; i < frameSize; ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + 7);
    std::atomic<bool> stop{false};
    std::atomic<bool> ok{true};
    uint64_t offered = 0;
    uint64_t refused = 0;
    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
    auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
    const uint8_t *body = buffer.data() + kFramePayloadOffset;

    // A stream's queue lives for the whole stream: pass one ring's worth of
    // frames through it first, so that the run measures hand-overs and not
    // the first touch of each fresh page (a one-off per stream that costs
    // tens of milliseconds per 2 MiB ring in a virtual machine). The memcpy
    // below writes into a destination already touched as well.
    {
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(frameSize);
        for (std::size_t passed = 0; passed < std::size_t{StreamFrameQueue::kMainStreamRingSize}; passed += frameSize) {
            if (queue.putVideoFrame(f) != StreamFrameQueue::PutResult::Queued ||
                queue.readFrame(frame, buffer.size(), 0) != RetSuccess) {
                QueueRun failed;
                failed.ok = false;
                return failed;
            }
        }
    }

    const auto start = Clock::now();
    std::thread writer([&] {
        bench::pinCurrentThread(cores.writer);
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(frameSize);
        for (uint64_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            f.timestamp = i;
            ++offered;
            // Offer a refused frame again until it goes in: every frame is
            // then copied in and out once, the ceiling's work.
            for (int tries = 0; queue.putVideoFrame(f) != StreamFrameQueue::PutResult::Queued; ++tries) {
                ++refused;
                if (stop.load(std::memory_order_relaxed))
                    return;
                if (tries < 64)
                    spinPause();
                else
                    std::this_thread::yield();
            }
        }
    });
    uint64_t last = 0;
    WindowClock windows(frameSize);
    windows.start();
    for (uint64_t received = 0; received < frames;) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 1000);
        if (r != RetSuccess || frame->length != frameSize || (received > 0 && frame->timestamp <= last) ||
            body[0] != payload[0] || body[frameSize - 1] != payload[frameSize - 1]) {
            ok = false;
            break;
        }
        last = frame->timestamp;
        ++received;
        windows.frameTaken();
    }
    const double elapsed = seconds(Clock::now() - start);
    stop = true;
    writer.join();
    QueueRun run;
    run.mbPerSecond = double(frames) * double(frameSize) / 1e6 / elapsed;
    run.bestMbPerSecond = windows.bestMbPerSecond();
    run.offered = offered;
    run.refused = refused;
    run.ok = ok.load();
    return run;
}

// The ceiling described at the top (with the queue's write-ahead prefetch of
// the next 4 KiB of free ring, which helps large frames): each side keeps its
// own counter and a cached copy of the other's, reads the other's shared
// counter only when the cached one says it must wait, and publishes its own
// after a batch of bytes or before it waits (the other side may be waiting
// for exactly those). Records never wrap: one that does not fit before the
// end of the ring starts at its beginning. That leaves part of the ring
// unused (a quarter of it for 512 KiB frames), yet it is the faster layout:
// with records wrapped byte by byte as the queue does, the fastest 4 MiB
// windows at 512 KiB were 25 to 29 GB/s against 31 to 34 GB/s whole.
RingRate runBareRing(std::size_t frameSize, uint64_t frames, Placement cores)
{
    constexpr std::size_t kHeader = kFrameHeaderSize;
    // A power of two known here, so positions are masks, not divisions.
    constexpr std::size_t ringSize = StreamFrameQueue::kMainStreamRingSize;
    static_assert((ringSize & (ringSize - 1)) == 0, "ring size is a power of two");
    constexpr std::size_t mask = ringSize - 1;
    const std::size_t record = (kHeader + frameSize + 7) & ~std::size_t{7};
    // Cache-line aligned, as the queue's ring is: records then share lines
    // with their neighbours in the same way.
    void *memory = nullptr;
    if (posix_memalign(&memory, 64, ringSize) != 0)
        return RingRate{};
    std::unique_ptr<uint8_t, decltype(&std::free)> ringMemory(static_cast<uint8_t *>(memory), &std::free);
    uint8_t *const ring = ringMemory.get();
    std::memset(ring, 0, ringSize);
    std::vector<uint8_t> payload(frameSize, 0x5A);
    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize, 0);
    struct alignas(64) Counter {
        std::atomic<uint64_t> value{0};
    };
    Counter in, out;
    // Where the record that starts at counter c lies, and the counter after it.
    auto place = [&](uint64_t c, uint64_t *next) {
        std::size_t at = c & mask;
        if (at + record > ringSize) {
            c += ringSize - at;
            at = 0;
        }
        *next = c + record;
        return at;
    };
    const uint64_t batch = ringSize / 16;
    constexpr std::size_t kWriteAhead = 4096;
    WindowClock windows(frameSize);
    auto run = [&](uint64_t count) {
        std::thread writer([&] {
            bench::pinCurrentThread(cores.writer);
            uint64_t mine = in.value.load(std::memory_order_relaxed);
            uint64_t published = mine;
            uint64_t theirs = out.value.load(std::memory_order_acquire);
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t next = 0;
                const std::size_t at = place(mine, &next);
                if (next - theirs > ringSize) {
                    in.value.store(mine, std::memory_order_release);
                    published = mine;
                    while (next - theirs > ringSize) {
                        spinPause();
                        theirs = out.value.load(std::memory_order_acquire);
                    }
                }
                std::memcpy(ring + at, &i, sizeof i);
                std::memcpy(ring + at + kHeader, payload.data(), frameSize);
                mine = next;
                const uint64_t free = ringSize - (mine - theirs);
                const std::size_t ahead = std::min<uint64_t>(free, kWriteAhead);
                const std::size_t from = (mine & mask) & ~std::size_t{63};
                for (std::size_t d = 0; d < ahead; d += 64)
                    prefetchForWrite(ring + ((from + d) & mask));
                if (mine - published >= batch) {
                    in.value.store(mine, std::memory_order_release);
                    published = mine;
                }
            }
            in.value.store(mine, std::memory_order_release);
        });
        uint64_t mine = out.value.load(std::memory_order_relaxed);
        uint64_t published = mine;
        uint64_t theirs = in.value.load(std::memory_order_acquire);
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t next = 0;
            const std::size_t at = place(mine, &next);
            if (theirs < next) {
                out.value.store(mine, std::memory_order_release);
                published = mine;
                while (theirs < next) {
                    spinPause();
                    theirs = in.value.load(std::memory_order_acquire);
                }
            }
            std::memcpy(buffer.data(), ring + at, kHeader);
            std::memcpy(buffer.data() + kFramePayloadOffset, ring + at + kHeader, frameSize);
            windows.frameTaken();
            mine = next;
            if (mine - published >= batch) {
                out.value.store(mine, std::memory_order_release);
                published = mine;
            }
        }
        out.value.store(mine, std::memory_order_release);
        writer.join();
    };
    run(ringSize / frameSize + 1);
    windows = WindowClock(frameSize);
    const auto start = Clock::now();
    windows.start();
    run(frames);
    const double elapsed = seconds(Clock::now() - start);
    RingRate rate;
    rate.mbPerSecond = double(frames) * double(frameSize) / 1e6 / elapsed;
    rate.bestMbPerSecond = windows.bestMbPerSecond();
    return rate;
}

double runMemcpy(std::size_t frameSize, uint64_t frames)
{
    std::vector<uint8_t> source(frameSize, 0x5A);
    std::vector<uint8_t> destination(StreamFrameQueue::kMainStreamRingSize);
    const std::size_t slotCount = destination.size() / frameSize;
    const auto start = Clock::now();
    for (uint64_t i = 0; i < frames; ++i)
        std::memcpy(destination.data() + (i % slotCount) * frameSize, source.data(), frameSize);
    const double elapsed = seconds(Clock::now() - start);
    // Keep the copies observable.
    volatile uint8_t sink = destination[(frames - 1) % slotCount * frameSize];
    (void)sink;
    return double(frames) * double(frameSize) / 1e6 / elapsed;
}

bool parseCount(const char *text, uint64_t low, uint64_t high, uint64_t *value)
{
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// "1,64,512" -> frame sizes in bytes; each 1 to 1024 KiB (a frame must fit
// the readers' buffer).
bool parseSizes(const char *text, std::vector<std::size_t> *sizes)
{
    sizes->clear();
    const char *p = text;
    for (;;) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || v < 1 || v > 1024 || (*end != ',' && *end != '\0'))
            return false;
        sizes->push_back(std::size_t{v} * 1024);
        if (*end == '\0')
            return true;
        p = end + 1;
    }
}

// Where the two threads go: the first two allowed CPUs that are not
// hyper-thread siblings when the kernel says which are, else the first two.
Placement choosePlacement()
{
    const std::vector<int> cpus = bench::allowedCpus();
    Placement p;
    if (cpus.size() < 2)
        return p;
    p.writer = cpus[0];
    p.reader = cpus[1];
    char path[96];
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/thread_siblings_list", cpus[0]);
    if (FILE *f = std::fopen(path, "r")) {
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        if (read) {
            for (std::size_t i = 1; i < cpus.size(); ++i) {
                char own[16];
                std::snprintf(own, sizeof own, "%d", cpus[i]);
                // A sibling list is "0,4" or "0-1"; a CPU not named in it is
                // on another core (a range is rare enough to take as named).
                if (std::strstr(line, own) == nullptr && std::strchr(line, '-') == nullptr) {
                    p.reader = cpus[i];
                    break;
                }
            }
        }
    }
    return p;
}

void printLiveRate(const char *title, const std::vector<bench::LiveRateRun> &runs, const bench::LiveRateSetup &setup)
{
    std::vector<double> reader, put, both, process, clockRead, latencyMedian, latencyHigh, latencyMax;
    unsigned long long frames = 0, dropped = 0;
    for (const auto &r : runs) {
        reader.push_back(r.readerCpuUsPerFrame);
        put.push_back(r.putCpuUsPerFrame);
        both.push_back(r.readerCpuUsPerFrame + r.putCpuUsPerFrame);
        process.push_back(r.processCpuUsPerFrame);
        clockRead.push_back(r.clockReadUs);
        const bench::Spread l = bench::spreadOf(r.latencyUs);
        std::vector<double> sorted = r.latencyUs;
        std::sort(sorted.begin(), sorted.end());
        latencyMedian.push_back(l.median);
        latencyHigh.push_back(sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100]);
        latencyMax.push_back(l.max);
        frames += r.frames;
        dropped += r.dropped;
    }
    std::printf("\n%s: %d cameras x %d frames/s of %zu bytes, %d writer threads, readers sleeping with a 200 ms "
                "time-out, %.1f s per run\n",
                title, setup.cameras, setup.framesPerSecond, setup.frameBytes, setup.writerThreads, setup.seconds);
    bench::printSpread("CPU per frame (reader + writer)", both, "us", "%.2f");
    bench::printSpread("  reader threads (wake-up, copy out)", reader, "us", "%.2f");
    bench::printSpread("  writers (copy in, wake)", put, "us", "%.2f");
    bench::printSpread("  (one CPU clock read, taken off the writers)", clockRead, "us", "%.2f");
    bench::printSpread("CPU per frame, whole process (with pacing)", process, "us", "%.2f");
    bench::printSpread("put to get, median", latencyMedian, "us", "%.1f");
    bench::printSpread("put to get, 99th percentile", latencyHigh, "us", "%.1f");
    bench::printSpread("put to get, max", latencyMax, "us", "%.1f");
    std::printf("  frames taken %llu, refused %llu\n", frames, dropped);
}

} // namespace

int main(int argc, char **argv)
{
    uint64_t megabytes = 128;
    uint64_t repetitions = 5;
    uint64_t liveSeconds = 3;
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: %s [megabytes per run (1..65536), default 128] [repetitions (3..99), default 5]\n"
                    "       [frame sizes in KiB (1..1024), comma separated, default 1,64,512]\n"
                    "       [seconds of each live-rate run (1..60), default 3]\n",
                    argv[0]);
        return 0;
    }
    std::vector<std::size_t> sizes = {1024, 64 * 1024, 512 * 1024};
    const char *bad = nullptr;
    if (argc > 5)
        bad = argv[5];
    else if (argc > 1 && !parseCount(argv[1], 1, 65536, &megabytes))
        bad = argv[1];
    else if (argc > 2 && !parseCount(argv[2], 3, 99, &repetitions))
        bad = argv[2];
    else if (argc > 3 && !parseSizes(argv[3], &sizes))
        bad = argv[3];
    else if (argc > 4 && !parseCount(argv[4], 1, 60, &liveSeconds))
        bad = argv[4];
    if (bad) {
        std::fprintf(stderr, "frame_queue_bench: bad argument %s\n", bad);
        return 2;
    }
    const std::vector<int> allowed = bench::allowedCpus();
    const Placement cores = choosePlacement();
    if (cores.writer < 0)
        std::printf("fewer than 2 cores allowed (%zu): writer and reader run unpinned; the figures mix placements\n",
                    allowed.size());
    else
        std::printf("writer pinned to CPU %d, reader pinned to CPU %d (%zu CPUs allowed)\n", cores.writer, cores.reader,
                    allowed.size());
    // The main thread is the reader of part 1 (and runs the memcpy there).
    bench::pinCurrentThread(cores.reader);

    const std::size_t sizeCount = sizes.size();
    std::vector<std::vector<double>> bestOfCeiling(sizeCount), queueBest(sizeCount), ceilingBest(sizeCount);
    std::vector<std::vector<double>> ofCeiling(sizeCount), queueMb(sizeCount), memcpyMb(sizeCount),
        ceilingMb(sizeCount), ceilingOfMemcpy(sizeCount);
    std::vector<uint64_t> offered(sizeCount), refused(sizeCount);
    int status = 0;
    for (uint64_t rep = 0; rep < repetitions; ++rep) {
        for (std::size_t s = 0; s < sizeCount; ++s) {
            const uint64_t frames = megabytes * 1024 * 1024 / sizes[s];
            const QueueRun q = runQueue(sizes[s], frames, cores);
            const RingRate ring = runBareRing(sizes[s], frames, cores);
            const double c = ring.mbPerSecond;
            const double m = runMemcpy(sizes[s], frames);
            if (!q.ok) {
                std::fprintf(stderr, "frame_queue_bench: %zu KiB frames arrived wrong\n", sizes[s] / 1024);
                status = 1;
            }
            ofCeiling[s].push_back(q.mbPerSecond / c);
            bestOfCeiling[s].push_back(q.bestMbPerSecond / ring.bestMbPerSecond);
            queueBest[s].push_back(q.bestMbPerSecond);
            ceilingBest[s].push_back(ring.bestMbPerSecond);
            queueMb[s].push_back(q.mbPerSecond);
            memcpyMb[s].push_back(m);
            ceilingMb[s].push_back(c);
            ceilingOfMemcpy[s].push_back(c / m);
            offered[s] += q.offered;
            refused[s] += q.refused;
        }
    }
    std::printf("part 1: %llu interleaved repetitions of %llu MB per frame size; every frame copied in and out once\n",
                static_cast<unsigned long long>(repetitions), static_cast<unsigned long long>(megabytes));
    for (std::size_t s = 0; s < sizeCount; ++s) {
        std::printf("%zu KiB frames (%llu frames put; %llu puts refused and offered again)\n", sizes[s] / 1024,
                    static_cast<unsigned long long>(offered[s]), static_cast<unsigned long long>(refused[s]));
        bench::printSpread("queue / ceiling  ", ofCeiling[s], "(higher is better)", "%.3f");
        bench::printSpread("  same, fastest 4 MiB windows", bestOfCeiling[s], "", "%.3f");
        bench::printSpread("  queue, fastest window MB/s", queueBest[s], "MB/s", "%.0f");
        bench::printSpread("  ceiling, fastest window MB/s", ceilingBest[s], "MB/s", "%.0f");
        bench::printSpread("queue MB/s       ", queueMb[s], "MB/s", "%.0f");
        bench::printSpread("ceiling MB/s     ", ceilingMb[s], "MB/s", "%.0f");
        bench::printSpread("memcpy MB/s      ", memcpyMb[s], "MB/s", "%.0f");
        bench::printSpread("ceiling / memcpy ", ceilingOfMemcpy[s], "", "%.3f");
    }
    std::fflush(stdout);

    // Part 2 runs on every allowed CPU, as the product's threads do.
    bench::unpinCurrentThread(allowed);
    // The queue and its floors in turn, so that load changes show in the
    // spread of each rather than in one of them.
    const bench::HandOver kinds[] = {bench::HandOver::Queue, bench::HandOver::WakeOnly, bench::HandOver::WakeAndCopies};
    const char *titles[] = {"live rate, the queue (goal <= 15 us per frame)",
                            "floor: one futex sleep and wake per frame, no bytes",
                            "floor with the copies: futex sleep and wake, frame copied in and out"};
    std::vector<bench::LiveRateRun> live[3];
    bench::LiveRateSetup setups[3];
    for (int run = 0; run < 3; ++run) {
        for (int k = 0; k < 3; ++k) {
            setups[k].handOver = kinds[k];
            setups[k].seconds = double(liveSeconds);
            live[k].push_back(bench::runLiveRate(setups[k]));
            if (!live[k].back().ok) {
                std::fprintf(stderr, "frame_queue_bench: live-rate frames arrived wrong (%s)\n", titles[k]);
                status = 1;
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        printLiveRate(titles[k], live[k], setups[k]);
    return status;
}
