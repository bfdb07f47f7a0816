#pragma once
// Device accounts and service accounts of the program: the default device
// account (given to devices without a stored password, changed at run time by
// the log-in dialogs), the built-in device account, the GB28181 default
// password and the firmware-server account.
//
// They are settings with built-in defaults; an installation may override them
// in the credentials file (config/credentials.ini, group [Credentials]),
// whose values are kept protected like the stored device passwords and whose
// file is readable by its owner only. None of them is ever logged.
//
// Threads: any thread; every accessor takes one lock, so a reader sees a
// consistent value (defaultAccount returns user and password together).
#include <QPair>
#include <QString>

class PasswordProtector;

struct AccountSettings {
    static QString defaultDeviceUser();
    static QString defaultDevicePassword();
    // User name and password of the default account, read under one lock.
    static QPair<QString, QString> defaultAccount();
    static void setDefaultDeviceUser(const QString &user);
    static void setDefaultDevicePassword(const QString &password);
    static void setDefaultAccount(const QString &user, const QString &password);

    static QString builtInDeviceUser();
    static QString builtInDevicePassword();
    static QString defaultGb28181Password();

    static QString firmwareServerHost(); // no default
    static QString firmwareServerUser();
    static QString firmwareServerPassword();

    // Reads the credentials file; known keys override the defaults. Values
    // stored in the clear are rewritten protected (and the file made 0600).
    // A value that cannot be unprotected keeps its default and is reported
    // with a warning naming the key only. False when the file exists but
    // cannot be read.
    static bool loadCredentials(const QString &path, const PasswordProtector &protector);

    // Back to the built-in defaults (tests).
    static void resetToDefaults();
};
