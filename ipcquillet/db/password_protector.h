#pragma once
// Protection at rest of stored passwords: AES-256-GCM with a random key of
// the current user, kept in the user's config folder (folder 0700, file
// 0600). A protected value is text: a marker followed by Base64 of nonce,
// cipher text and tag; the value's context (for device passwords the serial
// number) is authenticated with it, so a value copied to another row or
// another user's database does not unprotect.
//
// Threads: a protector is used by one thread at a time (the GUI thread at
// start and exit).
#include <QByteArray>
#include <QString>

class PasswordProtector
{
  public:
    // The marker that opens every protected value.
    static const QString kMarker;

    // A protector with the given 32-byte key (tests); an invalid key makes
    // every protect and unprotect fail.
    explicit PasswordProtector(const QByteArray &key);

    // The protector of the current user: the key from keyFilePath(), made and
    // stored (0600, folder 0700) when missing. A key file that holds no key
    // (wrong size, not a file of this user) is moved aside with a warning and
    // replaced by a new key, so new passwords can be stored again; what the
    // old key protected is lost. isValid() is false when no key can be read
    // or made.
    static PasswordProtector forCurrentUser();
    // $XDG_CONFIG_HOME (or ~/.config) + "/ipcquillet/password.key".
    static QString keyFilePath();

    bool isValid() const;

    // The protected text of a password; empty when protection failed.
    QString protect(const QString &password, const QString &context) const;

    // Whether a stored value carries the marker.
    static bool isProtected(const QString &stored);

    // A stored value in the clear: a value without the marker is returned
    // unchanged (stored in the clear by an older version); a protected value
    // is unprotected. False when a protected value cannot be unprotected
    // (another user's key, another context, tampered or cut text).
    bool unprotect(const QString &stored, const QString &context, QString *password) const;

  private:
    QByteArray key_;
};
