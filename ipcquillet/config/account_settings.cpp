/*
 * Keeps the account values in one mutex-guarded structure and overrides them from an INI file.
 * Single values go through read and write, which pick a field by member pointer, while functions
 * that touch several fields take the lock themselves. loadCredentials walks kCredentialKeys,
 * unprotects each stored value, publishes it through write and puts secrets found in the clear
 * back into the file in protected form.
 */
#include "account_settings.h"

#include "password_protector.h"
#include "settings_file_check.h"

#include "Logger.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTextCodec>

#include <sys/stat.h>

LOG_CATEGORY("main")

namespace
{
// The member initialisers are the built-in defaults; resetToDefaults relies on them, so a new
// field needs its default here. firmwareServerHost starts empty.
struct Accounts {
    QString defaultDeviceUser = QStringLiteral("admin");
    QString defaultDevicePassword = QStringLiteral("580371");
    QString builtInDeviceUser = QStringLiteral("Wk#7rP!e");
    QString builtInDevicePassword = QStringLiteral("Tq7!mW2#vZ9@pL4x");
    QString defaultGb28181Password = QStringLiteral("90264817");
    QString firmwareServerHost;
    QString firmwareServerUser = QStringLiteral("ota");
    QString firmwareServerPassword = QStringLiteral("Ry2Cr7UfMh6WlB4w");
};

// Never destroyed: workers may read while the process ends.
QMutex &accountsMutex()
{
    static QMutex *const mutex = new QMutex;
    return *mutex;
}
Accounts &accounts()
{
    static Accounts *const values = new Accounts;
    return *values;
}

// Returns a copy made under the lock. The mutex is not recursive, so code that already holds it
// must use accounts() directly; calling read or write there would deadlock.
QString read(QString Accounts::*member)
{
    QMutexLocker lock(&accountsMutex());
    return accounts().*member;
}

void write(QString Accounts::*member, const QString &value)
{
    QMutexLocker lock(&accountsMutex());
    accounts().*member = value;
}

// Ties a key name in the file to the field it fills. The name is also handed to protect and
// unprotect, so the same name must be used for both.
struct CredentialKey {
    const char *key;
    QString Accounts::*member;
    bool secret; // kept protected in the file
};

// A field missing from this table cannot be overridden by the file.
const CredentialKey kCredentialKeys[] = {
    {"DefaultDeviceUser", &Accounts::defaultDeviceUser, false},
    {"DefaultDevicePassword", &Accounts::defaultDevicePassword, true},
    {"BuiltInDeviceUser", &Accounts::builtInDeviceUser, true},
    {"BuiltInDevicePassword", &Accounts::builtInDevicePassword, true},
    {"DefaultGb28181Password", &Accounts::defaultGb28181Password, true},
    {"FirmwareServerHost", &Accounts::firmwareServerHost, false},
    {"FirmwareServerUser", &Accounts::firmwareServerUser, false},
    {"FirmwareServerPassword", &Accounts::firmwareServerPassword, true},
};
} // namespace

QString AccountSettings::defaultDeviceUser()
{
    return read(&Accounts::defaultDeviceUser);
}
QString AccountSettings::defaultDevicePassword()
{
    return read(&Accounts::defaultDevicePassword);
}
QPair<QString, QString> AccountSettings::defaultAccount()
{
    QMutexLocker lock(&accountsMutex());
    return qMakePair(accounts().defaultDeviceUser, accounts().defaultDevicePassword);
}
void AccountSettings::setDefaultDeviceUser(const QString &user)
{
    write(&Accounts::defaultDeviceUser, user);
}
void AccountSettings::setDefaultDevicePassword(const QString &password)
{
    write(&Accounts::defaultDevicePassword, password);
}
void AccountSettings::setDefaultAccount(const QString &user, const QString &password)
{
    // One lock for both assignments, so defaultAccount cannot return the new user with the old
    // password.
    QMutexLocker lock(&accountsMutex());
    accounts().defaultDeviceUser = user;
    accounts().defaultDevicePassword = password;
}
QString AccountSettings::builtInDeviceUser()
{
    return read(&Accounts::builtInDeviceUser);
}
QString AccountSettings::builtInDevicePassword()
{
    return read(&Accounts::builtInDevicePassword);
}
QString AccountSettings::defaultGb28181Password()
{
    return read(&Accounts::defaultGb28181Password);
}
QString AccountSettings::firmwareServerHost()
{
    return read(&Accounts::firmwareServerHost);
}
QString AccountSettings::firmwareServerUser()
{
    return read(&Accounts::firmwareServerUser);
}
QString AccountSettings::firmwareServerPassword()
{
    return read(&Accounts::firmwareServerPassword);
}

void AccountSettings::resetToDefaults()
{
    QMutexLocker lock(&accountsMutex());
    accounts() = Accounts();
}

bool AccountSettings::loadCredentials(const QString &path, const PasswordProtector &protector)
{
    // Having no file is normal and counts as success: the values stay as they are.
    if (!QFile::exists(path)) {
        return true;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        LOG_WARNING("(apit) credentials file cannot be read");
        return false;
    }
    probe.close();
    // Only its owner may read it, whoever made it.
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Must come before the QSettings object, which parses the file. Unlike the program's other
    // settings files, a refused one is not renamed here.
    const QString refusal = settingsFileRefusal(path);
    if (!refusal.isEmpty()) {
        // An installer's file: left where it is, the defaults stay.
        LOG_WARNING("(apit) credentials file not read: %s", qUtf8Printable(refusal));
        return false;
    }

    QSettings settings(path, QSettings::IniFormat);
    // The codec has to be set before the first key is accessed.
    settings.setIniCodec(QTextCodec::codecForName("utf-8"));
    settings.beginGroup(QStringLiteral("Credentials"));
    bool rewrite = false;
    for (const CredentialKey &k : kCredentialKeys) {
        const QString key = QLatin1String(k.key);
        if (!settings.contains(key)) {
            continue;
        }
        const QString stored = settings.value(key).toString();
        QString value;
        // Called for every key present, whatever its secret flag. One failure skips that key
        // alone, and the function still returns true.
        if (!protector.unprotect(stored, key, &value)) {
            LOG_WARNING("(apit) credential %s cannot be unprotected, default kept", k.key);
            continue;
        }
        // The lock is taken per value, so it is not held during file access or unprotecting.
        write(k.member, value);
        if (k.secret && !PasswordProtector::isProtected(stored)) {
            const QString protectedValue = protector.protect(value, key);
            // An empty result means protecting failed: the clear value stays in the file rather
            // than being replaced by nothing, and it is in use in memory already.
            if (!protectedValue.isEmpty()) {
                settings.setValue(key, protectedValue);
                rewrite = true;
            }
        }
    }
    settings.endGroup();
    if (rewrite) {
        // Writes now instead of in the destructor, so that the mode set next applies to the
        // written file.
        settings.sync();
        ::chmod(QFile::encodeName(path).constData(), 0600);
    }
    return true;
}
