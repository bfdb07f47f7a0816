#include "stream_frame_queue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "camwire_log.h"
#include "sync/plat_semaphore.h"

namespace
{

const uint8_t kZeroFill[8] = {};

// How long an empty reader spins before it sleeps: about the gap between two
// frames of a writer that is copying flat out, so that a busy stream hands
// frames over without a sleep and wake-up. No longer, and without yielding:
// on a machine with more runnable threads than cores a spinning or yielding
// reader loses its turn to other processes, while a sleeper woken by the
// writer gets the core back at once.
constexpr uint64_t kReaderSpinNs = 2000;
constexpr int kPausesBetweenLooks = 16;
// Only a reader whose last wait for a frame was shorter than this spins: the
// next frame of a stream that busy may well come within the spin. A live
// stream's frames come tens of milliseconds apart, and a spin before each of
// them would only burn the core for nothing.
constexpr uint64_t kBusyStreamGapNs = 100000;

// How far past its last record a writer asks for ring lines to write. The
// lines it writes next were last read on the reader's core; fetching them
// while this frame's stores drain keeps the next small frame from waiting for
// each of them in turn at its hand-over (about a third off a 1 KiB frame's
// cost between two cores).
constexpr uint32_t kWriteAheadBytes = 4096;

void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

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
    const uint32_t in = ring_->in.load(std::memory_order_relaxed);
    // Free bytes as the counters say. More used bytes than the ring holds
    // means a counter was moved by someone other than this queue's writers
    // and reader (bytes put into the ring directly, behind this writer's
    // cached view): nothing is free then, rather than a subtraction that wraps
    // to a huge free count and a copy past the end of the ring.
    const auto freeBytes = [this, in]() -> uint64_t {
        const uint32_t used = in - writerSeenOut_;
        return used <= ring_->size ? ring_->size - used : 0;
    };
    if (freeBytes() < needed) {
        // Acquire: the reader's copies out of the freed bytes are complete
        // before they are overwritten.
        writerSeenOut_ = ring_->out.load(std::memory_order_acquire);
        if (freeBytes() < needed)
            return PutResult::Full;
    }
    // Every queued frame counts towards the maximum; the count is signed so
    // that a reader that consumed stray bytes as frames never blocks writers.
    const uint32_t written = framesWritten_.load(std::memory_order_relaxed);
    if (static_cast<int32_t>(written - writerSeenRead_) >= kMaxQueuedFrames) {
        writerSeenRead_ = framesRead_.load(std::memory_order_relaxed);
        if (static_cast<int32_t>(written - writerSeenRead_) >= kMaxQueuedFrames)
            return PutResult::Full;
    }
    ring_buffer_copy_in(ring_, in, &header, kFrameHeaderSize);
    if (header.length > 0)
        ring_buffer_copy_in(ring_, in + kFrameHeaderSize, payload, header.length);
    if (header.padLength > 0)
        ring_buffer_copy_in(ring_, in + kFrameHeaderSize + header.length, kZeroFill, header.padLength);
    framesWritten_.store(written + 1, std::memory_order_relaxed);
    // Asked for before the publication below waits for this record's stores,
    // so that the next record's lines come in meanwhile.
    const uint32_t next = in + static_cast<uint32_t>(needed);
    prefetchNextRecord(next);
    // The record's bytes are visible to a reader that sees the new counter.
    // Sequentially consistent with the reader's announcement of a sleep and
    // its look at `in` after it: either the reader sees this frame or this
    // writer sees it sleeping.
    ring_->in.store(next, std::memory_order_seq_cst);
    sleepWord_.wake();
    return PutResult::Queued;
}

void StreamFrameQueue::prefetchNextRecord(uint32_t next)
{
    // Only free bytes as last seen: lines the reader has still to read stay
    // where they are. The whole window is asked for on every put, also the
    // lines an earlier put asked for: a reader that keeps up streams through
    // the ring right behind the writer, and its core's prefetcher pulls the
    // lines past `in` back in a state the writer must upgrade again.
    const uint32_t freeBytes = ring_->size - (next - writerSeenOut_);
    ring_buffer_prefetch_for_write(ring_, next, std::min(freeBytes, kWriteAheadBytes));
}

bool StreamFrameQueue::hasBytes() const
{
    return ring_->in.load(std::memory_order_acquire) != ring_->out.load(std::memory_order_relaxed);
}

bool StreamFrameQueue::waitForBytes(int timeoutMs)
{
    if (hasBytes())
        return true;
    if (timeoutMs <= 0 || interrupted_.load(std::memory_order_acquire))
        return false;
    const uint64_t start = ReaderSleepWord::monotonicNs();
    bool spun = false;
    const bool found = waitForBytesFrom(start, timeoutMs, &spun);
    // How long this wait lasted decides whether the next one spins; after a
    // spin that found bytes, short enough without another clock read.
    lastWaitNs_.store(spun ? 0 : ReaderSleepWord::monotonicNs() - start, std::memory_order_relaxed);
    return found;
}

