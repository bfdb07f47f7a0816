#include "onvif_command_thread.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "onvif_devicemgmt_device.h"

OnvifThread::OnvifThread(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<OnvifDeviceData>("OnvifDeviceData");
    qRegisterMetaType<OnvifEventInfo>("OnvifEventInfo");
}

OnvifThread::~OnvifThread()
{
    stop();
    wait();
    qDeleteAll(deviceList);
}

OnvifThread *OnvifThread::Instance()
{
    // Thread-safe first use; destroyed at process exit, which stops and joins
    // the polling thread.
    static OnvifThread instance;
    return &instance;
}

QList<OnvifDevice *> OnvifThread::devices() const
{
    return deviceList;
}

int OnvifThread::pendingCount() const
{
    QMutexLocker lock(&mutex);
    return queue.size();
}

void OnvifThread::append(const OnvifDeviceData &deviceData, const QString &cmd, const QVariant &data)
{
    QMutexLocker lock(&mutex);
    queue.append(Command{deviceData, cmd, data});
}

void OnvifThread::append(const OnvifDeviceData &deviceData, const QString &cmd)
{
    append(deviceData, cmd, QVariant());
}

void OnvifThread::stop()
{
    stopped = true;
}

void OnvifThread::run()
{
    while (!stopped) {
        // One posted `work` at a time: a long SOAP wait in the queue's thread
        // must not pile up calls behind it.
        bool post = false;
        {
            QMutexLocker lock(&mutex);
            if (!busy && !workPosted) {
                workPosted = true;
                post = true;
            }
        }
        if (post)
            QMetaObject::invokeMethod(
                this, [this] { work(); }, Qt::QueuedConnection);
        msleep(100);
    }
    stopped = false;
    // The busy flag stays with `work`, which alone knows when a command ends.
    QMutexLocker lock(&mutex);
    workPosted = false;
}

void OnvifThread::work()
{
    Command command;
    {
        QMutexLocker lock(&mutex);
        workPosted = false;
        // Inside a running command's wait: that command ends first.
        if (busy || queue.isEmpty())
            return;
        busy = true;
        command = queue.takeFirst();
    }
    OnvifDevice *device = deviceFor(command.deviceData);
    runCommand(device, command.cmd, command.data.toList());
    QMutexLocker lock(&mutex);
    busy = false;
}

OnvifDevice *OnvifThread::deviceFor(const OnvifDeviceData &deviceData)
{
    OnvifDevice *device = nullptr;
    for (OnvifDevice *known : qAsConst(deviceList)) {
        if (known->getOnvifAddr() == deviceData.onvifAddr) {
            device = known;
            break;
        }
    }
    if (!device) {
        device = new OnvifDevice();
        deviceList.append(device);
    }
    device->setDeviceData(deviceData);
    connect(device, &OnvifDevice::receiveEvent, this, &OnvifThread::receiveEvent, Qt::UniqueConnection);
    return device;
}

void OnvifThread::removeDevice(OnvifDevice *device)
{
    deviceList.removeAll(device);
    // Commands queued for this device while it existed must not reach its
    // successor at the same address.
    {
        QMutexLocker lock(&mutex);
        const QString addr = device->getOnvifAddr();
        for (int i = queue.size() - 1; i >= 0; --i) {
            if (queue.at(i).deviceData.onvifAddr == addr)
                queue.removeAt(i);
        }
    }
    device->deleteLater();
}
