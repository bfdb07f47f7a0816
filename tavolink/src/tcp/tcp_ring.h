#pragma once
// Send ring of a session: a power-of-two byte ring with free-running 32-bit
// counters. Not locked itself: the session's ring lock guards every call.
// Bytes between `out` and `in` stay where they are until take(), so the send
// thread can send straight from storage with the lock released.
#include "tav_pages.h"

#include <cstddef>
#include <cstdint>

class tcp_ring
{
  public:
    // Storage is `size` rounded up to a power of two. False without memory.
    bool allocate(uint32_t size);
    void release();
    bool allocated() const { return storage_.data() != nullptr; }

    uint32_t size() const { return size_; }
    uint32_t used() const { return in_ - out_; }
    uint32_t free() const { return size_ - used(); }

    // Appends bytes; the caller has checked free().
    void put(const void *data, uint32_t len);
    void putZeros(uint32_t len);
    // Copies `len` bytes from `offset` past `out` without taking them.
    void peek(uint32_t offset, void *dst, uint32_t len) const;
    // Up to two contiguous pieces of `len` bytes starting `offset` past `out`.
    struct Piece {
        const uint8_t *data;
        uint32_t len;
    };
    int pieces(uint32_t offset, uint32_t len, Piece out[2]) const;
    // Drops `len` bytes (at most what is used); an empty ring restarts at 0.
    void take(uint32_t len);
    void reset() { in_ = out_ = 0; }

  private:
    tav_pages storage_;
    uint32_t size_ = 0;
    uint32_t in_ = 0;
    uint32_t out_ = 0;
};

// Ring bytes of a data entry: frame header + message header + body, padded to 8.
inline uint32_t tcp_ring_data_entry_size(uint32_t body_len)
{
    return 16 + ((body_len + 47) & ~7u);
}
// The padded length of a payload as it sits in the ring.
inline uint32_t tcp_ring_padded(uint32_t len)
{
    return (len + 7) & ~7u;
}
// Ring storage for a requested send size (1 MiB when below 1).
uint32_t tcp_ring_storage_size(int send_size);
