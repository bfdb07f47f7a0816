// A reader asleep in readFrame on an empty queue, and what wakes it: a put,
// an interrupt, never a lost wake-up when they race with its going to sleep.
// A lost wake-up shows as a read that never returns (the test's time limit)
// or as a time-out where a frame was queued. Run under the thread sanitizer
// too.
#include "stream_frame_queue.h"

#include "frame_test_buffers.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Long enough that a read that returns did not time out: a lost wake-up
// holds the reader until the test's time limit.
constexpr int kForever = INT_MAX;

KVideoFrame frameOf(const std::vector<uint8_t> &payload, uint64_t timestamp)
{
    KVideoFrame f;
    f.data = payload.data();
    f.length = static_cast<uint32_t>(payload.size());
    f.timestamp = timestamp;
    return f;
}

// The scheduler's state letter of thread `tid` of this process ('S': asleep).
char threadState(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return '?';
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // "tid (name) S ...": the name may hold spaces, so look after its ')'.
    const char *close = read ? std::strrchr(line, ')') : nullptr;
    return close && close[1] == ' ' ? close[2] : '?';
}

// Waits until the reader thread `tid` has announced its sleep on `queue` and
// the kernel has it asleep.
void waitUntilAsleep(const StreamFrameQueue &queue, const std::atomic<pid_t> &tid)
{
    while (tid.load() == 0 || !queue.hasSleepingReader() || threadState(tid.load()) != 'S')
        std::this_thread::yield();
}

struct Read {
    KRetError result = RetSuccess;
    uint64_t timestamp = 0;
};

// Starts a reader that reads one frame with `timeoutMs`; its thread id goes
// to `tid` first.
std::future<Read> startReader(StreamFrameQueue &queue, std::atomic<pid_t> &tid, int timeoutMs)
{
    return std::async(std::launch::async, [&queue, &tid, timeoutMs] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        FrameBuffer buffer(4096);
        Read r;
        r.result = queue.readFrame(buffer.frame(), buffer.size(), timeoutMs);
        r.timestamp = buffer.frame()->timestamp;
        return r;
    });
}

TEST(StreamFrameQueueWake, SleepingReaderIsWokenByPut)
{
    StreamFrameQueue queue(4096);
    std::atomic<pid_t> tid{0};
    std::future<Read> reader = startReader(queue, tid, kForever);
    waitUntilAsleep(queue, tid);
    const auto payload = patternBytes(100, 3);
    ASSERT_EQ(queue.putVideoFrame(frameOf(payload, 42)), StreamFrameQueue::PutResult::Queued);
    const Read r = reader.get();
    EXPECT_EQ(r.result, RetSuccess);
    EXPECT_EQ(r.timestamp, 42u);
    EXPECT_FALSE(queue.hasSleepingReader());
}

TEST(StreamFrameQueueWake, SleepingReaderIsWokenByInterrupt)
{
    StreamFrameQueue queue(4096);
    std::atomic<pid_t> tid{0};
    std::future<Read> reader = startReader(queue, tid, kForever);
    waitUntilAsleep(queue, tid);
    queue.interrupt();
    EXPECT_EQ(reader.get().result, RetTimeout);
    EXPECT_TRUE(queue.isInterrupted());
}

TEST(StreamFrameQueueWake, InterruptedQueueHandsOutQueuedFramesThenWaitsNoMoreUntilReset)
{
    StreamFrameQueue queue(4096);
    const auto payload = patternBytes(10, 1);
    ASSERT_EQ(queue.putVideoFrame(frameOf(payload, 1)), StreamFrameQueue::PutResult::Queued);
    queue.interrupt();
    FrameBuffer buffer(4096);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), kForever), RetSuccess);
    // Empty and interrupted: no wait at all, whatever the time-out.
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), kForever), RetTimeout);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), kForever), RetTimeout);
    // Frames put after an interrupt are still read.
    ASSERT_EQ(queue.putVideoFrame(frameOf(payload, 2)), StreamFrameQueue::PutResult::Queued);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), kForever), RetSuccess);

    queue.reset();
    EXPECT_FALSE(queue.isInterrupted());
    std::atomic<pid_t> tid{0};
    std::future<Read> reader = startReader(queue, tid, kForever);
    waitUntilAsleep(queue, tid);
    ASSERT_EQ(queue.putVideoFrame(frameOf(payload, 3)), StreamFrameQueue::PutResult::Queued);
    const Read r = reader.get();
    EXPECT_EQ(r.result, RetSuccess);
    EXPECT_EQ(r.timestamp, 3u);
}

// The writer puts each frame at a different moment of the reader's way to
// sleep (at once, after a few yields, once it is asleep): every frame is
// read, none by a time-out. Bounded in rounds, not in time.
TEST(StreamFrameQueueWake, NoLostWakeUpWhenPutRacesWithSleep)
{
    constexpr uint32_t kRounds = 2000;
    StreamFrameQueue queue(64 * 1024);
    std::atomic<uint32_t> taken{0};
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        FrameBuffer buffer(4096);
        for (uint32_t i = 0; i < kRounds; ++i) {
            if (queue.readFrame(buffer.frame(), buffer.size(), kForever) != RetSuccess ||
                buffer.frame()->timestamp != i) {
                failed = true;
                return;
            }
            taken.store(i + 1);
        }
    });
    const auto payload = patternBytes(200, 5);
    for (uint32_t i = 0; i < kRounds && !failed.load(); ++i) {
        // Frame i goes in once frame i - 1 was taken: the reader is then on
        // its way to wait for it.
        while (taken.load() != i && !failed.load())
            std::this_thread::yield();
        for (uint32_t y = 0; y < i % 7; ++y)
            std::this_thread::yield();
        if (i % 50 == 0) {
            while (!queue.hasSleepingReader())
                std::this_thread::yield();
        }
        if (queue.putVideoFrame(frameOf(payload, i)) != StreamFrameQueue::PutResult::Queued) {
            ADD_FAILURE() << "frame " << i << " refused";
            queue.interrupt();
            break;
        }
    }
    reader.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(taken.load(), kRounds);
}

// An interrupt at any moment of a reader's way to sleep ends its read.
TEST(StreamFrameQueueWake, NoLostWakeUpWhenInterruptRacesWithSleep)
{
    constexpr uint32_t kRounds = 300;
    StreamFrameQueue queue(4096);
    for (uint32_t i = 0; i < kRounds; ++i) {
        std::atomic<pid_t> tid{0};
        std::future<Read> reader = startReader(queue, tid, kForever);
        for (uint32_t y = 0; y < i % 11; ++y)
            std::this_thread::yield();
        queue.interrupt();
        ASSERT_EQ(reader.get().result, RetTimeout) << "round " << i;
        queue.reset();
    }
}

} // namespace
