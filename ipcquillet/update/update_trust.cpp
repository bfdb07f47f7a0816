/*
 * Decides whether a feed was signed with the expected Ed25519 key. verifyFeed rebuilds the signed
 * text from the feed's values and checks it with OpenSSL against publicKey, which is the built-in
 * key unless a test key is set. The test key is the only changing state and is guarded by
 * keyMutex.
 */
#include "update_trust.h"

#include "update_feed.h"

#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>

#include <memory>

namespace
{
// The release key's public half.
const unsigned char kBuiltInPublicKey[32] = {0x5c, 0x87, 0x86, 0x43, 0xb2, 0x5d, 0xe0, 0xd3, 0xa9, 0x52, 0x7b,
                                             0xae, 0xa2, 0xed, 0x16, 0x66, 0x57, 0xc0, 0x5e, 0x25, 0xa9, 0x28,
                                             0xa8, 0x95, 0xf4, 0x7c, 0xc9, 0x54, 0xa7, 0x38, 0x3c, 0xa1};

QMutex &keyMutex()
{
    // Never deleted, so it stays usable for threads still running while the program's static
    // objects are destroyed.
    static QMutex *const mutex = new QMutex;
    return *mutex;
}
// Callers must hold keyMutex for as long as they use the reference.
QByteArray &testKey()
{
    static QByteArray *const key = new QByteArray;
    return *key;
}
} // namespace

QByteArray UpdateTrust::publicKey()
{
    QMutexLocker lock(&keyMutex());
    if (!testKey().isEmpty()) {
        return testKey();
    }
    return QByteArray(reinterpret_cast<const char *>(kBuiltInPublicKey), sizeof kBuiltInPublicKey);
}

void UpdateTrust::setPublicKeyForTests(const QByteArray &rawPublicKey)
{
    // An empty array brings the built-in key back; one of any other length than 32 makes every
    // check fail.
    QMutexLocker lock(&keyMutex());
    testKey() = rawPublicKey;
}

bool UpdateTrust::verifyEd25519(const QByteArray &rawPublicKey, const QByteArray &message, const QByteArray &signature)
{
    // The key length goes to OpenSSL as a fixed 32, so a shorter array would be read past its end.
    if (rawPublicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(rawPublicKey.constData()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; it also takes the message in one
    // call, not in pieces.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Only 1 means the signature holds; 0 and negative values are failures, so the result must not
    // be used as a plain truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

bool UpdateTrust::verifyFeed(const UpdateFeed &feed)
{
    return verifyEd25519(publicKey(), feedSignedText(feed), feed.signature);
}
