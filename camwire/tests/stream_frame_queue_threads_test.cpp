// Several writers and one reader on one queue, as the library callback
// threads and a stream thread meet on it. Run under the thread sanitizer too.
#include "stream_frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

// Lies at the start of each payload. The checksum covers only the bytes behind the stamp, so the
// stamp can be filled in after them.
struct Stamp {
    uint32_t writer;
    uint32_t sequence;
    uint32_t checksum;
};

// 32-bit FNV-1a: xor the byte in, then multiply. The unsigned wraparound is part of the result.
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
    // Counts accepted frames only, since a refused one never reaches the reader.
    std::atomic<uint32_t> queued{0};
    std::atomic<uint32_t> writersDone{0};

    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            std::vector<uint8_t> payload(4096);
            uint32_t seed = w * 7919 + 1;
            for (uint32_t seq = 0; seq < kFramesPerWriter; ++seq) {
                seed = seed * 1103515245u + 12345u;
                // Gives 64 to 4095 bytes, as the remainder is at most 4031, so the 12-byte stamp
                // always fits.
                const std::size_t length = 64 + (seed >> 8) % (payload.size() - 64);
                for (std::size_t i = sizeof(Stamp); i < length; ++i)
                    payload[i] = static_cast<uint8_t>(seed + i);
                const Stamp stamp{w, seq, checksum(payload.data() + sizeof(Stamp), length - sizeof(Stamp))};
                std::memcpy(payload.data(), &stamp, sizeof stamp);
                StreamFrameQueue::PutResult result;
                // Only writer 0 sends video, which lets the reader derive the expected frame type
                // from the stamp.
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
                // A refused frame is not retried and its sequence number is lost, so the reader
                // must accept gaps.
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
    // Bounds the loop: if a frame went missing, the counts would never match, and the test fails
    // at the comparison below instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const KRetError r = queue.readFrame(frame, buffer.size(), 20);
        if (r == RetTimeout) {
            // The order matters. A writer adds to queued before it reports itself done, so once
            // all three are done the queued count read next is final.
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
        // Gaps are fine, steps back are not: after frame 5 the next expected is 6, so 7 passes,
        // but a 6 or a second 7 after it fails.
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
    // Once every accepted frame has been read, no padding or partial record may remain.
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
}

} // namespace
