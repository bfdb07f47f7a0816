// Password encryption for settings bodies that carry a new password: AES-128-CBC
// under a fresh random key, both given back as Base64 text.
#include "merc.h"

#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace
{

// The caller's buffers must hold at least 64 bytes for the output and 32 for the key, since both
// are cleared to their full size.
constexpr size_t kOutputSize = 64;
constexpr size_t kKeyTextSize = 32;
// CBC padding always adds 1 to 16 bytes, so 31 characters become 32 bytes of ciphertext, which is
// 44 Base64 characters and fits the output.
constexpr size_t kMaxPassword = 31;
constexpr size_t kRandomKeyBytes = 16; // 24 Base64 characters

// Key and IV both come from the key text, so the text alone decrypts.
void deriveKeyIv(const char *keyText, unsigned char key[16], unsigned char iv[16])
{
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText), std::strlen(keyText), hash);
    std::memcpy(key, hash, 16);
    std::memcpy(iv, hash + 16, 16);
    OPENSSL_cleanse(hash, sizeof hash);
}

bool encrypt(const char *password, const unsigned char key[16], const unsigned char iv[16], unsigned char *out,
             int &outLength)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    int n = 0;
    int tail = 0;
    // The chain stops at the first failing step, and the context is freed either way. For 20
    // characters the update writes 16 bytes and the final step another 16, the padded rest, giving
    // 32.
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
                    EVP_EncryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char *>(password),
                                      int(std::strlen(password))) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    outLength = n + tail;
    return ok;
}

} // namespace

extern "C" MERC_API int mer_encrypt_password(const char *password, char *output, char *key)
{
    if (password == nullptr || output == nullptr || key == nullptr)
        return MERC_RET_INVALID_PARAM;
    // The bounded scan reads at most 32 bytes, so an overlong or unterminated password is refused
    // without running on.
    if (strnlen(password, kMaxPassword + 1) > kMaxPassword)
        return MERC_RET_TOO_LONG;
    std::memset(output, 0, kOutputSize);
    std::memset(key, 0, kKeyTextSize);

    unsigned char random[kRandomKeyBytes];
    if (RAND_bytes(random, sizeof random) != 1)
        return MERC_RET_FAILED;
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(key), random, sizeof random); // 24 characters + NUL
    OPENSSL_cleanse(random, sizeof random);

    unsigned char aesKey[16];
    unsigned char iv[16];
    // Derived from the Base64 text, not from the random bytes, because the text is what the other
    // side is given.
    deriveKeyIv(key, aesKey, iv);
    unsigned char cipher[kMaxPassword + 1 + 16];
    int cipherLength = 0;
    const bool ok = encrypt(password, aesKey, iv, cipher, cipherLength);
    OPENSSL_cleanse(aesKey, sizeof aesKey);
    // On failure the key text is wiped too; the output is still all zeros from the clearing above,
    // so no half result is left.
    if (!ok || cipherLength > 32) {
        std::memset(key, 0, kKeyTextSize);
        return MERC_RET_FAILED;
    }
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(output), cipher, cipherLength); // at most 44 + NUL
    return MERC_RET_OK;
}
