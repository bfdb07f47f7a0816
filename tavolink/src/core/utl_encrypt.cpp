// MD5 through OpenSSL's EVP interface.
#include "utl_encrypt.h"

#include "tav_log.h"

#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>

// Turns a password, and optionally a key and a version number, into eight printable characters.
// Password, key and version text are first hashed separately, and the 16-byte results go into one
// outer MD5 between the labels. md5 makes the inner digests, Md5Stream gathers the outer one, and
// foldChar maps its byte pairs to characters. The feeding order is part of the result: moving a
// label or a part changes the digest.
#define TAV_LOG_TAG "Encrypt"

namespace
{

// The five digest labels; client and device hash the same bytes, without a
// terminator.
constexpr char kLabelA[] = "Qv7#k";
constexpr char kLabelB[] = "m2Rz";
constexpr char kLabelC[] = "x9Lp";
constexpr char kLabelD[] = "T4wn";
constexpr char kLabelE[] = "j8e";
static_assert(sizeof(kLabelA) - 1 == 5 && sizeof(kLabelB) - 1 == 4 && sizeof(kLabelC) - 1 == 4 &&
                  sizeof(kLabelD) - 1 == 4 && sizeof(kLabelE) - 1 == 3,
              "label lengths are part of the protocol");

constexpr unsigned kMd5Len = 16;

bool md5(const void *data, size_t len, unsigned char out[kMd5Len])
{
    unsigned int outLen = 0;
    return EVP_Digest(data, len, out, &outLen, EVP_md5(), nullptr) == 1 && outLen == kMd5Len;
}

// A failed step clears ok, which turns later add calls into no-ops and makes finish return false,
// so callers check only the end. ctx must stay declared before ok, whose initialiser uses it.
struct Md5Stream {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
    ~Md5Stream() { EVP_MD_CTX_free(ctx); }
    void add(const void *data, size_t len) { ok = ok && EVP_DigestUpdate(ctx, data, len) == 1; }
    void addText(const char *text) { add(text, std::strlen(text)); }
    bool finish(unsigned char out[kMd5Len])
    {
        unsigned int outLen = 0;
        return ok && EVP_DigestFinal_ex(ctx, out, &outLen) == 1 && outLen == kMd5Len;
    }
};

char foldChar(unsigned v)
{
    if (v < 10)
        return static_cast<char>('0' + v);
    if (v < 36)
        return static_cast<char>('A' + (v - 10));
    return static_cast<char>('a' + (v - 36));
}

} // namespace

int utl_encrypt_pwd(const char *input, const char *key, int version, char *out, int out_size)
{
    if (!input || input[0] == '\0') {
        TAV_LOGE("invalid password %s", input ? input : "null");
        return -1;
    }
    if (!out || out_size < UTL_DIGEST_CHARS) {
        TAV_LOGE("invalid output %p, %d", static_cast<void *>(out), out_size);
        return -1;
    }
    // A buffer larger than 8 bytes ends up zero-terminated; one of exactly 8 holds the characters
    // without a terminator.
    std::memset(out, 0, static_cast<size_t>(out_size));

    unsigned char inner[kMd5Len];
    Md5Stream outer;
    outer.addText(kLabelA);
    outer.addText(kLabelB);
    if (!md5(input, std::strlen(input), inner))
        return -1;
    outer.add(inner, kMd5Len);
    // A null key leaves out the version too, while an empty key still adds the MD5 of zero bytes.
    if (key) {
        outer.addText(kLabelC);
        if (!md5(key, std::strlen(key), inner))
            return -1;
        outer.add(inner, kMd5Len);
        outer.addText(kLabelD);
        char versionText[16];
        std::snprintf(versionText, sizeof(versionText), "%x", static_cast<unsigned>(version));
        if (!md5(versionText, std::strlen(versionText), inner))
            return -1;
        outer.add(inner, kMd5Len);
    }
    outer.addText(kLabelE);
    unsigned char h[kMd5Len];
    if (!outer.finish(h))
        return -1;
    // Bytes 0xFF and 0xFF, for example, give 510 % 62 = 14, which foldChar turns into 'E'.
    for (int i = 0; i < UTL_DIGEST_CHARS; ++i)
        out[i] = foldChar((static_cast<unsigned>(h[2 * i]) + h[2 * i + 1]) % 62);
    return 0;
}

void utl_encrypt_thread_end()
{
    OPENSSL_thread_stop();
}
