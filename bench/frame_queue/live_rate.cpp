#include "live_rate.h"

#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "stream_frame_queue.h"

namespace bench
{
namespace
{

using Clock = std::chrono::steady_clock;

uint64_t nowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // A read of the clock is not a value to reuse: without this the compiler
    // merges two reads in a row into one.
    asm volatile("" : : "r"(&ts) : "memory");
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double processCpuUs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

// The floor hand-over: what any queue whose reader sleeps must do per frame,
// and nothing else. The writer publishes a count and wakes the reader if it
// said it sleeps; the reader announces its sleep, looks at the count once
// more and sleeps on the futex until the deadline. With copies, the frame
// goes into the next slot of a ring as large as the queue's and out of it.
struct BareSlot {
    alignas(64) std::atomic<uint32_t> published{0};
    alignas(64) std::atomic<uint32_t> sleeping{0};
    std::vector<uint8_t> ring;
    uint64_t timestamps[64] = {};

    long futex(int op, uint32_t value, const timespec *timeout)
    {
        return syscall(SYS_futex, reinterpret_cast<uint32_t *>(&sleeping), op | FUTEX_PRIVATE_FLAG, value, timeout,
                       nullptr, FUTEX_BITSET_MATCH_ANY);
    }

    void put(uint32_t n, uint64_t timestamp, const uint8_t *bytes, std::size_t size, bool copy)
    {
        if (copy)
            std::memcpy(ring.data() + (n % (ring.size() / size)) * size, bytes, size);
        timestamps[n % 64] = timestamp;
        published.store(n + 1, std::memory_order_seq_cst);
        if (sleeping.load(std::memory_order_seq_cst) != 0 && sleeping.exchange(0) != 0)
            futex(FUTEX_WAKE, INT_MAX, nullptr);
    }

    // Frame `n`'s time stamp, or false after `timeoutMs` without it.
    bool take(uint32_t n, uint8_t *to, std::size_t size, bool copy, int timeoutMs, uint64_t *timestamp)
    {
        if (published.load(std::memory_order_acquire) <= n) {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += timeoutMs / 1000;
            deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            for (;;) {
                sleeping.store(1, std::memory_order_seq_cst);
                if (published.load(std::memory_order_seq_cst) > n)
                    break;
                if (futex(FUTEX_WAIT_BITSET, 1, &deadline) != 0 && errno == ETIMEDOUT)
                    break;
            }
            sleeping.store(0, std::memory_order_relaxed);
            if (published.load(std::memory_order_acquire) <= n)
                return false;
        }
        if (copy)
            std::memcpy(to, ring.data() + (n % (ring.size() / size)) * size, size);
        *timestamp = timestamps[n % 64];
        return true;
    }
};

struct ReaderResult {
    unsigned long long frames = 0;
    double cpuUs = 0;
    std::vector<double> latencyUs;
    bool ok = true;
};

} // namespace

LiveRateRun runLiveRate(const LiveRateSetup &setup)
{
    LiveRateRun result;
    const int cameras = setup.cameras;
    const bool bare = setup.handOver != HandOver::Queue;
    const bool copies = setup.handOver == HandOver::WakeAndCopies;
    std::vector<std::unique_ptr<StreamFrameQueue>> queues;
    std::vector<std::unique_ptr<BareSlot>> bareSlots;
    for (int c = 0; c < cameras; ++c) {
        if (bare) {
            bareSlots.push_back(std::make_unique<BareSlot>());
            if (copies)
                bareSlots.back()->ring.assign(StreamFrameQueue::kMainStreamRingSize, 1); // touched, as the queues'
        } else {
            queues.push_back(std::make_unique<StreamFrameQueue>(StreamFrameQueue::kMainStreamRingSize));
        }
    }
    std::vector<uint8_t> payload(setup.frameBytes);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + 7);
    // A live stream's queue has long carried a ring's worth of frames: pass
    // one through each first, so the run does not count the first touch of
    // the rings' pages (a few seconds at 25 frames/s would not fill them).
    {
        std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
        auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(payload.size());
        for (auto &q : queues) // empty for the bare hand-overs
            for (std::size_t passed = 0; passed < std::size_t{StreamFrameQueue::kMainStreamRingSize};
                 passed += payload.size())
                if (q->putVideoFrame(f) != StreamFrameQueue::PutResult::Queued ||
                    q->readFrame(frame, buffer.size(), 0) != RetSuccess)
                    result.ok = false;
    }

    std::atomic<bool> writersDone{false};
    std::vector<ReaderResult> readerResults(static_cast<std::size_t>(cameras));
    std::vector<double> putCpuUs(static_cast<std::size_t>(setup.writerThreads), 0);
    std::vector<double> clockReadUs(static_cast<std::size_t>(setup.writerThreads), 0);
    std::vector<unsigned long long> dropped(static_cast<std::size_t>(setup.writerThreads), 0);

