#include "dev_live_thr_set_manager.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "framesmith_log.h"

namespace
{

void stopAndJoin(const QSharedPointer<DevLiveThrSet> &set)
{
    set->quit();
    set->wait();
    set->unbindDevice();
}

} // namespace

DevLiveThrSetManager *DevLiveThrSetManager::Instance()
{
    // Kept for the life of the process: stream threads may still ask for it
    // while statics are destroyed.
    static QMutex instanceMutex;
    static DevLiveThrSetManager *instance = nullptr;
    QMutexLocker locker(&instanceMutex);
    if (!instance)
        instance = new DevLiveThrSetManager();
    return instance;
}

DevLiveThrSetManager::DevLiveThrSetManager()
{
    qRegisterMetaType<PtrDevLiveThrSet>("PtrDevLiveThrSet");
}

DevLiveThrSetManager::~DevLiveThrSetManager()
{
    stop();
}

bool DevLiveThrSetManager::start()
{
    if (!managerThread) {
        managerThread = new QThread();
        managerThread->setObjectName(QStringLiteral("DevLiveThrSetManager"));
        connect(managerThread, &QThread::finished, this, &DevLiveThrSetManager::slot_quitAllVideoThreadSets,
                Qt::DirectConnection);
    }
    if (managerThread->isRunning())
        return true;
    moveToThread(managerThread);
    managerThread->start(QThread::InheritPriority);
    return true;
}

void DevLiveThrSetManager::stop()
{
    if (managerThread && managerThread->isRunning()) {
        managerThread->quit();
        managerThread->wait();
    }
}

bool DevLiveThrSetManager::isRunning() const
{
    return managerThread && managerThread->isRunning();
}

QSharedPointer<DevLiveThrSet> DevLiveThrSetManager::getVideoThreadSet(const QSharedPointer<KNetDevice> &dev)
{
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(dvltsmg) dev is null"));
        return {};
    }
    QMutexLocker locker(&mutex);
    return liveSets.value(dev.data());
}

QSharedPointer<DevLiveThrSet> DevLiveThrSetManager::newVideoThreadSet(const QSharedPointer<KNetDevice> &dev,
                                                                      KTransportProtocol protocol)
{
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(dvltsmg) dev is null"));
        return {};
    }
    QMutexLocker locker(&mutex);
    // A second set for the same device would leave the first one's running
    // threads without an owner that ever stops them.
    const auto existing = liveSets.value(dev.data());
    if (existing && existing->getProtocol() == protocol)
        return existing;
    QSharedPointer<DevLiveThrSet> set(new DevLiveThrSet());
    if (set->bindDevice(dev, protocol) != 0) {
        locker.unlock();
        // Threads made before the failure let go of the device here.
        set->unbindDevice();
        return {};
    }
    liveSets.insert(dev.data(), set);
    allSets.insert(set);
    return set;
}

void DevLiveThrSetManager::releaseVideoThreadSet(const QSharedPointer<KNetDevice> &dev)
{
    if (!dev)
        return;
    PtrDevLiveThrSet set;
    bool stopped = false;
    {
        QMutexLocker locker(&mutex);
        set = liveSets.take(dev.data());
        stopped = managerThread && managerThread->isFinished();
    }
    if (stopped) {
        // No event loop will ever run the queued release: the set is joined
        // here, so that no thread outlives the library.
        slot_releaseVThreadSet(set);
        return;
    }
    QMetaObject::invokeMethod(this, "slot_releaseVThreadSet", Qt::QueuedConnection, Q_ARG(PtrDevLiveThrSet, set));
}

void DevLiveThrSetManager::slot_releaseVThreadSet(PtrDevLiveThrSet set)
{
    if (!set)
        return;
    stopAndJoin(set);
    QMutexLocker locker(&mutex);
    allSets.remove(set);
}

void DevLiveThrSetManager::slot_quitAllVideoThreadSets()
{
    QSet<QSharedPointer<DevLiveThrSet>> sets;
    {
        QMutexLocker locker(&mutex);
        sets.swap(allSets);
        liveSets.clear();
    }
    for (const auto &set : sets)
        set->quit();
    for (const auto &set : sets) {
        set->wait();
        set->unbindDevice();
    }
}
