/*
 * Tests the frame queue from header layout to behaviour at its limits. A put builds a 56-byte
 * header, appends the payload and fill bytes up to a multiple of eight, and adds one count to a
 * semaphore; a read takes a count and then one record from the ring. Ring bytes and frame count
 * must therefore stay in step, which most tests check after puts, reads and resets. Others reach
 * past the queue to the ring or semaphore to create states that its own methods do not. Reads use
 * a zero timeout, so an empty queue answers at once.
 */
#include "stream_frame_queue.h"

#include "frame_test_buffers.h"

#include "sync/plat_semaphore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The frame only points at the payload, so the vector must live until the put returns. Nearly all
// fields get different values, so that two swapped header fields would show.
KVideoFrame videoFrame(const std::vector<uint8_t> &payload)
{
    KVideoFrame f;
    f.data = payload.data();
    f.length = static_cast<uint32_t>(payload.size());
    f.codec = LibCodecH265;
    f.width = 1920;
    f.height = 1080;
    f.frameRate = 25;
    f.extra = 77;
    f.frameType = 0;
    f.timestamp = 0x0102030405060708ull;
    return f;
}

// Assembles the value from single bytes, lowest first, so the check does not depend on the host's
// byte order.
uint32_t u32At(const KFrameHeader &h, std::size_t offset)
{
    uint8_t raw[sizeof h];
    std::memcpy(raw, &h, sizeof h);
    return uint32_t(raw[offset]) | uint32_t(raw[offset + 1]) << 8 | uint32_t(raw[offset + 2]) << 16 |
           uint32_t(raw[offset + 3]) << 24;
}

TEST(FrameHeader, VideoLayoutIsLittleEndianAt56Bytes)
{
    const auto payload = patternBytes(13, 1);
    const KFrameHeader h = makeVideoFrameHeader(videoFrame(payload));
    // The 64-bit timestamp appears as its low half at offset 32 and its high half at 36. The
    // payload of 13 bytes needs 3 fill bytes to reach 16, which is the value at offset 40.
    const struct {
        std::size_t offset;
        uint32_t value;
    } fields[] = {{0, 0x12345678}, {4, 0},           {8, 13},          {12, 1}, {16, 1920}, {20, 1080}, {24, 25},
                  {28, 77},        {32, 0x05060708}, {36, 0x01020304}, {40, 3}, {44, 0},    {48, 0},    {52, 0}};
    for (const auto &f : fields)
        EXPECT_EQ(u32At(h, f.offset), f.value) << "offset " << f.offset;
}

TEST(FrameHeader, AudioFields)
{
    KAudioFrame a;
    a.length = 3;
    a.codec = LibCodecG711A;
    a.sampleRate = 8000;
    a.bitWidth = 1;
    a.channelCount = 1;
    a.timestamp = 99;
    // Audio reuses the video fields: width holds the sample rate and height the bits per sample.
    // The expected extra value equals 8000 samples times 16 bits times 1 channel, or 128000.
    const KFrameHeader h = makeAudioFrameHeader(a);
    EXPECT_EQ(h.frameType, 4u);
    EXPECT_EQ(h.codec, 3u);
    EXPECT_EQ(h.width, 8000u);
    EXPECT_EQ(h.height, 16u);
    EXPECT_EQ(h.frameRate, 1u);
    EXPECT_EQ(h.extra, 128000u);
    EXPECT_EQ(h.timestamp, 99u);
    EXPECT_EQ(h.padLength, 5u);
}

TEST(FrameHeader, AudioBitWidthCodes)
{
    // Codes outside 0 to 2, negative ones included, fall back to 8 bits.
    const int expected[][2] = {{0, 8}, {1, 16}, {2, 32}, {3, 8}, {-1, 8}};
    for (const auto &e : expected)
        EXPECT_EQ(getAudioBitWidth(e[0]), e[1]) << e[0];
}

TEST(FrameHeader, PadLengthToMultipleOfEight)
{
    // The fill is what is missing to the next multiple of eight, and 0 when the length already is
    // one: 1000001 leaves a remainder of 1 and so needs 7.
    const uint32_t expected[][2] = {{0, 0}, {1, 7}, {3, 5}, {7, 1}, {8, 0}, {9, 7}, {1000001, 7}};
    for (const auto &e : expected)
        EXPECT_EQ(framePadLength(e[0]), e[1]) << e[0];
}

