/*
 * Converts messages between Header structures and their little-endian byte form, and cuts the
 * received stream back into messages. Values are built byte by byte, so neither the host's byte
 * order nor alignment matters. Sending goes through encodeMessage; on receipt FrameReader collects
 * bytes and relies on decodeHeader to vet each header before its length is used. The log-in digest
 * is computed here as well.
 */
#include "merc_wire.h"

#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace merc::wire
{

namespace
{

// Lowest byte first: 0x00010203 is stored as 03 02 01 00.
void storeU32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void storeU16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// decodeHeader rejects any flag bit outside this mask, so a new flag must be added here before it
// can be received.
constexpr uint16_t kKnownFlags = kFlagReply;

} // namespace

uint32_t getU32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t getU16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void putU32(std::vector<uint8_t> &out, uint32_t v)
{
    uint8_t b[4];
    storeU32(b, v);
    out.insert(out.end(), b, b + 4);
}

void putU16(std::vector<uint8_t> &out, uint16_t v)
{
    uint8_t b[2];
    storeU16(b, v);
    out.insert(out.end(), b, b + 2);
}

HeaderBytes encodeHeader(const Header &h)
{
    HeaderBytes b{};
    storeU32(&b[0], kMagic);
    b[4] = kVersion;
    b[5] = h.type;
    storeU16(&b[6], h.flags);
    storeU32(&b[8], h.requestId);
    b[12] = h.channel;
    b[13] = h.stream;
    storeU16(&b[14], 0);
    storeU32(&b[16], uint32_t(h.result));
    storeU32(&b[20], h.bodyLength);
    return b;
}

HeaderError decodeHeader(const uint8_t *bytes, size_t size, Header &out)
{
    if (size < kHeaderSize || getU32(bytes) != kMagic)
        return HeaderError::BadMagic;
    if (bytes[4] != kVersion)
        return HeaderError::BadVersion;
    const uint16_t flags = getU16(bytes + 6);
    if ((flags & ~kKnownFlags) != 0 || getU16(bytes + 14) != 0)
        return HeaderError::BadReserved;
    // The limit itself is allowed: 1048576 passes, 1048577 is a fault. The type byte is not
    // checked here, so an unknown type is left to the caller.
    const uint32_t length = getU32(bytes + 20);
    if (length > kMaxBody)
        return HeaderError::TooLong;
    out.type = bytes[5];
    out.flags = flags;
    out.requestId = getU32(bytes + 8);
    out.channel = bytes[12];
    out.stream = bytes[13];
    out.result = int32_t(getU32(bytes + 16));
    out.bodyLength = length;
    return HeaderError::None;
}

const char *headerErrorText(HeaderError e)
{
    switch (e) {
    case HeaderError::None:
        return "ok";
    case HeaderError::BadMagic:
        return "bad magic";
    case HeaderError::BadVersion:
        return "bad version";
    case HeaderError::BadReserved:
        return "reserved bits set";
    case HeaderError::TooLong:
        return "body too long";
    }
    return "unknown";
}

std::vector<uint8_t> encodeMessage(const Header &h, const uint8_t *body, size_t bodyLength)
{
    Header copy = h;
    // The length always comes from the argument; whatever the caller left in h.bodyLength is
    // ignored. A null body is fine when the length is 0.
    copy.bodyLength = uint32_t(bodyLength);
    const HeaderBytes head = encodeHeader(copy);
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + bodyLength);
    out.insert(out.end(), head.begin(), head.end());
    if (bodyLength > 0)
        out.insert(out.end(), body, body + bodyLength);
    return out;
}

std::array<uint8_t, kDigestSize> loginDigest(const std::string &password, const uint8_t *nonce, size_t nonceSize,
                                             const std::string &user)
{
    uint8_t key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(password.data()), password.size(), key);
    // Both ends must join the same bytes in the same order, nonce first and then the user name
    // without padding or terminator, or the digests differ.
    std::vector<uint8_t> message(nonce, nonce + nonceSize);
    message.insert(message.end(), user.begin(), user.end());
    std::array<uint8_t, kDigestSize> digest{};
    unsigned int digestLength = 0;
    HMAC(EVP_sha256(), key, sizeof key, message.data(), message.size(), digest.data(), &digestLength);
    OPENSSL_cleanse(key, sizeof key);
    return digest;
}

} // namespace merc::wire

namespace merc::wire
{

// One append may bring several messages or part of one, so call this repeatedly until it returns
// NeedMore. header and body are written only for a complete message.
FrameReader::Next FrameReader::next(Header &header, std::vector<uint8_t> &body, HeaderError &error)
{
    error = HeaderError::None;
    // Without this check a partly received header would be reported as BadMagic, as decodeHeader
    // gives that result for short input.
    if (buffer_.size() < kHeaderSize)
        return Next::NeedMore;
    Header h;
    error = decodeHeader(buffer_.data(), buffer_.size(), h);
    // Nothing is removed from the buffer, so a further call meets the same header and faults
    // again.
    if (error != HeaderError::None)
        return Next::Fault;
    const size_t total = kHeaderSize + size_t(h.bodyLength);
    if (buffer_.size() < total)
        return Next::NeedMore;
    header = h;
    body.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + long(total));
    // Bytes of the following message stay at the front: with a 100-byte body and 130 bytes
    // buffered, 124 are removed and 6 remain.
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(total));
    return Next::Message;
}

} // namespace merc::wire
