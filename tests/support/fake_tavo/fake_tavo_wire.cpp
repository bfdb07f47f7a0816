/*
 * Turns frame headers, messages and media bodies into bytes and back, and computes the log-in
 * digest. Numbers are little-endian at fixed offsets, written by the put functions into a
 * zero-filled buffer and read by the get functions. Nothing here checks lengths or magic values:
 * the caller supplies enough bytes and judges the decoded fields.
 */
#include "fake_tavo_wire.h"

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>

namespace quillet::test::tavo_wire
{

// Low byte first: 0x1234 is stored as 34 12. The vector must already reach at + 2, as nothing
// grows it.
void putU16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putU32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU64(std::vector<uint8_t> &out, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t getU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t getU32(const uint8_t *p)
{
    // The casts come before the shifts because p[3] << 24 on a plain int could run into the sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t getU64(const uint8_t *p)
{
    return getU32(p) | (static_cast<uint64_t>(getU32(p + 4)) << 32);
}

std::vector<uint8_t> encodeFrameHeader(const FrameHeader &h)
{
    std::vector<uint8_t> out(kFrameHeaderLen, 0);
    putU32(out, 0, h.magic);
    putU32(out, 4, h.version);
    putU16(out, 8, h.type);
    putU16(out, 10, h.value);
    putU32(out, 12, h.length);
    return out;
}

FrameHeader decodeFrameHeader(const uint8_t *p)
{
    FrameHeader h;
    h.magic = getU32(p);
    h.version = getU32(p + 4);
    h.type = getU16(p + 8);
    h.value = getU16(p + 10);
    h.length = getU32(p + 12);
    return h;
}

// body_len comes from the header, not from body.size(), so a caller can send a length that does
// not match. Bytes 3 to 15 and 32 to 35 stay zero.
std::vector<uint8_t> encodeMessage(const MsgHeader &h, const std::string &body)
{
    std::vector<uint8_t> out(kMsgHeaderLen + body.size(), 0);
    putU16(out, 0, h.flag);
    out[2] = h.version;
    putU16(out, 16, h.msg_id);
    putU16(out, 18, h.result);
    putU32(out, 20, h.param);
    putU64(out, 24, h.cookie);
    putU32(out, 36, h.body_len);
    std::memcpy(out.data() + kMsgHeaderLen, body.data(), body.size());
    return out;
}

MsgHeader decodeMsgHeader(const uint8_t *p)
{
    MsgHeader h;
    h.flag = getU16(p);
    h.version = p[2];
    h.msg_id = getU16(p + 16);
    h.result = getU16(p + 18);
    h.param = getU32(p + 20);
    h.cookie = getU64(p + 24);
    h.body_len = getU32(p + 36);
    return h;
}

std::string videoBody(uint16_t codec, uint16_t width, uint16_t height, uint16_t frame_type, uint64_t timestamp,
                      const std::string &payload)
{
    // The sub-header opens with its own size, 32, and carries the payload size at 16.
    std::vector<uint8_t> sub(32, 0);
    putU32(sub, 0, 32);
    putU16(sub, 4, codec);
    putU16(sub, 6, width);
    putU16(sub, 8, height);
    putU16(sub, 10, 0x1111);
    putU16(sub, 12, 0x2222);
    putU16(sub, 14, frame_type);
    putU32(sub, 16, static_cast<uint32_t>(payload.size()));
    putU32(sub, 20, 0x33333333);
    putU64(sub, 24, timestamp);
    return std::string(sub.begin(), sub.end()) + payload;
}

std::string audioBody(uint32_t codec, uint32_t sample_rate, uint32_t sample_width, uint64_t timestamp,
                      const std::string &payload)
{
    std::vector<uint8_t> sub(32, 0);
    putU32(sub, 0, 32);
    putU32(sub, 4, codec);
    putU32(sub, 8, sample_rate);
    putU32(sub, 12, sample_width);
    putU32(sub, 16, static_cast<uint32_t>(payload.size()));
    putU32(sub, 20, 0x44444444);
    putU64(sub, 24, timestamp);
    return std::string(sub.begin(), sub.end()) + payload;
}

namespace
{

std::string md5(const std::string &data)
{
    unsigned char out[16];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char *>(out), 16);
}

} // namespace

// Hashes are joined as 16 raw bytes, not as hex text. version matters only together with a key,
// and an empty input gives an empty result.
std::string digest(const std::string &input, const std::string *key, int version)
{
    if (input.empty())
        return std::string();
    std::string text = std::string("Qv7#k") + "m2Rz" + md5(input);
    if (key) {
        char versionText[16];
        std::snprintf(versionText, sizeof(versionText), "%x", static_cast<unsigned>(version));
        text += std::string("x9Lp") + md5(*key) + "T4wn" + md5(versionText);
    }
    text += "j8e";
    const std::string h = md5(text);
    std::string out;
    for (int i = 0; i < 8; ++i) {
        // Folds two hash bytes into one of 62 characters, digits first, then upper and lower case:
        // 0x10 and 0x20 add up to 48, which gives 'a' + 12 = 'm'. The unsigned casts keep bytes
        // above 127 from counting as negative.
        unsigned v = (static_cast<unsigned char>(h[2 * i]) + static_cast<unsigned char>(h[2 * i + 1])) % 62;
        out += static_cast<char>(v < 10 ? '0' + v : v < 36 ? 'A' + (v - 10) : 'a' + (v - 36));
    }
    return out;
}

} // namespace quillet::test::tavo_wire
