// Writers and a reader on one queue, as the library callback threads and a
// stream thread meet on it. Run under the thread sanitizer too.
#include "stream_frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

struct Stamp {
    uint32_t writer;
    uint32_t sequence;
    uint32_t checksum;
};

uint32_t checksum(const uint8_t *bytes, std::size_t n)
{
    uint32_t sum = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
        sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

TEST(StreamFrameQueueThreads, WritersAndReaderKeepFramesWhole)
{
    constexpr uint32_t kWriters = 3;
    constexpr uint32_t kFramesPerWriter = 1500;
    // Small ring so that writers meet a full queue; every record is at least
    // 128 bytes, so fewer than 1024 frames ever fit and no count is lost.
    StreamFrameQueue queue(64 * 1024);
    std::atomic<uint32_t> queued{0};
    std::atomic<uint32_t> writersDone{0};

    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            std::vector<uint8_t> payload(4096);
            uint32_t seed = w * 7919 + 1;
            for (uint32_t seq = 0; seq < kFramesPerWriter; ++seq) {
                seed = seed * 1103515245u + 12345u;
                const std::size_t length = 64 + (seed >> 8) % (payload.size() - 64);
                for (std::size_t i = sizeof(Stamp); i < length; ++i)
                    payload[i] = static_cast<uint8_t>(seed + i);
                const Stamp stamp{w, seq, checksum(payload.data() + sizeof(Stamp), length - sizeof(Stamp))};
                std::memcpy(payload.data(), &stamp, sizeof stamp);
                StreamFrameQueue::PutResult result;
                if (w == 0) {
                    KVideoFrame f;
                    f.data = payload.data();
                    f.length = static_cast<uint32_t>(length);
                    result = queue.putVideoFrame(f);
                } else {
                    KAudioFrame f;
                    f.data = payload.data();
                    f.length = static_cast<uint32_t>(length);
                    result = queue.putAudioFrame(f);
                }
                if (result == StreamFrameQueue::PutResult::Queued)
                    queued.fetch_add(1);
                else
                    std::this_thread::yield();
            }
            writersDone.fetch_add(1);
        });
    }

    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
    auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
    uint32_t read = 0;
    uint32_t nextSequence[kWriters] = {};
    bool ordered = true;
    bool intact = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 20);
        if (r == RetTimeout) {
            if (writersDone.load() == kWriters && read == queued.load())
                break;
            continue;
        }
        ASSERT_EQ(r, RetSuccess);
        ++read;
        Stamp stamp;
        std::memcpy(&stamp, buffer.data() + kFramePayloadOffset, sizeof stamp);
        ASSERT_LT(stamp.writer, kWriters);
        ASSERT_EQ(frame->frameType, stamp.writer == 0 ? 0u : kAudioFrameType);
        if (stamp.sequence < nextSequence[stamp.writer])
            ordered = false;
        nextSequence[stamp.writer] = stamp.sequence + 1;
        const uint8_t *body = buffer.data() + kFramePayloadOffset + sizeof(Stamp);
        if (checksum(body, frame->length - sizeof(Stamp)) != stamp.checksum)
            intact = false;
    }
    for (auto &t : writers)
        t.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(intact);
    EXPECT_EQ(read, queued.load());
    EXPECT_GT(read, 0u);
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
}

// Writes frames of varied length, each carrying its sequence number and a
// checksum of its payload; returns the sequence numbers that were queued.
std::vector<uint32_t> writeFrames(StreamFrameQueue &queue, uint32_t count, uint32_t burst,
                                  std::chrono::microseconds pause)
{
    std::vector<uint32_t> queued;
    std::vector<uint8_t> payload(3000);
    uint32_t seed = 12345;
    for (uint32_t seq = 0; seq < count; ++seq) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = sizeof(Stamp) + (seed >> 8) % (payload.size() - sizeof(Stamp));
        for (std::size_t i = sizeof(Stamp); i < length; ++i)
            payload[i] = static_cast<uint8_t>(seed + i);
        const Stamp stamp{0, seq, checksum(payload.data() + sizeof(Stamp), length - sizeof(Stamp))};
        std::memcpy(payload.data(), &stamp, sizeof stamp);
        KVideoFrame f;
        f.data = payload.data();
        f.length = static_cast<uint32_t>(length);
        f.timestamp = seq;
        if (queue.putVideoFrame(f) == StreamFrameQueue::PutResult::Queued)
            queued.push_back(seq);
        if (burst > 0 && seq % burst == burst - 1)
            std::this_thread::sleep_for(pause);
    }
    return queued;
}

