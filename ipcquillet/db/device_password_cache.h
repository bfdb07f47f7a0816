#pragma once
// The device passwords the program remembers while it runs: serial number to
// the password the user last entered for it or the program last set on it.
//
// Threads: the search worker reads it, the setup worker and the main window
// (GUI thread) write it. Every access holds devicePasswordCacheMutex for that
// single lookup or store; the helpers below do exactly that. It is loaded
// from the database before the workers start and saved after they stopped.
#include <QHash>
#include <QMutex>
#include <QString>

extern QHash<QString, QString> devicePasswordCache;
extern QMutex devicePasswordCacheMutex;

// The stored password of a serial number, under the lock; false when none.
bool lookupDevicePassword(const QString &serialNumber, QString *password);
// Stores or replaces a serial number's password, under the lock.
void storeDevicePassword(const QString &serialNumber, const QString &password);
// A copy of the whole cache, under the lock.
QHash<QString, QString> devicePasswordCacheSnapshot();
