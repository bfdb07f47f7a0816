/*
 * Turns Header values and bodies into LDRP message bytes and back. buildMessage pads and encrypts
 * the body if asked, then writes the header, because the header carries the length of the body as
 * sent. Receiving takes two steps: readHeader yields the nonce and the encrypted flag, and the
 * caller then passes the body to decrypt. Both directions run through cbc, which leaves padding to
 * its callers. The functions share no mutable state.
 */
#include "fake_ldrp_wire.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace quillet::test::ldrpwire
{
namespace
{

constexpr uint8_t kIvFixed[8] = {0x4C, 0x44, 0x52, 0x50, 0x2D, 0x49, 0x56, 0x31};

// Low byte first, whatever the host's byte order: 0x1234 in 2 bytes is stored as 34 12.
void put(uint8_t *p, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get(const uint8_t *p, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}

std::array<uint8_t, 16> ivFor(uint64_t nonce)
{
    std::array<uint8_t, 16> iv{};
    put(iv.data(), nonce, 8);
    std::memcpy(iv.data() + 8, kIvFixed, 8);
    return iv;
}

// `out` must hold `length` bytes. OpenSSL's own padding is off, so output is as long as input and
// the callers can write and check pad bytes themselves, wrong ones included.
bool cbc(bool encrypt, const Key &key, uint64_t nonce, const uint8_t *in, size_t length, uint8_t *out)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto iv = ivFor(nonce);
    int part = 0;
    int last = 0;
    return ctx && length % 16 == 0 &&
           EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_CipherUpdate(ctx.get(), out, &part, in, static_cast<int>(length)) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), out + part, &last) == 1;
}

} // namespace

const Key kDefaultKey = {0x9c, 0x41, 0xe0, 0x7d, 0x3b, 0x52, 0xf8, 0xa6,
                         0xd1, 0x9e, 0x04, 0xc7, 0xb3, 0x6a, 0x5f, 0x82};

void writeHeader(const Header &h, uint8_t *out)
{
    // Bytes 6, 8-15, 28-31 and 56-59 have no field and stay zero.
    std::memset(out, 0, kHeaderSize);
    put(out, h.magic, 4);
    put(out + 4, h.version, 2);
    out[7] = h.encrypted;
    put(out + 16, h.subId, 2);
    put(out + 18, h.cmd, 2);
    put(out + 20, h.result, 4);
    put(out + 24, h.param, 4);
    put(out + 32, h.cookie, 8);
    put(out + 40, h.ivNonce, 8);
    put(out + 48, h.sessionId, 8);
    put(out + 60, h.bodyLen, 4);
}

// Checks neither the magic nor bodyLen against `length`; that is left to the caller.
bool readHeader(const uint8_t *in, size_t length, Header *h)
{
    if (length < kHeaderSize)
        return false;
    h->magic = static_cast<uint32_t>(get(in, 4));
    h->version = static_cast<uint16_t>(get(in + 4, 2));
    h->encrypted = in[7];
    h->subId = static_cast<uint16_t>(get(in + 16, 2));
    h->cmd = static_cast<uint16_t>(get(in + 18, 2));
    h->result = static_cast<uint32_t>(get(in + 20, 4));
    h->param = static_cast<uint32_t>(get(in + 24, 4));
    h->cookie = get(in + 32, 8);
    h->ivNonce = get(in + 40, 8);
    h->sessionId = get(in + 48, 8);
    h->bodyLen = static_cast<uint32_t>(get(in + 60, 4));
    return true;
}

// Returns an empty vector when text plus pad is not a multiple of 16. 20 bytes with padLength 12
// give 32; padValue is separate, so a right-sized pad can still hold wrong bytes.
std::vector<uint8_t> encryptWithPad(const Key &key, uint64_t nonce, const std::string &plain, int padLength,
                                    uint8_t padValue)
{
    std::vector<uint8_t> padded(plain.begin(), plain.end());
    padded.insert(padded.end(), static_cast<size_t>(padLength), padValue);
    std::vector<uint8_t> out(padded.size());
    if (padded.size() % 16 != 0 || !cbc(true, key, nonce, padded.data(), padded.size(), out.data()))
        return {};
    return out;
}

bool decrypt(const Key &key, uint64_t nonce, const uint8_t *in, size_t length, std::string *plain)
{
    if (length == 0 || length % 16 != 0)
        return false;
    std::vector<uint8_t> out(length);
    if (!cbc(false, key, nonce, in, length, out.data()))
        return false;
    // The last byte gives the pad count. With 32 bytes ending in 12, bytes 20-31 must each be 12
    // and 20 bytes of text remain. `plain` is left untouched on failure.
    const size_t pad = out.back();
    if (pad < 1 || pad > 16 || pad > length)
        return false;
    for (size_t i = length - pad; i < length; ++i)
        if (out[i] != pad)
            return false;
    plain->assign(reinterpret_cast<const char *>(out.data()), length - pad);
    return true;
}

std::vector<uint8_t> buildMessage(Header header, const std::string &body, bool encrypt, const Key &key)
{
    std::vector<uint8_t> bodyBytes(body.begin(), body.end());
    // An empty body is sent as it is, even when `encrypt` is set, and does not set the encrypted
    // flag.
    if (encrypt && !body.empty()) {
        // Ranges from 1 to 16: a 20-byte body gets 12 pad bytes, a 16-byte body a full extra
        // block.
        const int pad = 16 - static_cast<int>(body.size() % 16);
        bodyBytes = encryptWithPad(key, header.ivNonce, body, pad, static_cast<uint8_t>(pad));
        header.encrypted = 1;
    }
    header.bodyLen = static_cast<uint32_t>(bodyBytes.size());
    std::vector<uint8_t> message(kHeaderSize + bodyBytes.size());
    writeHeader(header, message.data());
    if (!bodyBytes.empty())
        std::memcpy(message.data() + kHeaderSize, bodyBytes.data(), bodyBytes.size());
    return message;
}

} // namespace quillet::test::ldrpwire
