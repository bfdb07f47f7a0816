// Usage: frame_queue_bench [megabytes per run, default 256] [repetitions, default 7]
//                          [frame sizes in KiB, comma separated, default 1,64,512]
//
// Bandwidth of one stream frame queue against memcpy, for frames of 1 KiB,
// 64 KiB and 512 KiB. A writer thread offers frames to a 2 MiB stream queue
// as fast as it can and, like the product's writers, drops a frame the queue
// refuses and goes on with the next (after giving up its time slice, as a
// library thread goes back to its socket); a reader thread takes frames out with
// the readers' 1 MiB + 56 byte buffer until it has the run's bytes. Queue
// MB/s counts the payload bytes the reader received. Each run starts on a
// queue that has already carried one ring's worth of frames (a stream's
// steady state). Beside it, the same
// bytes copied once with memcpy on one thread into a destination as large as
// the ring.
//
// And a ceiling: the least any queue with this interface can do, a bare
// single-producer single-consumer ring of the same size and record layout
// (56-byte header, reader copying to the payload offset) with one copy in and
// one copy out per frame, nothing else: no lock, no drop, no sleep, no
// checks, both sides spinning. What the queue reaches of that ceiling shows
// what its own logic costs; what the ceiling reaches of memcpy is what the
// machine allows a cross-core hand-over of frames of that size.
//
// Runs are interleaved (queue and memcpy of every size, then the next
// repetition), so that a change in machine load shows in the spread rather
// than in one size. Printed per size: min / median / max of the fraction
// queue MB/s ÷ memcpy MB/s (higher is better; the queue copies each byte
// twice, on two threads), the median fractions of the ceiling (ceiling MB/s ÷
// memcpy MB/s, and queue MB/s ÷ ceiling MB/s), the median MB/s of all three
// and the frames dropped.
#include "stream_frame_queue.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct QueueRun {
    double mbPerSecond = 0;
    uint64_t offered = 0;
    uint64_t dropped = 0;
    bool ok = true;
};

QueueRun runQueue(std::size_t frameSize, uint64_t frames)
{
    StreamFrameQueue queue(StreamFrameQueue::kMainStreamRingSize);
    std::vector<uint8_t> payload(frameSize);
    for (std::size_t i = 0; i < frameSize; ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + 7);
    std::atomic<bool> stop{false};
    std::atomic<bool> ok{true};
    uint64_t offered = 0;
    uint64_t dropped = 0;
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
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(frameSize);
        for (uint64_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            f.timestamp = i;
            ++offered;
            if (queue.putVideoFrame(f) != StreamFrameQueue::PutResult::Queued) {
                ++dropped;
                // A library thread goes back to its socket after a drop.
                std::this_thread::yield();
            }
        }
    });
    uint64_t last = 0;
    for (uint64_t received = 0; received < frames;) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 1000);
        if (r != RetSuccess || frame->length != frameSize || (received > 0 && frame->timestamp <= last) ||
            body[0] != payload[0] || body[frameSize - 1] != payload[frameSize - 1]) {
            ok = false;
            break;
        }
        last = frame->timestamp;
        ++received;
    }
    const double elapsed = seconds(Clock::now() - start);
    stop = true;
    writer.join();
    QueueRun run;
    run.mbPerSecond = double(frames) * double(frameSize) / 1e6 / elapsed;
    run.offered = offered;
    run.dropped = dropped;
    run.ok = ok.load();
    return run;
}

void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// The ceiling described at the top: each side keeps its own counter and a
// cached copy of the other's, and reads the other's shared counter only when
// the cached one says it must wait. Records never wrap: one that does not fit
// before the end of the ring starts at its beginning.
double runBareRing(std::size_t frameSize, uint64_t frames)
{
    constexpr std::size_t kHeader = kFrameHeaderSize;
    const std::size_t ringSize = StreamFrameQueue::kMainStreamRingSize;
    const std::size_t record = (kHeader + frameSize + 7) & ~std::size_t{7};
    std::vector<uint8_t> ring(ringSize, 0);
    std::vector<uint8_t> payload(frameSize, 0x5A);
    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize, 0);
    struct alignas(64) Counter {
        std::atomic<uint64_t> value{0};
    };
    Counter in, out;
    // Where the record that starts at counter c lies, and the counter after it.
    auto place = [&](uint64_t c, uint64_t *next) {
        std::size_t at = c % ringSize;
        if (at + record > ringSize) {
            c += ringSize - at;
            at = 0;
        }
        *next = c + record;
        return at;
    };
    auto run = [&](uint64_t count) {
        std::thread writer([&] {
            uint64_t mine = in.value.load(std::memory_order_relaxed);
            uint64_t theirs = out.value.load(std::memory_order_acquire);
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t next = 0;
                const std::size_t at = place(mine, &next);
                while (next - theirs > ringSize) {
                    spinPause();
                    theirs = out.value.load(std::memory_order_acquire);
                }
                std::memcpy(ring.data() + at, &i, sizeof i);
                std::memcpy(ring.data() + at + kHeader, payload.data(), frameSize);
                mine = next;
                in.value.store(mine, std::memory_order_release);
            }
        });
        uint64_t mine = out.value.load(std::memory_order_relaxed);
        uint64_t theirs = in.value.load(std::memory_order_acquire);
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t next = 0;
            const std::size_t at = place(mine, &next);
            while (theirs < next) {
                spinPause();
                theirs = in.value.load(std::memory_order_acquire);
            }
            std::memcpy(buffer.data(), ring.data() + at, kHeader);
            std::memcpy(buffer.data() + kFramePayloadOffset, ring.data() + at + kHeader, frameSize);
            mine = next;
            out.value.store(mine, std::memory_order_release);
        }
        writer.join();
    };
    run(ringSize / frameSize + 1); // the same steady state as the queue's run
    const auto start = Clock::now();
    run(frames);
    const double elapsed = seconds(Clock::now() - start);
    return double(frames) * double(frameSize) / 1e6 / elapsed;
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

} // namespace