TEST(StreamFrameQueue, RecordSizeInRing)
{
    // A record is 56 header bytes plus the padded payload: 3 bytes take 56 + 3 + 5 = 64, and 9
    // take 56 + 9 + 7 = 72. An empty frame still takes its header and counts as a frame.
    const uint32_t cases[][2] = {{3, 64}, {8, 64}, {0, 56}, {9, 72}};
    for (const auto &c : cases) {
        StreamFrameQueue queue(4096);
        const auto payload = patternBytes(c[0], 3);
        KAudioFrame a;
        a.data = payload.data();
        a.length = c[0];
        ASSERT_EQ(queue.putAudioFrame(a), StreamFrameQueue::PutResult::Queued);
        EXPECT_EQ(ring_buffer_used(queue.ring()), c[1]) << c[0];
        EXPECT_EQ(queue.queuedFrames(), 1);
    }
}

TEST(StreamFrameQueue, VideoAndAudioRoundTrip)
{
    StreamFrameQueue queue(StreamFrameQueue::kSubStreamRingSize);
    // An odd length puts 7 fill bytes between the two records. If the read left them in the ring,
    // the audio header would not be found at its start.
    const auto video = patternBytes(1001, 5);
    const auto audio = patternBytes(160, 9);
    KAudioFrame a;
    a.data = audio.data();
    a.length = 160;
    a.codec = LibCodecG711U;
    a.sampleRate = 8000;
    a.channelCount = 1;
    ASSERT_EQ(queue.putVideoFrame(videoFrame(video)), StreamFrameQueue::PutResult::Queued);
    ASSERT_EQ(queue.putAudioFrame(a), StreamFrameQueue::PutResult::Queued);

    FrameBuffer buffer(StreamFrameQueue::kReaderBufferSize);
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->magic, kFrameHeaderMagic);
    EXPECT_EQ(buffer.frame()->length, 1001u);
    EXPECT_EQ(buffer.frame()->padLength, 7u);
    EXPECT_EQ(buffer.frame()->width, 1920u);
    EXPECT_EQ(std::memcmp(buffer.payload(), video.data(), video.size()), 0);

    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->frameType, kAudioFrameType);
    // The bit width was not set above, and 8 bits are expected for it.
    EXPECT_EQ(buffer.frame()->height, 8u);
    EXPECT_EQ(std::memcmp(buffer.payload(), audio.data(), audio.size()), 0);

    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetTimeout);
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
    EXPECT_EQ(ring_buffer_space(queue.ring()), unsigned(StreamFrameQueue::kSubStreamRingSize));
    EXPECT_EQ(queue.queuedFrames(), 0);
}

TEST(StreamFrameQueue, EndOfRecordingFrameOfLengthZero)
{
    StreamFrameQueue queue(4096);
    KFrameHeader end{};
    end.frameType = 0;
    // A null payload is accepted because the length is 0; with a nonzero length it is refused, as
    // InvalidQueueAndFrames shows.
    ASSERT_EQ(queue.putFrame(end, nullptr), StreamFrameQueue::PutResult::Queued);
    // Room for the header alone is enough, since no payload follows.
    FrameBuffer buffer(kFrameHeaderSize);
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->length, 0u);
    EXPECT_TRUE(buffer.guardIntact());
}

TEST(StreamFrameQueue, FullRingDropsOnlyTheNewFrame)
{
    // 512 KiB ring left with 64 free bytes: a frame needing 72 is dropped, one
    // needing exactly 64 fits.
    StreamFrameQueue queue(StreamFrameQueue::kSubStreamRingSize);
    // The subtraction leaves room for the 56-byte header and 64 spare bytes. The length is a
    // multiple of eight, so no fill changes the sum.
    const auto big = patternBytes(StreamFrameQueue::kSubStreamRingSize - 56 - 64, 1);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(big)), StreamFrameQueue::PutResult::Queued);
    ASSERT_EQ(ring_buffer_space(queue.ring()), 64u);
    const auto nine = patternBytes(9, 2);
    EXPECT_EQ(queue.putVideoFrame(videoFrame(nine)), StreamFrameQueue::PutResult::Full);
    // Unchanged space shows that the refused frame left no partial record behind.
    EXPECT_EQ(ring_buffer_space(queue.ring()), 64u);
    const auto eight = patternBytes(8, 3);
    EXPECT_EQ(queue.putVideoFrame(videoFrame(eight)), StreamFrameQueue::PutResult::Queued);
    EXPECT_EQ(ring_buffer_space(queue.ring()), 0u);
    EXPECT_EQ(queue.queuedFrames(), 2);

    FrameBuffer buffer(StreamFrameQueue::kReaderBufferSize);
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->length, big.size());
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(std::memcmp(buffer.payload(), eight.data(), 8), 0);
}

