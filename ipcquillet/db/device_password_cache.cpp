/*
 * Holds the process-wide hash of serial numbers and passwords, with one mutex that each helper
 * takes for a single lookup, store or copy.
 */
#include "device_password_cache.h"

#include <QMutexLocker>

QHash<QString, QString> devicePasswordCache;
QMutex devicePasswordCacheMutex;

bool lookupDevicePassword(const QString &serialNumber, QString *password)
{
    QMutexLocker lock(&devicePasswordCacheMutex);
    const auto it = devicePasswordCache.constFind(serialNumber);
    if (it == devicePasswordCache.constEnd()) {
        return false;
    }
    // Null is allowed for callers that only ask whether an entry exists; on a miss *password stays
    // untouched.
    if (password) {
        *password = it.value();
    }
    return true;
}

void storeDevicePassword(const QString &serialNumber, const QString &password)
{
    QMutexLocker lock(&devicePasswordCacheMutex);
    devicePasswordCache.insert(serialNumber, password);
}

QHash<QString, QString> devicePasswordCacheSnapshot()
{
    QMutexLocker lock(&devicePasswordCacheMutex);
    return devicePasswordCache;
}