    // A live thread: readFrame with a time-out, as framesmith's read loop,
    // until the writers are done and the queue is empty.
    auto reader = [&](int c) {
        ReaderResult &r = readerResults[static_cast<std::size_t>(c)];
        std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
        auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
        r.latencyUs.reserve(static_cast<std::size_t>(setup.seconds * setup.framesPerSecond) + 16);
        const double cpu0 = threadCpuUs();
        for (uint32_t n = 0;; ++n) {
            KRetError rc = RetSuccess;
            if (bare) {
                uint64_t stamp = 0;
                rc = bareSlots[static_cast<std::size_t>(c)]->take(n, buffer.data(), setup.frameBytes, copies, 200,
                                                                  &stamp)
                         ? RetSuccess
                         : RetTimeout;
                frame->timestamp = stamp;
                frame->length = static_cast<uint32_t>(setup.frameBytes);
                if (rc != RetSuccess)
                    --n; // the same frame again
            } else {
                rc = queues[static_cast<std::size_t>(c)]->readFrame(frame, buffer.size(), 200);
            }
            if (rc == RetSuccess) {
                const uint64_t now = nowNs();
                r.latencyUs.push_back(double(now - frame->timestamp) / 1e3);
                if (frame->length != setup.frameBytes)
                    r.ok = false;
                ++r.frames;
            } else if (rc == RetTimeout) {
                if (writersDone.load())
                    break;
            } else {
                r.ok = false;
                break;
            }
        }
        r.cpuUs = threadCpuUs() - cpu0;
    };

    // A library receive thread serving its share of the cameras: each camera
    // sends a frame every 1/fps s, spread over the frame period so that the
    // cameras do not all arrive at once.
    auto writer = [&](int w, Clock::time_point start) {
        const long long periodNs = 1000000000LL / setup.framesPerSecond;
        const long long totalFrames = static_cast<long long>(setup.seconds * setup.framesPerSecond);
        std::vector<int> mine;
        for (int c = w; c < cameras; c += setup.writerThreads)
            mine.push_back(c);
        const long long slot = periodNs / static_cast<long long>(mine.size() + 1);
        double cpu = 0;
        double clock = 0;
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(payload.size());
        for (long long n = 0; n < totalFrames; ++n) {
            for (std::size_t k = 0; k < mine.size(); ++k) {
                const long long offsetNs = n * periodNs +
                                           (periodNs * w / setup.writerThreads) / static_cast<long long>(mine.size()) +
                                           static_cast<long long>(k) * slot;
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(offsetNs));
                // Two brackets of one clock read each, the second around the
                // put: the first, empty one is taken off, so the reads'
                // own cost (a system call) is not counted as the put's.
                const double c0 = threadCpuUs();
                const double c1 = threadCpuUs();
                f.timestamp = nowNs();
                f.frameType = n % 50 == 0 ? 0 : 1;
                const std::size_t camera = static_cast<std::size_t>(mine[k]);
                if (bare)
                    bareSlots[camera]->put(static_cast<uint32_t>(n), f.timestamp, payload.data(), payload.size(),
                                           copies);
                else if (queues[camera]->putVideoFrame(f) != StreamFrameQueue::PutResult::Queued)
                    ++dropped[static_cast<std::size_t>(w)];
                const double c2 = threadCpuUs();
                cpu += (c2 - c1) - (c1 - c0);
                clock += c1 - c0;
            }
        }
        putCpuUs[static_cast<std::size_t>(w)] = cpu;
        clockReadUs[static_cast<std::size_t>(w)] = clock;
    };

    const double process0 = processCpuUs();
    std::vector<std::thread> threads;
    for (int c = 0; c < cameras; ++c)
        threads.emplace_back(reader, c);
    const auto start = Clock::now() + std::chrono::milliseconds(50);
    std::vector<std::thread> writers;
    for (int w = 0; w < setup.writerThreads; ++w)
        writers.emplace_back(writer, w, start);
    for (auto &t : writers)
        t.join();
    writersDone = true;
    for (auto &t : threads)
        t.join();
    const double processUs = processCpuUs() - process0;

    double readerCpu = 0;
    for (const auto &r : readerResults) {
        result.frames += r.frames;
        readerCpu += r.cpuUs;
        result.ok = result.ok && r.ok;
        result.latencyUs.insert(result.latencyUs.end(), r.latencyUs.begin(), r.latencyUs.end());
    }
    double putCpu = 0;
    double clockRead = 0;
    for (std::size_t w = 0; w < putCpuUs.size(); ++w) {
        putCpu += putCpuUs[w];
        clockRead += clockReadUs[w];
        result.dropped += dropped[w];
    }
    const double n = result.frames ? double(result.frames) : 1.0;
    result.readerCpuUsPerFrame = readerCpu / n;
    result.putCpuUsPerFrame = putCpu / n;
    result.clockReadUs = clockRead / n;
    result.processCpuUsPerFrame = processUs / n;
    return result;
}

} // namespace bench
