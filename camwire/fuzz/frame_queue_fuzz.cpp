// Fuzz target: one stream's frame queue driven by a camera's frames. The
// input is a program of steps: queue a video, audio or raw record (its fields
// and payload from the input), read a frame into a buffer of a size from the
// input, write stray bytes into the ring (what a reader must survive if a
// record ever arrives damaged), or empty the queue. Every read checks that
// the frame it returns fits the buffer it was given.
#include "fuzz_quiet.h"
#include "ring_buffer.h"
#include "stream_frame_queue.h"

#include <cstring>
#include <vector>

namespace
{

class Input
{
  public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    size_t remaining() const { return size_ - at_; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4 && at_ < size_; ++i)
            v |= static_cast<uint32_t>(data_[at_++]) << (8 * i);
        return v;
    }
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    // Up to `n` bytes of payload; `n` is cut to what is left.
    const uint8_t *take(uint32_t &n)
    {
        if (n > remaining())
            n = static_cast<uint32_t>(remaining());
        const uint8_t *p = data_ + at_;
        at_ += n;
        return p;
    }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

void readOne(StreamFrameQueue &queue, uint32_t requested)
{
    // Buffers from just below a header to a little over the largest frame.
    const size_t size = requested % (64 * 1024 + 2 * kFrameHeaderSize);
    std::vector<uint8_t> buffer(size);
    auto *frame = reinterpret_cast<KFrameHeader *>(buffer.data());
    if (queue.readFrame(frame, size, -1) != RetSuccess)
        return;
    const uint64_t end = uint64_t{kFramePayloadOffset} + frame->length + frame->padLength;
    if (frame->magic != kFrameHeaderMagic || end > size)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    camwire_fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    // Small rings (4 KiB to 64 KiB) fill up within one input.
    StreamFrameQueue queue(4096 << (in.u8() % 5));
    if (!queue.isValid())
        return 0;
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const uint8_t op = in.u8();
        switch (op % 6) {
        case 0: {
            KVideoFrame frame;
            frame.length = in.u32() & 0xFFFF;
            frame.codec = in.u32();
            frame.width = in.u32();
            frame.height = in.u32();
            frame.frameType = in.u8();
            frame.timestamp = in.u32();
            frame.data = in.take(frame.length);
            queue.putVideoFrame(frame);
            break;
        }
        case 1: {
            KAudioFrame frame;
            frame.length = in.u32() & 0xFFFF;
            frame.codec = in.u32();
            frame.sampleRate = in.u32();
            frame.bitWidth = in.u8();
            frame.channelCount = in.u8();
            frame.data = in.take(frame.length);
            queue.putAudioFrame(frame);
            break;
        }
        case 2: {
            // Any record; a length beyond the input comes without payload,
            // which the queue must refuse (lengths up to 2^32 - 1).
            KFrameHeader header{};
            header.frameType = in.u32();
            header.length = in.u32();
            header.timestamp = in.u32();
            uint32_t available = header.length;
            const uint8_t *payload = in.take(available);
            queue.putFrame(header, available == header.length ? payload : nullptr);
            break;
        }
        case 3:
            readOne(queue, in.u32());
            break;
        case 4: {
            uint32_t n = in.u8() + 1u;
            const uint8_t *stray = in.take(n);
            ring_buffer_lock(queue.ring());
            ring_buffer_put(queue.ring(), stray, n);
            ring_buffer_unlock(queue.ring());
            break;
        }
        default:
            queue.reset();
            break;
        }
    }
    return 0;
}
