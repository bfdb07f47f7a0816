/*
 * Encrypts and decrypts short texts with AES-256-GCM and looks after the key file they depend on.
 * forCurrentUser() reads the key, and if that fails takes a lock, reads again, moves an unusable
 * file aside and creates a new one. The key then lives in the object, and an object without a
 * 32-byte key refuses all encryption and decryption. protect() and unprotect() mirror each other:
 * both rely on the layout nonce, cipher text, tag and on the same associated data, so a change to
 * one needs the same change in the other.
 */
#include "password_protector.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include "Logger.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>

LOG_CATEGORY("main")

const QString PasswordProtector::kMarker = QStringLiteral("qpw1:");

namespace
{
// 32 bytes are the 256 bits of AES-256, and also the exact size a key file must have. This and the
// two sizes below fix the stored format; changing one makes existing values unreadable.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// How long a start waits for another one that is making the key file.
constexpr int kKeyLockWaitMs = 10000;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Not stored in the value: both sides rebuild it from the context. For the serial number "ABC" it
// is "ipcquillet password:ABC"; another prefix would make every stored value fail its tag check.
QByteArray associatedData(const QString &context)
{
    return QByteArrayLiteral("ipcquillet password:") + context.toUtf8();
}

// The difference decides what forCurrentUser() may do: Missing allows a new file at once, Unusable
// only after the old one was moved aside under the lock.
enum class KeyFile { Missing, Read, Unusable };

// Reads the key file of this user. Unusable: something is at the path but it
// holds no key of this user (wrong size, not a regular file, a link, another
// owner, unreadable).
KeyFile readKeyFile(const QString &path, QByteArray *key)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        struct stat st {
        };
        // lstat looks at a link itself, so a link refused by O_NOFOLLOW counts as Unusable even
        // when its target is gone. Only ENOENT means Missing; a folder that cannot be searched,
        // for example, gives Unusable.
        return ::lstat(native.constData(), &st) != 0 && errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    }
    KeyFile result = KeyFile::Unusable;
    struct stat st {
    };
    // The checks use the open descriptor, so they apply to the very file that is read even if the
    // path is replaced meanwhile. A mode of 0644 gives 0644 & 077 = 044, not zero, and is narrowed
    // to 0600.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size == kKeySize) {
        if ((st.st_mode & 077) != 0) {
            // Loosened by hand or by a copy: only the owner may read it again.
            ::fchmod(fd, 0600);
        }
        std::array<char, kKeySize> buffer{};
        if (::read(fd, buffer.data(), buffer.size()) == kKeySize) {
            *key = QByteArray(buffer.data(), kKeySize);
            result = KeyFile::Read;
        }
    }
    ::close(fd);
    return result;
}

// Makes a new random key file (0600) in a folder of its own (0700); empty on failure.
QByteArray createKeyFile(const QString &path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        return QByteArray();
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    std::array<unsigned char, kKeySize> buffer{};
    if (RAND_bytes(buffer.data(), kKeySize) != 1) {
        return QByteArray();
    }
    const QByteArray key(reinterpret_cast<const char *>(buffer.data()), kKeySize);
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the open fail when something is already at the path, so a key made by another
    // start is not overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return QByteArray();
    }
    // The key has to reach the disk before passwords are encrypted with it; a key lost in a crash
    // would take them along.
    const bool written = ::write(fd, buffer.data(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written file would have the wrong size and count as damaged at the next start.
    if (!written) {
        ::unlink(native.constData());
        return QByteArray();
    }
    return key;
}
} // namespace

PasswordProtector::PasswordProtector(const QByteArray &key) : key_(key.size() == kKeySize ? key : QByteArray()) {}

QString PasswordProtector::keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ipcquillet/password.key");
}

