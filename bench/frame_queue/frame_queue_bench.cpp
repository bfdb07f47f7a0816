// Usage: frame_queue_bench [megabytes per frame size, default 256]
//
// For frames of 1 KiB, 64 KiB and 512 KiB: a writer thread queues frames into
// a 2 MiB stream queue (retrying while it is full, so every frame arrives) and
// a reader thread takes them out with the readers' 1 MiB + 56 byte buffer.
// Beside it, the same bytes copied once with memcpy on one thread. The queue
// copies every byte twice (in and out) and adds locking per frame.
#include "stream_frame_queue.h"

#include <atomic>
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

struct Result {
    double seconds;
    uint64_t frames;
    uint64_t fullRetries;
    bool ok;
};

Result runQueue(std::size_t frameSize, uint64_t frames)
{
    StreamFrameQueue queue(StreamFrameQueue::kMainStreamRingSize);
    std::vector<uint8_t> payload(frameSize, 0x5A);
    uint64_t fullRetries = 0;
    std::atomic<bool> ok{true};

    const auto start = Clock::now();
    std::thread writer([&] {
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(frameSize);
        for (uint64_t i = 0; i < frames; ++i) {
            f.timestamp = i;
            while (ok.load(std::memory_order_relaxed) && queue.putVideoFrame(f) == StreamFrameQueue::PutResult::Full) {
                ++fullRetries;
                std::this_thread::yield();
            }
        }
    });
    std::thread reader([&] {
        std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
        auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
        int timeouts = 0;
        for (uint64_t i = 0; i < frames;) {
            const KRetError r = queue.readFrame(frame, buffer.size(), 1000);
            if (r == RetTimeout && ++timeouts < 5)
                continue;
            if (r != RetSuccess || frame->timestamp != i || frame->length != frameSize) {
                ok = false;
                return;
            }
            ++i;
        }
    });
    writer.join();
    reader.join();
    return {seconds(Clock::now() - start), frames, fullRetries, ok.load()};
}

double runMemcpy(std::size_t frameSize, uint64_t frames)
{
    // Destination as large as the queue, written round-robin like the ring.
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
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    if (megabytes == 0 || megabytes > 65536)
        megabytes = 256;
    const std::size_t sizes[] = {1024, 64 * 1024, 512 * 1024};

    std::printf("%-8s %10s %12s %10s %12s %10s %8s %s\n", "frame", "frames", "queue f/s", "queue MB/s", "memcpy f/s",
                "memcpy MB/s", "ratio", "full retries");
    int status = 0;
    for (std::size_t size : sizes) {
        const uint64_t frames = megabytes * 1024 * 1024 / size;
        const Result q = runQueue(size, frames);
        const double m = runMemcpy(size, frames);
        const double mb = double(frames) * double(size) / 1e6;
        std::printf("%5zuKiB %10llu %12.0f %10.1f %12.0f %10.1f %7.2fx %llu%s\n", size / 1024,
                    static_cast<unsigned long long>(frames), frames / q.seconds, mb / q.seconds, frames / m, mb / m,
                    q.seconds / m, static_cast<unsigned long long>(q.fullRetries), q.ok ? "" : "  FRAMES WRONG");
        if (!q.ok)
            status = 1;
    }
    std::printf("ratio: queue time / memcpy time for the same bytes (the queue copies each byte twice)\n");
    return status;
}