TEST(StreamFrameQueue, FrameLargerThanReaderBufferIsConsumedUnwritten)
{
    // A 2 MiB queue admits frames far beyond the readers' 1 MiB + 56 buffer.
    StreamFrameQueue queue(StreamFrameQueue::kMainStreamRingSize);
    const auto huge = patternBytes(1536 * 1024, 1);
    // With its header this payload fills the reader's buffer to the last byte.
    const auto justFits = patternBytes(StreamFrameQueue::kReaderBufferSize - kFramePayloadOffset, 2);
    const auto oneOver = patternBytes(justFits.size() + 1, 3); // with its fill, 8 bytes too long
    const auto small = patternBytes(100, 4);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(huge)), StreamFrameQueue::PutResult::Queued);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(small)), StreamFrameQueue::PutResult::Queued);

    FrameBuffer buffer(StreamFrameQueue::kReaderBufferSize);
    // The whole oversized record is taken out of the ring, so the next read starts at the small
    // frame's header.
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetFrameCorrupted);
    EXPECT_TRUE(buffer.guardIntact());
    EXPECT_EQ(buffer.frame()->length, huge.size()); // the header tells the caller what was dropped
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->length, 100u);
    EXPECT_EQ(std::memcmp(buffer.payload(), small.data(), small.size()), 0);

    // The exact fit holds only without fill bytes, so this is checked first.
    ASSERT_EQ(justFits.size() % 8, 0u);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(justFits)), StreamFrameQueue::PutResult::Queued);
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(std::memcmp(buffer.payload(), justFits.data(), justFits.size()), 0);
    EXPECT_TRUE(buffer.guardIntact());

    ASSERT_EQ(queue.putVideoFrame(videoFrame(oneOver)), StreamFrameQueue::PutResult::Queued);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetFrameCorrupted);
    EXPECT_TRUE(buffer.guardIntact());
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
}

// Bytes put into the ring behind the writer's back leave its cached read
// counter stale, so the counters seem to hold more than the ring: every put is
// refused, none is written past the ring's end or over unread bytes.
class StaleWriterView : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(StaleWriterView, PutIsRefusedUnwritten)
{
    StreamFrameQueue queue(4096);
    const auto first = patternBytes(2000, 1);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(first)), StreamFrameQueue::PutResult::Queued);
    FrameBuffer buffer(4096);
    // Empties the ring, so that the 4096 stray bytes below fit and fill it completely.
    ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
    const std::vector<uint8_t> stray(4096, 0x5A);
    ring_buffer_lock(queue.ring());
    ASSERT_EQ(ring_buffer_put(queue.ring(), stray.data(), 4096), 4096u);
    ring_buffer_unlock(queue.ring());
    // Kept for comparison: a refused put must not advance the write counter.
    const uint32_t in = queue.ring()->in.load();

    const auto payload = patternBytes(GetParam(), 2);
    EXPECT_EQ(queue.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::Full);
    EXPECT_EQ(queue.ring()->in.load(), in);
    std::vector<uint8_t> left(4096);
    ASSERT_EQ(ring_buffer_get(queue.ring(), left.data(), 4096), 4096u);
    // Every stray byte must come back unchanged, which shows that nothing was written over them.
    EXPECT_EQ(left, stray);
}

// With header the records take 64, 1056, 6056 and 10056 bytes, so sizes below the 4096-byte ring,
// above it and above twice its size are covered.
INSTANTIATE_TEST_SUITE_P(Sizes, StaleWriterView, ::testing::Values(8u, 1000u, 6000u, 10000u));

TEST(StreamFrameQueue, BadReadArguments)
{
    StreamFrameQueue queue(4096);
    const auto payload = patternBytes(8, 1);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::Queued);
    // One byte less than a header, the largest size that must be refused.
    FrameBuffer small(kFrameHeaderSize - 1);
    EXPECT_EQ(queue.readFrame(nullptr, 4096, 0), RetInvalidParam);
    EXPECT_EQ(queue.readFrame(small.frame(), small.size(), 0), RetInvalidParam);
    // The arguments are checked before a count is taken, so the frame remains readable after a bad
    // call.
    EXPECT_EQ(queue.queuedFrames(), 1); // nothing consumed
}

TEST(StreamFrameQueue, InvalidQueueAndFrames)
{
    // No ring can be created for a negative size. The object still exists, and its calls must
    // report that or, like reset, simply return.
    StreamFrameQueue broken(-1);
    EXPECT_FALSE(broken.isValid());
    const auto payload = patternBytes(8, 1);
    EXPECT_EQ(broken.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::NoBuffer);
    FrameBuffer buffer(4096);
    EXPECT_EQ(broken.readFrame(buffer.frame(), buffer.size(), 0), RetNoStreamBuffer);
    broken.reset();

    StreamFrameQueue queue(4096);
    KVideoFrame noData = videoFrame(payload);
    // The length is still 8, so the frame claims bytes it does not have.
    noData.data = nullptr;
    EXPECT_EQ(queue.putVideoFrame(noData), StreamFrameQueue::PutResult::InvalidFrame);
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
}

