#ifndef CAMWIRE_STREAM_FRAME_QUEUE_H
#define CAMWIRE_STREAM_FRAME_QUEUE_H
// One stream's frame queue: a byte ring of KFrameHeader records plus a
// counting semaphore (maximum 1024) of queued frames, so a queue holds at most
// 1024 frames, each with its count. Writers run on the
// protocol libraries' callback threads and never wait for a reader: a frame
// that does not fit is dropped whole. Each queue has one reader at a time.
//
// The ring's mutex is held by a writer from its space check to the end of its
// puts (the semaphore is released inside), and by a reader from the header get
// to the end of the payload get, so frames go in and out whole.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "camwire_global.h"
#include "kframe_header.h"
#include "ksdk_types.h"
#include "ring_buffer.h"

namespace plat
{
class Semaphore;
}

class CAMWIRE_EXPORT StreamFrameQueue
{
  public:
    static constexpr long kMaxQueuedFrames = 1024;
    // Live queues: the first stream of a channel and the others.
    static constexpr int kMainStreamRingSize = 2 * 1024 * 1024;
    static constexpr int kSubStreamRingSize = 512 * 1024;
    // What the audio and video library's readers pass as their buffer.
    static constexpr std::size_t kReaderBufferSize = 1024 * 1024 + kFrameHeaderSize;

    enum class PutResult {
        Queued,
        Full,        // not enough free space, or 1024 frames queued: the frame was dropped
        NoBuffer,    // the ring could not be allocated
        InvalidFrame // payload missing for a non-zero length
    };

    // The ring size is raised to a power of two; when its allocation fails the
    // queue is not valid and every put and read reports it.
    explicit StreamFrameQueue(int ringSize);
    ~StreamFrameQueue();
    StreamFrameQueue(const StreamFrameQueue &) = delete;
    StreamFrameQueue &operator=(const StreamFrameQueue &) = delete;

    bool isValid() const { return ring_ != nullptr; }
    ring_buffer_s *ring() const { return ring_; }
    plat::Semaphore *semaphore() const { return semaphore_.get(); }

    PutResult putVideoFrame(const KVideoFrame &frame);
    PutResult putAudioFrame(const KAudioFrame &frame);
    // Queues any record (playback and download frames use this); magic,
    // padLength, reserved and data are set here.
    PutResult putFrame(KFrameHeader header, const void *payload);

    // Takes the oldest frame into `frame`, a buffer of `bufferSize` bytes: the
    // header fills bytes 0 to 55, then length + padLength payload bytes are
    // written from byte 48 on. Waits up to `timeoutMs` (negative: no wait)
    // for a frame.
    //   RetSuccess         a frame was copied
    //   RetInvalidParam    null buffer, or one smaller than a header
    //   RetNoStreamBuffer  the queue has no ring
    //   RetFrameCorrupted  short header, wrong magic or short payload, or a
    //                      frame larger than the buffer; the bytes are consumed
    //   RetTimeout         no frame within the time-out, or the semaphore was
    //                      interrupted (not logged here: the caller knows the
    //                      device and stream to name)
    KRetError readFrame(KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);

    // Empties the ring and takes back every count of the semaphore.
    void reset();

  private:
    ring_buffer_s *ring_;
    std::unique_ptr<plat::Semaphore> semaphore_;
};

#endif
