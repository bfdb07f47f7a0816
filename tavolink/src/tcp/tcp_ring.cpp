/*
 * Keeps queued bytes in a circular buffer whose counters run freely and are masked into positions,
 * so put and putZeros advance one end, take the other, and peek copies through pieces.
 */
#include "tcp_ring.h"

#include <cstring>

uint32_t tcp_ring_storage_size(int send_size)
{
    uint32_t want = send_size < 1 ? 1048576u : static_cast<uint32_t>(send_size);
    if (want > (1u << 30))
        want = 1u << 30;
    // Doubling yields the power of two that the masks need: 100000 gives 131072.
    uint32_t size = 1;
    while (size < want)
        size <<= 1;
    return size;
}

bool tcp_ring::allocate(uint32_t size)
{
    const bool ok = storage_.allocate(size);
    size_ = ok ? size : 0;
    in_ = out_ = 0;
    return ok;
}

void tcp_ring::release()
{
    storage_.release();
    size_ = 0;
    in_ = out_ = 0;
}

void tcp_ring::put(const void *data, uint32_t len)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    const uint32_t pos = in_ & (size_ - 1);
    // With size_ 16 and pos 14, five bytes split into two at the end and three at the start;
    // without a wrap the second copy has length zero.
    const uint32_t first = len < size_ - pos ? len : size_ - pos;
    std::memcpy(storage_.data() + pos, bytes, first);
    std::memcpy(storage_.data(), bytes + first, len - first);
    in_ += len;
}

void tcp_ring::putZeros(uint32_t len)
{
    const uint32_t pos = in_ & (size_ - 1);
    const uint32_t first = len < size_ - pos ? len : size_ - pos;
    std::memset(storage_.data() + pos, 0, first);
    std::memset(storage_.data(), 0, len - first);
    in_ += len;
}

void tcp_ring::peek(uint32_t offset, void *dst, uint32_t len) const
{
    Piece p[2];
    int n = pieces(offset, len, p);
    auto *out = static_cast<uint8_t *>(dst);
    for (int i = 0; i < n; ++i) {
        std::memcpy(out, p[i].data, p[i].len);
        out += p[i].len;
    }
}

int tcp_ring::pieces(uint32_t offset, uint32_t len, Piece out[2]) const
{
    if (len == 0)
        return 0;
    const uint32_t pos = (out_ + offset) & (size_ - 1);
    const uint32_t first = len < size_ - pos ? len : size_ - pos;
    out[0] = {storage_.data() + pos, first};
    if (first == len)
        return 1;
    out[1] = {storage_.data(), len - first};
    return 2;
}

void tcp_ring::take(uint32_t len)
{
    // Without this clamp out_ would pass in_ and the unsigned used() would wrap to a huge count.
    if (len > used())
        len = used();
    out_ += len;
    // Restarting at 0 lets the next entry lie in one piece.
    if (in_ == out_)
        in_ = out_ = 0;
}