// True when the frame in `buffer` is whole: its payload matches its stamp.
bool frameWhole(const std::vector<uint8_t> &buffer, Stamp *stamp)
{
    const auto *frame = reinterpret_cast<const KFrameHeader *>(buffer.data());
    if (frame->length < sizeof(Stamp))
        return false;
    std::memcpy(stamp, buffer.data() + kFramePayloadOffset, sizeof *stamp);
    return frame->timestamp == stamp->sequence && checksum(buffer.data() + kFramePayloadOffset + sizeof(Stamp),
                                                           frame->length - sizeof(Stamp)) == stamp->checksum;
}

struct OneWriterCase {
    const char *name;
    int ringSize;
    uint32_t frames;
    uint32_t burst;                  // frames between the writer's pauses, 0: none
    std::chrono::microseconds pause; // long enough for the reader to go to sleep
};

class OneWriterOneReader : public ::testing::TestWithParam<OneWriterCase>
{
};

// One writer and one reader, as a stream's library thread and its stream
// thread: every frame the writer queued arrives once, whole and in order,
// across the ring's end, through full queues and through a reader that
// polls, sleeps and is woken.
TEST_P(OneWriterOneReader, EveryQueuedFrameArrivesWholeInOrder)
{
    const OneWriterCase &c = GetParam();
    StreamFrameQueue queue(c.ringSize);
    std::atomic<bool> writerDone{false};
    std::vector<uint32_t> queued;
    std::thread writer([&] {
        queued = writeFrames(queue, c.frames, c.burst, c.pause);
        writerDone = true;
    });

    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
    auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
    std::vector<uint32_t> received;
    bool whole = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 50);
        if (r == RetTimeout) {
            if (writerDone.load() && ring_buffer_used(queue.ring()) == 0)
                break;
            continue;
        }
        ASSERT_EQ(r, RetSuccess);
        Stamp stamp;
        if (!frameWhole(buffer, &stamp))
            whole = false;
        received.push_back(stamp.sequence);
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(received, queued);
    EXPECT_FALSE(queued.empty());
    EXPECT_EQ(queue.queuedFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneWriterOneReader,
    ::testing::Values(
        // The writer outruns the reader: full queues, dropped frames.
        OneWriterCase{"FullQueues", 16 * 1024, 20000, 0, std::chrono::microseconds(0)},
        // Bursts with gaps longer than the reader polls: it sleeps and a
        // writer wakes it.
        OneWriterCase{"ReaderSleepsBetweenBursts", 64 * 1024, 3000, 50, std::chrono::microseconds(500)},
        // A frame at a time, each after a gap: every frame wakes the reader.
        OneWriterCase{"ReaderWokenPerFrame", 64 * 1024, 200, 1, std::chrono::microseconds(300)}),
    [](const ::testing::TestParamInfo<OneWriterCase> &info) { return std::string(info.param.name); });

// A reset while a writer and a reader run (a stream restarting): frames
// read stay whole, nothing is read twice, and the queue works afterwards.
TEST(StreamFrameQueueThreads, ResetWhileWriterAndReaderRun)
{
    StreamFrameQueue queue(32 * 1024);
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        writeFrames(queue, 20000, 200, std::chrono::microseconds(100));
        writerDone = true;
    });
    std::thread resetter([&] {
        while (!writerDone.load()) {
            queue.reset();
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });

    std::vector<uint8_t> buffer(StreamFrameQueue::kReaderBufferSize);
    auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
    bool whole = true;
    bool ordered = true;
    uint32_t reads = 0;
    int64_t last = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 20);
        if (r == RetTimeout) {
            if (writerDone.load())
                break;
            continue;
        }
        ASSERT_EQ(r, RetSuccess);
        Stamp stamp;
        if (!frameWhole(buffer, &stamp))
            whole = false;
        if (int64_t(stamp.sequence) <= last)
            ordered = false;
        last = stamp.sequence;
        ++reads;
    }
    writer.join();
    resetter.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_GT(reads, 0u);

    queue.reset();
    EXPECT_EQ(queue.queuedFrames(), 0);
    const std::vector<uint32_t> queued = writeFrames(queue, 3, 0, std::chrono::microseconds(0));
    ASSERT_EQ(queued.size(), 3u);
    for (uint32_t seq : queued) {
        ASSERT_EQ(queue.readFrame(frame, buffer.size(), 0), RetSuccess);
        Stamp stamp;
        ASSERT_TRUE(frameWhole(buffer, &stamp));
        EXPECT_EQ(stamp.sequence, seq);
    }
}

} // namespace
