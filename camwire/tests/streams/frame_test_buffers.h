#pragma once
// Buffers of the frame tests (stream frame queue, device stream slots): a
// reader's buffer with guard bytes behind it, and patterned payloads. Used on
// whichever thread the test reads or writes frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kframe_header.h"

// A reader's buffer of a given size (header plus payload room) followed by
// guard bytes that must never be written.
class FrameBuffer
{
  public:
    explicit FrameBuffer(std::size_t size) : size_(size), bytes_(size + kGuard, 0xAA) {}
    KFrameHeader *frame() { return reinterpret_cast<KFrameHeader *>(bytes_.data()); }
    std::size_t size() const { return size_; }
    const uint8_t *payload() const { return bytes_.data() + kFramePayloadOffset; }
    bool guardIntact() const
    {
        for (std::size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != 0xAA)
                return false;
        return true;
    }

  private:
    static constexpr std::size_t kGuard = 64;
    std::size_t size_;
    std::vector<uint8_t> bytes_;
};

// `n` payload bytes that differ from their neighbours and by `seed`.
inline std::vector<uint8_t> patternBytes(std::size_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
