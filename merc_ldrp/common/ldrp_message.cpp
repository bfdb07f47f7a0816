/*
 * Converts between MsgHeader and its 64 wire bytes and checks received messages. Integers are
 * assembled byte by byte, so neither host byte order nor alignment matters. encodeHeader and
 * decodeHeader repeat the same offsets and must change together. Neither tests a length, so
 * checkMessage has to accept received data before it is decoded.
 */
#include "ldrp_message.h"

#include <cstring>

namespace ldrp
{
namespace
{

uint16_t readLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void writeLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

uint32_t readLe32(const uint8_t *p)
{
    // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t readLe64(const uint8_t *p)
{
    return static_cast<uint64_t>(readLe32(p)) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
}

void writeLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void writeLe64(uint8_t *p, uint64_t v)
{
    writeLe32(p, static_cast<uint32_t>(v));
    writeLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

void encodeHeader(const MsgHeader &h, uint8_t *out)
{
    // Bytes 6, 8 to 15, 28 to 31 and 56 to 59 belong to no field and keep this zero.
    std::memset(out, 0, kHeaderSize);
    writeLe32(out + 0, h.magic);
    writeLe16(out + 4, h.version);
    out[7] = h.encrypted;
    writeLe16(out + 16, h.subId);
    writeLe16(out + 18, h.cmd);
    writeLe32(out + 20, h.result);
    writeLe32(out + 24, h.param);
    writeLe64(out + 32, h.cookie);
    writeLe64(out + 40, h.ivNonce);
    writeLe64(out + kOffsetSessionId, h.sessionId);
    writeLe32(out + 60, h.bodyLen);
}

MsgHeader decodeHeader(const uint8_t *in)
{
    MsgHeader h;
    h.magic = readLe32(in + 0);
    h.version = readLe16(in + 4);
    h.encrypted = in[7];
    h.subId = readLe16(in + 16);
    h.cmd = readLe16(in + 18);
    h.result = readLe32(in + 20);
    h.param = readLe32(in + 24);
    h.cookie = readLe64(in + 32);
    h.ivNonce = readLe64(in + 40);
    h.sessionId = readLe64(in + kOffsetSessionId);
    h.bodyLen = readLe32(in + 60);
    return h;
}

MsgCheck checkMessage(const uint8_t *message, size_t length)
{
    // This comes first so that the reads at offsets 0 and 60 stay inside the buffer.
    if (!message || length < kHeaderSize)
        return MsgCheck::TooShort;
    if (readLe32(message) != kMagic)
        return MsgCheck::BadMagic;
    // 64-bit sum: a body_len near 2^32 must not wrap around to a match.
    if (static_cast<uint64_t>(kHeaderSize) + readLe32(message + 60) != static_cast<uint64_t>(length))
        return MsgCheck::BadLength;
    // The length matched exactly: a 100-byte message must state a body of 36, so both truncated
    // and trailing data are rejected.
    return MsgCheck::Valid;
}

} // namespace ldrp
