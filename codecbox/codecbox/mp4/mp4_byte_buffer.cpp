/*
 * Integers are split into narrower puts until put8() appends single bytes, which gives big-endian
 * order on any host. A box is known only by the start offset its caller holds, so boxes can nest
 * freely, but endBox() has to run after the box's last content byte and before anything that
 * follows it.
 */
#include "mp4_byte_buffer.h"

#include <cstring>

void mp4_byte_buffer::put16(uint32_t value)
{
    put8(value >> 8);
    put8(value);
}

void mp4_byte_buffer::put24(uint32_t value)
{
    put8(value >> 16);
    put16(value);
}

void mp4_byte_buffer::put32(uint32_t value)
{
    put16(value >> 16);
    put16(value);
}

void mp4_byte_buffer::put64(uint64_t value)
{
    put32(static_cast<uint32_t>(value >> 32));
    put32(static_cast<uint32_t>(value));
}

void mp4_byte_buffer::putFourcc(const char *fourcc)
{
    putBytes(fourcc, 4);
}

void mp4_byte_buffer::putBytes(const void *data, size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
}

size_t mp4_byte_buffer::beginBox(const char *type)
{
    size_t start = bytes_.size();
    put32(0);
    putFourcc(type);
    return start;
}

size_t mp4_byte_buffer::beginFullBox(const char *type, uint8_t version, uint32_t flags)
{
    size_t start = beginBox(type);
    put8(version);
    put24(flags);
    return start;
}

void mp4_byte_buffer::endBox(size_t start)
{
    // The size includes the 8 bytes of size and type. A box opened at 100 and closed at 132 gets
    // 00 00 00 20.
    auto size = static_cast<uint32_t>(bytes_.size() - start);
    bytes_[start] = static_cast<uint8_t>(size >> 24);
    bytes_[start + 1] = static_cast<uint8_t>(size >> 16);
    bytes_[start + 2] = static_cast<uint8_t>(size >> 8);
    bytes_[start + 3] = static_cast<uint8_t>(size);
}

void mp4_byte_buffer::overwrite(size_t at, const void *data, size_t size)
{
    // The range must lie within bytes already put, because this does not grow the buffer.
    memcpy(bytes_.data() + at, data, size);
}
