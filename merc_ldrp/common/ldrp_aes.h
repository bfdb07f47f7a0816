#pragma once
// AES-128-CBC bodies: PKCS#7 pad bytes, a 16-byte IV built from the header's
// 64-bit nonce and eight fixed bytes, and one key shared by every device.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ldrp
{

constexpr size_t kAesBlock = 16;
using AesKeyBytes = std::array<uint8_t, 16>;
using AesIv = std::array<uint8_t, 16>;

// The key every device starts with.
extern const AesKeyBytes kDefaultAesKey;

// The configurable key, readable from any thread.
class AesKeySetting
{
  public:
    AesKeyBytes get() const;
    void set(const uint8_t *key);

  private:
    mutable std::mutex mutex_;
    AesKeyBytes key_ = kDefaultAesKey;
};

AesIv buildIv(uint64_t nonce);

// A fresh unpredictable nonce for one encrypted body.
uint64_t randomNonce();

// Plain CBC over whole blocks (no padding): `length` must be a multiple of 16.
// Returns false when the cipher could not run.
bool cbcTransform(bool encrypt, const AesKeyBytes &key, const AesIv &iv, const uint8_t *in, size_t length,
                  uint8_t *out);

// Length after PKCS#7 padding: the next multiple of 16 above `plainLength`.
inline size_t paddedLength(size_t plainLength)
{
    return (plainLength / kAesBlock + 1) * kAesBlock;
}

enum class CryptoResult {
    Ok,
    NullIv,
    NullInput,
    NullOutput,
    NotBlockMultiple,
    OutputTooSmall,
    BadPadding,
    CipherFailed
};

// Pads and encrypts; `*outLength` receives the padded length.
CryptoResult encryptBody(const AesKeyBytes &key, const AesIv &iv, const uint8_t *in, size_t inLength, uint8_t *out,
                         size_t outCapacity, size_t *outLength);

// Decrypts and removes the pad bytes after checking them: the last byte must
// be 1 to 16 and no larger than the body. `*outLength` is the capacity on
// entry and the plain length on return.
CryptoResult decryptBody(const AesKeyBytes &key, const AesIv *iv, const uint8_t *in, size_t inLength, uint8_t *out,
                         size_t *outLength);

} // namespace ldrp
