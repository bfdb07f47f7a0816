#include "stream_frame_queue.h"

#include <cstring>
#include <limits>

#include "camwire_log.h"
#include "sync/plat_semaphore.h"

namespace
{

const uint8_t kZeroFill[8] = {};

// Holds a ring's mutex for one scope.
class RingLock
{
  public:
    explicit RingLock(ring_buffer_s *ring) : ring_(ring) { ring_buffer_lock(ring_); }
    ~RingLock() { ring_buffer_unlock(ring_); }
    RingLock(const RingLock &) = delete;
    RingLock &operator=(const RingLock &) = delete;

  private:
    ring_buffer_s *ring_;
};

} // namespace

StreamFrameQueue::StreamFrameQueue(int ringSize)
    : ring_(ring_buffer_create(ringSize)), semaphore_(new plat::Semaphore(0, kMaxQueuedFrames))
{
}

StreamFrameQueue::~StreamFrameQueue()
{
    ring_buffer_free(ring_);
}

StreamFrameQueue::PutResult StreamFrameQueue::putVideoFrame(const KVideoFrame &frame)
{
    return putFrame(makeVideoFrameHeader(frame), frame.data);
}

StreamFrameQueue::PutResult StreamFrameQueue::putAudioFrame(const KAudioFrame &frame)
{
    return putFrame(makeAudioFrameHeader(frame), frame.data);
}

StreamFrameQueue::PutResult StreamFrameQueue::putFrame(KFrameHeader header, const void *payload)
{
    if (!ring_)
        return PutResult::NoBuffer;
    if (header.length > 0 && !payload)
        return PutResult::InvalidFrame;
    header.magic = kFrameHeaderMagic;
    header.padLength = framePadLength(header.length);
    header.reserved = 0;
    std::memset(header.data, 0, sizeof header.data);
    const uint64_t needed = uint64_t{kFrameHeaderSize} + header.length + header.padLength;

    RingLock lock(ring_);
    if (ring_buffer_space(ring_) < needed)
        return PutResult::Full;
    // Every queued frame owns one count. A frame the semaphore cannot count
    // would sit unseen until later frames arrive (and a stream's last frames
    // never), so at the maximum the new frame is dropped like one that does
    // not fit. Only writers release, and they hold the ring lock, so the
    // release below cannot fail.
    if (semaphore_->count() >= kMaxQueuedFrames)
        return PutResult::Full;
    ring_buffer_put(ring_, &header, kFrameHeaderSize);
    ring_buffer_put(ring_, payload, header.length);
    ring_buffer_put(ring_, kZeroFill, header.padLength);
    semaphore_->release(1);
    return PutResult::Queued;
}

KRetError StreamFrameQueue::readFrame(KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    if (!frame) {
        CW_LOG_ERROR("(dvastt) frame is null");
        return RetInvalidParam;
    }
    if (bufferSize < kFrameHeaderSize) {
        CW_LOG_ERROR("(dvastt) frame buffer of %zu bytes is smaller than a frame header", bufferSize);
        return RetInvalidParam;
    }
    if (!ring_)
        return RetNoStreamBuffer;
    if (!semaphore_->wait(timeoutMs < 0 ? 0 : timeoutMs))
        return RetTimeout;

    RingLock lock(ring_);
    // A reset between the wait and the lock leaves the count without a frame.
    if (ring_buffer_used(ring_) == 0)
        return RetTimeout;
    const unsigned got = ring_buffer_get(ring_, frame, kFrameHeaderSize);
    if (got < kFrameHeaderSize) {
        CW_LOG_ERROR("(dvastt) stream buf is corrupted err %u", got);
        return RetFrameCorrupted;
    }
    if (frame->magic != kFrameHeaderMagic) {
        CW_LOG_ERROR("(dvastt) frame header is corrupted %u", frame->magic);
        return RetFrameCorrupted;
    }
    const uint64_t body = uint64_t{frame->length} + frame->padLength;
    if (kFramePayloadOffset + body > bufferSize) {
        // Never write past the caller's buffer: the frame is dropped whole so
        // the next read starts at the next frame.
        const unsigned skip = static_cast<unsigned>(
            body < std::numeric_limits<unsigned>::max() ? body : std::numeric_limits<unsigned>::max());
        ring_buffer_skip(ring_, skip);
        CW_LOG_ERROR("(dvastt) frame of %u bytes does not fit the read buffer of %zu bytes, dropped", frame->length,
                     bufferSize);
        return RetFrameCorrupted;
    }
    const unsigned wanted = static_cast<unsigned>(body);
    if (ring_buffer_get(ring_, reinterpret_cast<uint8_t *>(frame) + kFramePayloadOffset, wanted) < wanted) {
        CW_LOG_ERROR("(dvastt) frame data is corrupted");
        return RetFrameCorrupted;
    }
    return RetSuccess;
}

void StreamFrameQueue::reset()
{
    if (!ring_)
        return;
    // Under the ring lock, so no writer adds a frame and its count between
    // emptying the ring and draining the semaphore.
    RingLock lock(ring_);
    ring_buffer_reset(ring_);
    while (semaphore_->tryWait()) {
    }
}
