#include "hand_over_receivers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "abstract_video_thread.h"

namespace
{

// Often enough that a release ends promptly, seldom enough to cost nothing.
constexpr unsigned long kReleasePollMs = 20;

struct Registry {
    QMutex mutex;
    QSet<QObject *> receivers;
};

Registry &registry()
{
    // Kept for the life of the process: widgets may go while statics are
    // destroyed.
    static Registry *instance = new Registry;
    return *instance;
}

} // namespace

namespace framesmith
{

void registerHandOverReceiver(QObject *receiver)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.receivers.insert(receiver);
}

void unregisterHandOverReceiver(QObject *receiver)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.receivers.remove(receiver);
}

void dropPendingHandOvers()
{
    // Under the lock, so that no receiver is destroyed meanwhile. Removing a
    // blocking call's event wakes its sender.
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (QObject *receiver : qAsConst(r.receivers))
        QCoreApplication::removePostedEvents(receiver, QEvent::MetaCall);
}

void waitForStreamThread(QThread *thread)
{
    if (!thread)
        return;
    while (!thread->wait(kReleasePollMs))
        if (AbstractVideoThread::isReleasing())
            dropPendingHandOvers();
}

} // namespace framesmith
