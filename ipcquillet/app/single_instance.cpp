/*
 * Decides whether this process is the first instance within its scope. claim takes the lock file
 * and the shared-memory segment while holding the system semaphore, and release gives both back
 * under the same semaphore. The three names are built from scope, so processes with different
 * scopes do not compete.
 */
#include "single_instance.h"

#include "quihelper.h"

#include "Logger.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSystemSemaphore>

LOG_CATEGORY("main")

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::scope()
{
    // User id 1000 gives "u1000"; an overridden folder adds a hyphen and the first 16 hex digits
    // of its digest.
    QString text = QStringLiteral("u%1").arg(plat::currentUserId());
    if (!qEnvironmentVariableIsEmpty("PANEWORKS_APP_PATH")) {
        const QByteArray digest =
            QCryptographicHash::hash(QUIHelper::appPath().toUtf8(), QCryptographicHash::Sha256).toHex();
        text += QLatin1Char('-') + QString::fromLatin1(digest.left(16));
    }
    return text;
}

QString SingleInstance::semaphoreKey()
{
    return QStringLiteral("IPCQuilletSem_") + scope();
}

QString SingleInstance::sharedMemoryKey()
{
    return QStringLiteral("IPCQuilletSHM_") + scope();
}

QString SingleInstance::lockFilePath()
{
    return QFile::decodeName(
        QByteArray::fromStdString(plat::instanceLockPath(QStringLiteral("IPC_QUILLET_%1").arg(scope()).toStdString())));
}

bool SingleInstance::claim()
{
    // The count 1 applies when this call creates the semaphore; Open leaves an existing one's
    // count alone.
    QSystemSemaphore semaphore(semaphoreKey(), 1, QSystemSemaphore::Open);
    semaphore.acquire();
    const plat::InstanceLockResult locked = lock_.acquire(QFile::encodeName(lockFilePath()).toStdString());
    bool first = false;
    if (locked == plat::InstanceLockResult::HeldElsewhere) {
        first = false;
    } else {
        memory_.setKey(sharedMemoryKey());
        if (memory_.attach()) {
            if (locked == plat::InstanceLockResult::Acquired) {
                // We hold the lock, so nobody runs: the segment is left over
                // from an instance that crashed. Detaching the last attachment
                // removes it.
                memory_.detach();
                // Creation fails if the segment still exists after the detach; attaching again
                // then keeps it in use, and the lock still makes this process first.
                if (!memory_.create(1)) {
                    memory_.attach();
                }
                first = true;
            }
        } else {
            // With the lock held a failed create does not matter; without a usable lock file,
            // creating the segment decides.
            first = memory_.create(1) || locked == plat::InstanceLockResult::Acquired;
        }
        if (locked == plat::InstanceLockResult::Unavailable) {
            LOG_WARNING("(apit) instance lock file unavailable, shared memory alone decides");
        }
    }
    semaphore.release();
    return first;
}

void SingleInstance::release()
{
    // Lets a repeated call, such as the destructor's after an explicit release, return without
    // touching the semaphore.
    if (!memory_.isAttached() && !lock_.held()) {
        return;
    }
    QSystemSemaphore semaphore(semaphoreKey(), 1, QSystemSemaphore::Open);
    semaphore.acquire();
    if (memory_.isAttached()) {
        memory_.detach();
    }
    lock_.release();
    semaphore.release();
}
