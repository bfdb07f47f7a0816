/*
 * Strips the escape bytes once, in the constructor, then serves reads from that private copy,
 * highest bit first, through one shared position. The failed flag is never cleared, so a caller
 * can read a run of fields and check it once at the end.
 */
#include "mp4_rbsp_reader.h"

mp4_rbsp_reader::mp4_rbsp_reader(const uint8_t *data, size_t size, size_t limit)
{
    if (size > limit)
        size = limit;
    rbsp_.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        // 00 00 03 01 becomes 00 00 01; the dropped 3 restarts the zero count.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp_.push_back(data[i]);
    }
}

uint32_t mp4_rbsp_reader::bits(int count)
{
    return static_cast<uint32_t>(bits64(count));
}

uint64_t mp4_rbsp_reader::bits64(int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (bitPos_ >= rbsp_.size() * 8) {
            failed_ = true;
            return 0;
        }
        value = (value << 1) | ((rbsp_[bitPos_ / 8] >> (7 - bitPos_ % 8)) & 1);
        ++bitPos_;
    }
    return value;
}

void mp4_rbsp_reader::skip(int count)
{
    bitPos_ += static_cast<size_t>(count);
    if (bitPos_ > rbsp_.size() * 8)
        failed_ = true;
}

uint32_t mp4_rbsp_reader::ue()
{
    int leadingZeros = 0;
    while (!failed_ && bits(1) == 0) {
        if (++leadingZeros > 31) {
            failed_ = true;
            return 0;
        }
    }
    if (failed_)
        return 0;
    // Bits 00101: two leading zeros, the 1, then 01, so 4 - 1 + 1 = 4.
    uint64_t value = (uint64_t{1} << leadingZeros) - 1 + bits64(leadingZeros);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}