struct CorruptCase {
    const char *name;
    std::vector<uint8_t> bytes; // put raw into the ring, with one count
    unsigned leftAfterRead;
};

class CorruptQueue : public ::testing::TestWithParam<CorruptCase>
{
};

TEST_P(CorruptQueue, ReadReturnsCorrupted)
{
    StreamFrameQueue queue(4096);
    const CorruptCase &c = GetParam();
    ring_buffer_put(queue.ring(), c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    // Adds the count that a put would have added. Without it the read would time out before
    // looking at the bytes.
    queue.semaphore()->release(1);
    FrameBuffer buffer(4096);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetFrameCorrupted);
    EXPECT_EQ(ring_buffer_used(queue.ring()), c.leftAfterRead);
    EXPECT_TRUE(buffer.guardIntact());
}

// The length written in the header is independent of the payload bytes appended, so a header can
// promise more than the ring holds.
std::vector<uint8_t> headerBytes(uint32_t magic, uint32_t length, std::size_t payloadBytes)
{
    KFrameHeader h{};
    h.magic = magic;
    h.length = length;
    h.padLength = framePadLength(length);
    std::vector<uint8_t> bytes(sizeof h + payloadBytes, 0x11);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

// A wrong magic consumes only the 56-byte header, so its 8 payload bytes remain. A short header
// loses its 20 bytes, and a payload of 10 where 100 are promised is dropped as a whole; both leave
// the ring empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptQueue,
    ::testing::Values(CorruptCase{"ShortHeader", std::vector<uint8_t>(20, 0x78), 0},
                      CorruptCase{"WrongMagic", headerBytes(0x87654321, 8, 8), 8},
                      CorruptCase{"ShortPayload", headerBytes(kFrameHeaderMagic, 100, 10), 0},
                      // A length beyond the caller's buffer is dropped, not copied.
                      CorruptCase{"LengthBeyondBuffer", headerBytes(kFrameHeaderMagic, 0xFFFFFFF0u, 100), 0}),
    [](const ::testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });

TEST(StreamFrameQueue, HoldsAtMost1024Frames)
{
    // The ring is large enough for the count to be the limit: 1024 records of 64 bytes take 65536
    // of its 512 KiB. The last six of the 1030 puts must be refused.
    StreamFrameQueue queue(StreamFrameQueue::kSubStreamRingSize);
    std::vector<uint8_t> payload(8);
    for (uint32_t i = 0; i < 1030; ++i) {
        // The index travels as payload, so the reads below can prove both the order and that the
        // refused frames were the newest ones.
        std::memcpy(payload.data(), &i, sizeof i);
        EXPECT_EQ(queue.putVideoFrame(videoFrame(payload)),
                  i < 1024 ? StreamFrameQueue::PutResult::Queued : StreamFrameQueue::PutResult::Full)
            << i;
    }
    EXPECT_EQ(queue.queuedFrames(), StreamFrameQueue::kMaxQueuedFrames);
    FrameBuffer buffer(StreamFrameQueue::kReaderBufferSize);
    for (uint32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
        uint32_t seen = 0;
        std::memcpy(&seen, buffer.payload(), sizeof seen);
        ASSERT_EQ(seen, i);
    }
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetTimeout);
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
    // Reading frees the places in the count too, so the queue accepts frames again after having
    // been full.
    EXPECT_EQ(queue.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::Queued);
}

TEST(StreamFrameQueue, ResetEmptiesRingAndCount)
{
    StreamFrameQueue queue(4096);
    const auto payload = patternBytes(20, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(queue.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::Queued);
    // Bytes and count must go together: a leftover count would let a reader past its wait, and
    // leftover bytes would be taken for the next frame.
    queue.reset();
    EXPECT_EQ(queue.queuedFrames(), 0);
    EXPECT_EQ(ring_buffer_used(queue.ring()), 0u);
    FrameBuffer buffer(4096);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetTimeout);
    ASSERT_EQ(queue.putVideoFrame(videoFrame(payload)), StreamFrameQueue::PutResult::Queued);
    // The frame put after the reset must read back whole, so ring and count start again in step.
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetSuccess);
}

TEST(StreamFrameQueue, CountWithoutFrameReadsAsNoFrame)
{
    // A reset between a reader's wait and its lock leaves a count behind.
    StreamFrameQueue queue(4096);
    // Reproduces that state directly: one count, no bytes. The reader gets past its wait, finds
    // the ring empty and must report a timeout, not a corrupted frame.
    queue.semaphore()->release(1);
    FrameBuffer buffer(4096);
    EXPECT_EQ(queue.readFrame(buffer.frame(), buffer.size(), 0), RetTimeout);
}

} // namespace