PasswordProtector PasswordProtector::forCurrentUser()
{
    const QString path = keyFilePath();
    QByteArray key;
    KeyFile state = readKeyFile(path, &key);
    if (state == KeyFile::Read) {
        return PasswordProtector(key);
    }
    // Two starts at the same moment must not both replace the file: the one
    // that holds the lock decides, the other reads what it made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(kKeyLockWaitMs);
    // Read again, because another start may have made the file during the wait. Without the lock
    // the code still goes on, but then it does not move a file aside.
    state = readKeyFile(path, &key);
    if (state == KeyFile::Unusable && locked) {
        // Kept on disk for whoever wants to look at it; every password it
        // protected is lost, so the user is told once, here.
        const QString base = path + QStringLiteral(".damaged-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString aside = base;
        // Tries base, then base-2, base-3 and so on, since rename would silently replace an
        // existing file. The link test is needed because exists() is false for a link without a
        // target.
        for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n) {
            aside = base + QStringLiteral("-%1").arg(n);
        }
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
            LOG_WARNING("(db) password key file was damaged: moved to %s and a new key made; stored device "
                        "passwords cannot be read and are asked again",
                        qUtf8Printable(aside));
            state = KeyFile::Missing;
        } else {
            LOG_ERROR("(db) damaged password key file %s cannot be moved aside", qUtf8Printable(path));
        }
    }
    if (state == KeyFile::Missing) {
        key = createKeyFile(path);
        if (key.isEmpty()) {
            // Another start made it at the same moment (without the lock).
            readKeyFile(path, &key);
        }
    }
    // The key comes from the second read, from createKeyFile() or from the last read; if all
    // failed it is empty and the protector is invalid.
    return PasswordProtector(key);
}

bool PasswordProtector::isValid() const
{
    return key_.size() == kKeySize;
}

bool PasswordProtector::isProtected(const QString &stored)
{
    return stored.startsWith(kMarker);
}

QString PasswordProtector::protect(const QString &password, const QString &context) const
{
    if (!isValid()) {
        return QString();
    }
    const QByteArray plain = password.toUtf8();
    const QByteArray aad = associatedData(context);
    // GCM adds no padding, so the cipher text is as long as the password. Eight bytes give 12 + 8
    // + 16 = 36 bytes, which is 48 characters of Base64 and 53 with the marker.
    QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *cipher = nonce + kNonceSize;
    // Each call needs a new nonce, because repeating one under the same key breaks GCM. The same
    // password therefore gives a different text every time, and stored values can only be compared
    // after unprotect().
    if (RAND_bytes(nonce, kNonceSize) != 1) {
        return QString();
    }
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(key_.constData());
    // The order is fixed: cipher, nonce length, then key and nonce, then the associated data (null
    // output), then the password.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          aad.size()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size()) != 1) {
        return QString();
    }
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) != 1) {
        return QString();
    }
    total += len;
    // The tag exists only after the final step; it goes right behind the cipher text.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + total) != 1) {
        return QString();
    }
    return kMarker + QString::fromLatin1(out.toBase64());
}

bool PasswordProtector::unprotect(const QString &stored, const QString &context, QString *password) const
{
    if (!isProtected(stored)) {
        if (password) {
            *password = stored;
        }
        return true;
    }
    if (!isValid()) {
        return false;
    }
    const QByteArray encoded = stored.mid(kMarker.size()).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Twelve bytes of nonce and 16 of tag make 28 the smallest valid size, that of an empty
    // password. The check also keeps cipherSize below from becoming negative.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) {
        return false;
    }
    const QByteArray &data = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    const int cipherSize = data.size() - kNonceSize - kTagSize;
    const unsigned char *cipher = nonce + kNonceSize;
    QByteArray tag = data.right(kTagSize);
    QByteArray plain(cipherSize, '\0');
    const QByteArray aad = associatedData(context);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(key_.constData());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          aad.size()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, cipher, cipherSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) {
        return false;
    }
    int finalLen = 0;
    // Only this call compares the tag. The bytes in plain are already decrypted but unproven until
    // it succeeds, so *password is not written before.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len, &finalLen) != 1) {
        return false;
    }
    if (password) {
        *password = QString::fromUtf8(plain.constData(), len + finalLen);
    }
    return true;
}
