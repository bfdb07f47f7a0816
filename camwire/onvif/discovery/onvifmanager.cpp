/*
 * Runs one OnvifSearch per local address in a thread of its own and merges their results. Slots
 * called from another thread post themselves to that thread, so the searcher table and the address
 * list need no lock. doSearch starts a pass on each searcher, and their findings come back through
 * onReceiveDevice, which drops repeats before emitting sig_deviceSearched. When the thread ends,
 * the searchers are destroyed, so local addresses must be added again after a restart.
 */
#include "onvifmanager.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "onvif_search.h"

QScopedPointer<OnvifManager> OnvifManager::self;

OnvifManager::OnvifManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<OnvifDeviceInfo>("OnvifDeviceInfo");
    thread.setObjectName(QStringLiteral("onvif-discovery"));
    // Runs in the ending thread, where the searchers and their sockets live.
    connect(&thread, &QThread::finished, this, &OnvifManager::doFinished, Qt::DirectConnection);
    // Qt refuses to move an object that has a parent, so a manager with one stays in the thread
    // that built it.
    if (!parent)
        moveToThread(&thread);
}

OnvifManager::~OnvifManager()
{
    stop();
}

OnvifManager *OnvifManager::Instance()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (self.isNull())
        self.reset(new OnvifManager());
    return self.data();
}

bool OnvifManager::start()
{
    if (!thread.isRunning())
        thread.start(QThread::InheritPriority);
    return true;
}

void OnvifManager::stop()
{
    if (thread.isRunning()) {
        thread.quit();
        thread.wait();
    }
}

bool OnvifManager::inOwnThread() const
{
    // Qualified because the member `thread` hides QObject::thread().
    return QThread::currentThread() == QObject::thread();
}

void OnvifManager::doAddLocalIP(const QString &ip)
{
    // The lambda copies `ip`, since the caller's string may be gone when the call runs. Calls
    // posted before start() wait until the thread runs.
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, ip] { doAddLocalIP(ip); }, Qt::QueuedConnection);
        return;
    }
    if (searchers.contains(ip))
        return;
    // Created in this thread so that its socket and timer belong here too.
    QSharedPointer<OnvifSearch> searcher(new OnvifSearch());
    connect(searcher.data(), &OnvifSearch::receiveDevice, this, &OnvifManager::onReceiveDevice, Qt::UniqueConnection);
    searchers.insert(ip, searcher);
}

void OnvifManager::doRemoveLocalIP(const QString &ip)
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, ip] { doRemoveLocalIP(ip); }, Qt::QueuedConnection);
        return;
    }
    // Drops the table's reference, which destroys the searcher here and ends its running pass.
    searchers.remove(ip);
}

bool OnvifManager::doSearch()
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this] { doSearch(); }, Qt::QueuedConnection);
        return true;
    }
    foundAddrs.clear();
    bool allStarted = true;
    // One failing address does not keep the others from being searched.
    for (auto it = searchers.constBegin(); it != searchers.constEnd(); ++it) {
        if (!it.value()->search(it.key()))
            allStarted = false;
    }
    return allStarted;
}

void OnvifManager::doFinished()
{
    searchers.clear();
    foundAddrs.clear();
}

void OnvifManager::onReceiveDevice(const OnvifDeviceInfo &info)
{
    // Each searcher filters only its own answers; a camera reached from two local addresses
    // arrives twice and is stopped here.
    if (foundAddrs.contains(info.onvifAddr))
        return;
    foundAddrs.append(info.onvifAddr);
    OnvifDeviceInfo reported = info;
    // The device address doubles as the serial number in what is reported.
    reported.serialNumber = reported.onvifAddr;
    emit sig_deviceSearched(reported);
}
