/*
 * Holds a process-wide manager that keeps a list of local addresses without duplicates and passes
 * on devices given to onReceiveDevice through sig_deviceSearched. start moves the manager into its
 * own thread, and stop ends that thread, which empties the list.
 */
#include "onvifmanager.h"

#include <QMutexLocker>

QScopedPointer<OnvifManager> OnvifManager::self;

OnvifManager::OnvifManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<OnvifDeviceInfo>("OnvifDeviceInfo");
}

OnvifManager::~OnvifManager()
{
    stop();
}

OnvifManager *OnvifManager::Instance()
{
    static QMutex mutex;
    if (self.isNull()) {
        QMutexLocker lock(&mutex);
        if (self.isNull())
            self.reset(new OnvifManager());
    }
    return self.data();
}

bool OnvifManager::start()
{
    if (thread.isRunning())
        return true;
    moveToThread(&thread);
    // UniqueConnection keeps a restart after stop() from connecting doFinished a second time.
    connect(&thread, &QThread::finished, this, &OnvifManager::doFinished, Qt::UniqueConnection);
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

void OnvifManager::doAddLocalIP(const QString &ip)
{
    if (!localAddrs.contains(ip))
        localAddrs.append(ip);
}

void OnvifManager::doRemoveLocalIP(const QString &ip)
{
    localAddrs.removeAll(ip);
}

bool OnvifManager::doSearch()
{
    return true;
}

void OnvifManager::doFinished()
{
    localAddrs.clear();
}

void OnvifManager::onReceiveDevice(const OnvifDeviceInfo &info)
{
    // Works on a copy, as the serial number is overwritten with the device address.
    OnvifDeviceInfo reported = info;
    reported.serialNumber = reported.onvifAddr;
    emit sig_deviceSearched(reported);
}
