/*
 * Encrypts and decrypts message bodies with AES-128-CBC through OpenSSL's EVP interface. buildIv
 * expands a nonce into an IV, and both directions end in runCipher, which creates a new context
 * for each call. Encryption leaves the padding to OpenSSL, while decryption runs without it and
 * then interprets the last byte itself. AesKeySetting guards the configured key with a mutex and
 * hands out copies, so no reference to the guarded bytes escapes.
 */
#include "ldrp_aes.h"

#include "ldrp_message.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <random>

namespace ldrp
{
namespace
{

// Second half of every IV: a constant both ends of the protocol share.
constexpr uint8_t kIvFixedBytes[8] = {0x4C, 0x44, 0x52, 0x50, 0x2D, 0x49, 0x56, 0x31};

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

bool runCipher(bool encrypt, bool pad, const AesKeyBytes &key, const AesIv &iv, const uint8_t *in, size_t length,
               uint8_t *out, size_t *written)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // EVP takes the length as an int; the margin of 32 leaves room for a padding block without
    // overflowing the total.
    if (!ctx || length > static_cast<size_t>(INT32_MAX - 32))
        return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
    int part = 0;
    int total = 0;
    if (length > 0 && EVP_CipherUpdate(ctx.get(), out, &part, in, static_cast<int>(length)) != 1)
        return false;
    // For empty input the update is skipped and part is still 0, so the final step writes at the
    // start of out.
    total += part;
    if (EVP_CipherFinal_ex(ctx.get(), out + total, &part) != 1)
        return false;
    total += part;
    *written = static_cast<size_t>(total);
    return true;
}

} // namespace

const AesKeyBytes kDefaultAesKey = {0x9c, 0x41, 0xe0, 0x7d, 0x3b, 0x52, 0xf8, 0xa6,
                                    0xd1, 0x9e, 0x04, 0xc7, 0xb3, 0x6a, 0x5f, 0x82};

AesKeyBytes AesKeySetting::get() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return key_;
}

void AesKeySetting::set(const uint8_t *key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(key_.data(), key, key_.size());
}

AesIv buildIv(uint64_t nonce)
{
    AesIv iv{};
    // Bytes 0 to 7 hold the nonce in little-endian order on any host, so both ends derive the same
    // IV from the same nonce.
    writeLe64(iv.data(), nonce);
    std::memcpy(iv.data() + 8, kIvFixedBytes, sizeof kIvFixedBytes);
    return iv;
}

uint64_t randomNonce()
{
    uint64_t nonce = 0;
    // If OpenSSL's generator fails, two 32-bit draws from the system's random device are joined
    // into the 64-bit nonce instead.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&nonce), sizeof nonce) != 1) {
        std::random_device device;
        nonce = static_cast<uint64_t>(device()) << 32 | device();
    }
    return nonce;
}

bool cbcTransform(bool encrypt, const AesKeyBytes &key, const AesIv &iv, const uint8_t *in, size_t length, uint8_t *out)
{
    if (length % kAesBlock != 0)
        return false;
    size_t written = 0;
    return runCipher(encrypt, false, key, iv, in, length, out, &written) && written == length;
}

CryptoResult encryptBody(const AesKeyBytes &key, const AesIv &iv, const uint8_t *in, size_t inLength, uint8_t *out,
                         size_t outCapacity, size_t *outLength)
{
    if (!in || inLength == 0)
        return CryptoResult::NullInput;
    if (!out || !outLength)
        return CryptoResult::NullOutput;
    const size_t padded = paddedLength(inLength);
    // Padding adds 1 to 16 bytes, so 15 plain bytes need 16 bytes of output but 16 need 32.
    if (padded > outCapacity)
        return CryptoResult::OutputTooSmall;
    size_t written = 0;
    if (!runCipher(true, true, key, iv, in, inLength, out, &written) || written != padded)
        return CryptoResult::CipherFailed;
    *outLength = written;
    return CryptoResult::Ok;
}

CryptoResult decryptBody(const AesKeyBytes &key, const AesIv *iv, const uint8_t *in, size_t inLength, uint8_t *out,
                         size_t *outLength)
{
    if (!iv)
        return CryptoResult::NullIv;
    if (!in || inLength == 0)
        return CryptoResult::NullInput;
    if (!out || !outLength)
        return CryptoResult::NullOutput;
    if (inLength % kAesBlock != 0)
        return CryptoResult::NotBlockMultiple;
    // Capacity is compared with the full encrypted length, because the pad bytes are also written
    // to out before they are cut off.
    if (*outLength < inLength)
        return CryptoResult::OutputTooSmall;
    if (!cbcTransform(false, key, *iv, in, inLength, out))
        return CryptoResult::CipherFailed;
    // The pad length is trusted only once it names bytes inside this body.
    const size_t pad = out[inLength - 1];
    // A 32-byte body ending in 5 yields 27 plain bytes; a 16-byte body ending in 16 yields an
    // empty result.
    if (pad < 1 || pad > kAesBlock || pad > inLength)
        return CryptoResult::BadPadding;
    *outLength = inLength - pad;
    return CryptoResult::Ok;
}

} // namespace ldrp
