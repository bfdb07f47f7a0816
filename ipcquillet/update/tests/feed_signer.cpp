/*
 * Makes a fresh Ed25519 key for each signer and uses it to sign feeds, and packs files into a tar
 * archive through the tar program. sign() fills in what depends on the package and then calls
 * signature(), which signs the text feedSignedText() builds. Failures show as empty byte arrays,
 * or as isValid() being false.
 */
#include "feed_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <openssl/evp.h>

struct FeedSigner::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

FeedSigner::FeedSigner() : key_(new Key)
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1) {
        // If any step fails, pkey stays null, which isValid() reports.
        EVP_PKEY_keygen(context, &key_->pkey);
    }
    EVP_PKEY_CTX_free(context);
}

// Defined here because unique_ptr needs the complete Key to delete it.
FeedSigner::~FeedSigner() = default;

bool FeedSigner::isValid() const
{
    return key_->pkey != nullptr;
}

QByteArray FeedSigner::publicKey() const
{
    QByteArray raw(32, '\0');
    size_t length = 32;
    if (!key_->pkey ||
        EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char *>(raw.data()), &length) != 1) {
        return {};
    }
    return raw;
}

QByteArray FeedSigner::signature(const UpdateFeed &feed) const
{
    const QByteArray message = feedSignedText(feed);
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // No digest is named, since Ed25519 does its own hashing and takes the message in a single
    // call.
    const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->pkey) == 1 &&
                    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                                   reinterpret_cast<const unsigned char *>(message.constData()),
                                   static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok ? signature : QByteArray();
}

void FeedSigner::sign(UpdateFeed *feed, const QByteArray &package) const
{
    feed->size = package.size();
    feed->sha256 = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    // Comes last, so that the signature is made from the feed with its new size and hash. Other
    // signed fields must be set before sign() is called.
    feed->signature = signature(*feed);
}

QByteArray makeTarPackage(const QString &scratchFolder, const QList<QPair<QString, QByteArray>> &files)
{
    QDir scratch(scratchFolder);
    // Empties the folder so that nothing left from an earlier call gets packed; whatever the
    // caller had there is lost.
    scratch.removeRecursively();
    QDir().mkpath(scratchFolder);
    for (const auto &file : files) {
        const QString path = scratch.filePath(file.first);
        QDir().mkpath(QFileInfo(path).path());
        // Closed at the end of each turn, so the content is flushed before tar reads it.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size()) {
            return {};
        }
    }
    // Beside the folder, not in it, so tar does not pack its own output: "/tmp/p" gives
    // "/tmp/p.tar".
    const QString archive = scratchFolder + QStringLiteral(".tar");
    QProcess tar;
    tar.start(QStringLiteral("tar"), {"--create", "--file", archive, "--directory", scratchFolder, "."});
    // The wait also fails when tar cannot be started or needs more than 60 seconds.
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0) {
        return {};
    }
    QFile result(archive);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}