int main(int argc, char **argv)
{
    uint64_t megabytes = 256;
    uint64_t repetitions = 7;
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: %s [megabytes per run (1..65536), default 256] [repetitions (5..99), default 7]\n"
                    "       [frame sizes in KiB (1..1024), comma separated, default 1,64,512]\n",
                    argv[0]);
        return 0;
    }
    std::vector<std::size_t> sizes = {1024, 64 * 1024, 512 * 1024};
    const char *bad = nullptr;
    if (argc > 4)
        bad = argv[4];
    else if (argc > 1 && !parseCount(argv[1], 1, 65536, &megabytes))
        bad = argv[1];
    else if (argc > 2 && !parseCount(argv[2], 5, 99, &repetitions))
        bad = argv[2];
    else if (argc > 3 && !parseSizes(argv[3], &sizes))
        bad = argv[3];
    if (bad) {
        std::fprintf(stderr, "frame_queue_bench: bad argument %s\n", bad);
        return 2;
    }
    const std::size_t sizeCount = sizes.size();
    std::vector<std::vector<double>> fraction(sizeCount), queueMb(sizeCount), memcpyMb(sizeCount), ceilingMb(sizeCount),
        ceilingFraction(sizeCount), ofCeiling(sizeCount);
    std::vector<uint64_t> offered(sizeCount), dropped(sizeCount);
    int status = 0;
    for (uint64_t rep = 0; rep < repetitions; ++rep) {
        for (std::size_t s = 0; s < sizeCount; ++s) {
            const uint64_t frames = megabytes * 1024 * 1024 / sizes[s];
            const QueueRun q = runQueue(sizes[s], frames);
            const double c = runBareRing(sizes[s], frames);
            const double m = runMemcpy(sizes[s], frames);
            if (!q.ok) {
                std::fprintf(stderr, "frame_queue_bench: %zu KiB frames arrived wrong\n", sizes[s] / 1024);
                status = 1;
            }
            fraction[s].push_back(q.mbPerSecond / m);
            queueMb[s].push_back(q.mbPerSecond);
            memcpyMb[s].push_back(m);
            ceilingMb[s].push_back(c);
            ceilingFraction[s].push_back(c / m);
            ofCeiling[s].push_back(q.mbPerSecond / c);
            offered[s] += q.offered;
            dropped[s] += q.dropped;
        }
    }
    std::printf("%llu repetitions of %llu MB per frame size; fraction = queue MB/s / memcpy MB/s, higher is better\n",
                static_cast<unsigned long long>(repetitions), static_cast<unsigned long long>(megabytes));
    std::printf("%-8s %8s %8s %8s %9s %9s %11s %12s %12s %9s\n", "frame", "min", "median", "max", "ceiling", "of ceil.",
                "queue MB/s", "ceiling MB/s", "memcpy MB/s", "dropped");
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const auto range = std::minmax_element(fraction[s].begin(), fraction[s].end());
        std::printf("%5zuKiB %8.3f %8.3f %8.3f %9.3f %9.3f %11.0f %12.0f %12.0f %8.1f%%\n", sizes[s] / 1024,
                    *range.first, median(fraction[s]), *range.second, median(ceilingFraction[s]), median(ofCeiling[s]),
                    median(queueMb[s]), median(ceilingMb[s]), median(memcpyMb[s]),
                    offered[s] ? 100.0 * double(dropped[s]) / double(offered[s]) : 0.0);
    }
    return status;
}
