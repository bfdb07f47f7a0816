#include "live_rate.h"

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double processCpuUs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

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
    std::vector<std::unique_ptr<StreamFrameQueue>> queues;
    for (int c = 0; c < cameras; ++c)
        queues.push_back(std::make_unique<StreamFrameQueue>(StreamFrameQueue::kMainStreamRingSize));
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
        for (auto &q : queues)
            for (std::size_t passed = 0; passed < std::size_t{StreamFrameQueue::kMainStreamRingSize};
                 passed += payload.size())
                if (q->putVideoFrame(f) != StreamFrameQueue::PutResult::Queued ||
                    q->readFrame(frame, buffer.size(), 0) != RetSuccess)
                    result.ok = false;
    }

    std::atomic<bool> writersDone{false};
    std::vector<ReaderResult> readerResults(static_cast<std::size_t>(cameras));
    std::vector<double> putCpuUs(static_cast<std::size_t>(setup.writerThreads), 0);
    std::vector<unsigned long long> dropped(static_cast<std::size_t>(setup.writerThreads), 0);

    // A live thread: readFrame with a time-out, as framesmith's read loop,
    // until the writers are done and the queue is empty.
    auto reader = [&](int c) {
        ReaderResult &r = readerResults[static_cast<std::size_t>(c)];
        std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
        auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
        r.latencyUs.reserve(static_cast<std::size_t>(setup.seconds * setup.framesPerSecond) + 16);
        const double cpu0 = threadCpuUs();
        for (;;) {
            const KRetError rc = queues[static_cast<std::size_t>(c)]->readFrame(frame, buffer.size(), 200);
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
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(payload.size());
        for (long long n = 0; n < totalFrames; ++n) {
            for (std::size_t k = 0; k < mine.size(); ++k) {
                const long long offsetNs = n * periodNs +
                                           (periodNs * w / setup.writerThreads) / static_cast<long long>(mine.size()) +
                                           static_cast<long long>(k) * slot;
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(offsetNs));
                const double c0 = threadCpuUs();
                f.timestamp = nowNs();
                f.frameType = n % 50 == 0 ? 0 : 1;
                if (queues[static_cast<std::size_t>(mine[k])]->putVideoFrame(f) != StreamFrameQueue::PutResult::Queued)
                    ++dropped[static_cast<std::size_t>(w)];
                cpu += threadCpuUs() - c0;
            }
        }
        putCpuUs[static_cast<std::size_t>(w)] = cpu;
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
    for (std::size_t w = 0; w < putCpuUs.size(); ++w) {
        putCpu += putCpuUs[w];
        result.dropped += dropped[w];
    }
    const double n = result.frames ? double(result.frames) : 1.0;
    result.readerCpuUsPerFrame = readerCpu / n;
    result.putCpuUsPerFrame = putCpu / n;
    result.processCpuUsPerFrame = processUs / n;
    return result;
}

} // namespace bench
