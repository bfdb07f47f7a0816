#ifndef CAMWIRE_STREAM_FRAME_QUEUE_H
#define CAMWIRE_STREAM_FRAME_QUEUE_H
// One stream's frame queue: a byte ring of KFrameHeader records, holding at
// most 1024 frames. Writers run on the protocol libraries' callback threads
// and never wait for a reader: a frame that does not fit, or the 1025th, is
// dropped whole. Each queue has one reader at a time (the stream's thread).
//
// The ring is a single-producer single-consumer ring, so a frame crosses
// from writer to reader without a lock they share: the ring's mutex
// serialises the writers only (several may meet on one queue: video and
// audio of a stream, MERC audio to every stream of a channel), and a
// reader mutex of the queue serialises readers. A writer copies a whole
// record and then publishes it by advancing `in`; the reader copies a whole
// record and then hands its bytes back by advancing `out`. Each side keeps
// the other side's counter as last seen and reads the shared one again only
// when the cached view says full (writer) or empty (reader), so a steady
// stream costs no cache-line traffic beyond the frame bytes.
//
// A reader that finds the queue empty sleeps on a word of its own
// (ReaderSleepWord): a writer wakes it only when it said it sleeps, with one
// system call, and a put costs no system call otherwise. interrupt() wakes it
// too, for a stream that closes.
//
// The semaphore is kept for callers that hold it (the device's
// getFrameSemaphore); readers do not sleep on it and a put does not release
// it; reset() takes back any count left in it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camwire_global.h"
#include "kframe_header.h"
#include "ksdk_types.h"
#include "reader_sleep_word.h"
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
        Full,        // not enough free space, or 1024 frames queued: the frame was dropped;
                     // also when the ring's counters say more is used than it holds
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
    //   RetTimeout         no frame within the time-out, or the queue is
    //                      interrupted and empty (not logged here: the caller
    //                      knows the device and stream to name)
    KRetError readFrame(KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);

    // For a stream that closes: wakes a reader sleeping in readFrame, and
    // from then on readFrame returns the frames still queued and then
    // RetTimeout at once instead of waiting, until reset().
    void interrupt();
    bool isInterrupted() const { return interrupted_.load(std::memory_order_acquire); }
    // A reader has said it sleeps (or is about to) until a put or interrupt().
    bool hasSleepingReader() const { return sleepWord_.announced(); }

    // Empties the ring, ends an interruption and takes back every count of
    // the semaphore.
    void reset();

    // Frames queued and not yet read.
    long queuedFrames() const;

  private:
    // Waits until the ring holds bytes, at most `timeoutMs`; false when none
    // came.
    bool waitForBytes(int timeoutMs);
    // The wait itself, from `start` on the monotonic clock: a spin when the
    // stream is busy, then sleeps until a put, an interrupt or the time-out.
    bool waitForBytesFrom(uint64_t start, int timeoutMs, bool *spun);
    bool hasBytes() const;
    // Asks for the free ring lines just past `next`, where the next record
    // goes. Writers' side.
    void prefetchNextRecord(uint32_t next);

    ring_buffer_s *ring_;
    std::unique_ptr<plat::Semaphore> semaphore_;

    // Writers' side, under the ring's mutex.
    alignas(64) uint32_t writerSeenOut_ = 0; // `out` as last read
    uint32_t writerSeenRead_ = 0;            // framesRead_ as last read
    std::atomic<uint32_t> framesWritten_{0}; // stored by writers only

    // Reader's side, under readerMutex_.
    alignas(64) std::mutex readerMutex_;
    uint32_t readerSeenIn_ = 0; // `in` as last read

    // Stored by the reader only; a line of its own, since a writer at the
    // frame limit reads it on every put.
    alignas(64) std::atomic<uint32_t> framesRead_{0};

    // The reader's side of waiting: how long its last wait for a frame
    // lasted (ns), which tells a busy stream from one that sends now and then.
    alignas(64) std::atomic<uint64_t> lastWaitNs_{~uint64_t{0}};

    // Announced by a reader about to sleep; taken by the writer that wakes it.
    ReaderSleepWord sleepWord_;
    std::atomic<bool> interrupted_{false};
};

#endif