bool StreamFrameQueue::waitForBytesFrom(uint64_t start, int timeoutMs, bool *spun)
{
    if (lastWaitNs_.load(std::memory_order_relaxed) < kBusyStreamGapNs) {
        // Looks at `in` only every few hundred nanoseconds: each look pulls
        // the writer's counter line over, and the writer's next store must
        // take it back, so polling it flat out would slow the writer to the
        // speed of that exchange.
        const uint64_t spinUntil = start + kReaderSpinNs;
        do {
            for (int i = 0; i < kPausesBetweenLooks; ++i)
                cpuRelax();
            if (hasBytes()) {
                *spun = true;
                return true;
            }
        } while (ReaderSleepWord::monotonicNs() < spinUntil);
    }
    const uint64_t deadline = start + static_cast<uint64_t>(timeoutMs) * 1000000u;
    for (;;) {
        sleepWord_.announce();
        if (ring_->in.load(std::memory_order_seq_cst) != ring_->out.load(std::memory_order_relaxed)) {
            sleepWord_.withdraw();
            return true;
        }
        // Looked at after the announcement: an interrupt() that came before
        // it is seen here, one that comes after it finds the announcement
        // and wakes this sleep.
        if (interrupted_.load(std::memory_order_seq_cst)) {
            sleepWord_.withdraw();
            return false;
        }
        // The waker took the word back to 0; a sleep that ends otherwise
        // (time-out, signal) withdraws itself.
        const bool woken = sleepWord_.sleepUntil(deadline);
        if (hasBytes()) {
            sleepWord_.withdraw();
            return true;
        }
        if (!woken || interrupted_.load(std::memory_order_acquire) || ReaderSleepWord::monotonicNs() >= deadline) {
            sleepWord_.withdraw();
            return false;
        }
    }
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

    std::unique_lock<std::mutex> lock(readerMutex_);
    uint32_t out = ring_->out.load(std::memory_order_relaxed);
    if (readerSeenIn_ == out) {
        // Nothing seen yet: wait without the reader lock, so that a reset is
        // never held up by a waiting reader.
        lock.unlock();
        if (!waitForBytes(timeoutMs))
            return RetTimeout;
        lock.lock();
        out = ring_->out.load(std::memory_order_relaxed);
        readerSeenIn_ = ring_->in.load(std::memory_order_acquire);
        // A reset between the wait and the lock leaves nothing to read.
        if (readerSeenIn_ == out)
            return RetTimeout;
    }
    // Bytes published so far, looking at `in` again when the cached view
    // holds less than the part wanted.
    const auto available = [&](uint32_t wanted) {
        if (readerSeenIn_ - out < wanted)
            readerSeenIn_ = ring_->in.load(std::memory_order_acquire);
        return readerSeenIn_ - out;
    };
    // Hands consumed bytes back to the writers.
    const auto consume = [&](uint32_t n) {
        ring_->out.store(out + n, std::memory_order_release);
        framesRead_.store(framesRead_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    };

    const uint32_t headerBytes = std::min<uint32_t>(available(kFrameHeaderSize), kFrameHeaderSize);
    ring_buffer_copy_out(ring_, out, frame, headerBytes);
    if (headerBytes < kFrameHeaderSize) {
        consume(headerBytes);
        CW_LOG_ERROR("(dvastt) stream buf is corrupted err %u", headerBytes);
        return RetFrameCorrupted;
    }
    if (frame->magic != kFrameHeaderMagic) {
        consume(kFrameHeaderSize);
        CW_LOG_ERROR("(dvastt) frame header is corrupted %u", frame->magic);
        return RetFrameCorrupted;
    }
    out += kFrameHeaderSize;
    const uint64_t body = uint64_t{frame->length} + frame->padLength;
    const uint32_t wanted = static_cast<uint32_t>(
        body < std::numeric_limits<uint32_t>::max() ? body : std::numeric_limits<uint32_t>::max());
    const uint32_t present = std::min(available(wanted), wanted);
    if (kFramePayloadOffset + body > bufferSize) {
        // Never write past the caller's buffer: the frame is dropped whole so
        // the next read starts at the next frame.
        consume(present);
        CW_LOG_ERROR("(dvastt) frame of %u bytes does not fit the read buffer of %zu bytes, dropped", frame->length,
                     bufferSize);
        return RetFrameCorrupted;
    }
    ring_buffer_copy_out(ring_, out, reinterpret_cast<uint8_t *>(frame) + kFramePayloadOffset, present);
    consume(present);
    if (present < wanted) {
        CW_LOG_ERROR("(dvastt) frame data is corrupted");
        return RetFrameCorrupted;
    }
    return RetSuccess;
}

void StreamFrameQueue::reset()
{
    if (!ring_)
        return;
    // Both sides stopped: no writer adds a frame and no reader copies one
    // while the counters go back to 0.
    RingLock lock(ring_);
    std::lock_guard<std::mutex> readerLock(readerMutex_);
    ring_buffer_reset(ring_);
    writerSeenOut_ = 0;
    writerSeenRead_ = 0;
    framesWritten_.store(0, std::memory_order_relaxed);
    readerSeenIn_ = 0;
    framesRead_.store(0, std::memory_order_relaxed);
    interrupted_.store(false, std::memory_order_release);
    while (semaphore_->tryWait()) {
    }
}

void StreamFrameQueue::interrupt()
{
    // Sequentially consistent with the reader's announcement and its look at
    // the flag after it (see waitForBytesFrom).
    interrupted_.store(true, std::memory_order_seq_cst);
    sleepWord_.wake();
}

long StreamFrameQueue::queuedFrames() const
{
    const auto queued = static_cast<int32_t>(framesWritten_.load(std::memory_order_relaxed) -
                                             framesRead_.load(std::memory_order_relaxed));
    return queued > 0 ? queued : 0;
}
