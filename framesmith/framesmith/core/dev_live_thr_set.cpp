/*
 * Builds and tears down the stream threads of one device. Binding checks the device and protocol,
 * then creates the threads one by one; the other operations walk a copy of the thread list taken
 * under the mutex, so no thread is called, stopped or waited for while it is held. The teardown
 * order is quit, wait, unbind.
 */
#include "dev_live_thr_set.h"

#include <QMutexLocker>

#include "device_interface.h"
#include "framesmith_log.h"
#include "hand_over_receivers.h"
#include "stream_thread_kinds.h"

int DevLiveThrSet::bindDevice(const QSharedPointer<KNetDevice> &dev, KTransportProtocol transport)
{
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(dvlvthrst) dev in live thr set is null"));
        return -1;
    }
    const KTransportProtocol deviceProtocol = dev->getStreamProtocol();
    if (transport != deviceProtocol) {
        FS_LOG_ERROR(QStringLiteral("(dvlvthrst) trans proto %1 not match %2 in live thr set")
                         .arg(static_cast<int>(transport))
                         .arg(static_cast<int>(deviceProtocol)));
        return -1;
    }
    // A negative count becomes 0, which gives an empty set and still returns 0.
    const int count = qMax(0, dev->getStreamCount());
    {
        QMutexLocker locker(&mutex);
        device = dev;
        protocol = transport;
        // All slots start null, so a failure at index 2 of 4 leaves two threads and two null
        // slots; the loops below must tolerate null, and the caller must unbind.
        threads = QVector<QSharedPointer<AbstractVideoThread>>(count);
    }
    for (int i = 0; i < count; ++i) {
        QSharedPointer<AbstractVideoThread> thread(framesmith::createLiveThread(transport));
        if (!thread) {
            FS_LOG_ERROR(QStringLiteral("(dvlvthrst) create stream thread err"));
            return -1;
        }
        // The device is bound before the thread is stored, so getChannelThreads() never hands out
        // a new thread that still lacks it.
        if (auto *bound = dynamic_cast<DeviceInterface *>(thread.data()))
            bound->bindDevice(dev);
        QMutexLocker locker(&mutex);
        threads[i] = thread;
    }
    return 0;
}

void DevLiveThrSet::unbindDevice()
{
    for (const auto &thread : getChannelThreads())
        if (auto *bound = dynamic_cast<DeviceInterface *>(thread.data()))
            bound->unbindDevice();
    // Swapping into locals keeps destructors from running under the mutex.
    QVector<QSharedPointer<AbstractVideoThread>> dropped;
    QSharedPointer<KNetDevice> droppedDevice;
    {
        QMutexLocker locker(&mutex);
        dropped.swap(threads);
        droppedDevice.swap(device);
    }
    // The thread objects and the device go after the lock is left.
}

QVector<QSharedPointer<AbstractVideoThread>> DevLiveThrSet::getChannelThreads() const
{
    QMutexLocker locker(&mutex);
    // The copy shares the thread objects and keeps them alive even if the set is unbound
    // meanwhile.
    return threads;
}

QSharedPointer<KNetDevice> DevLiveThrSet::getDevPtr() const
{
    QMutexLocker locker(&mutex);
    return device;
}

bool DevLiveThrSet::isOwned() const
{
    for (const auto &thread : getChannelThreads())
        if (thread && thread->isOwned().load())
            return true;
    return false;
}

int DevLiveThrSet::referenceCount() const
{
    int count = 0;
    for (const auto &thread : getChannelThreads())
        if (thread)
            count += thread->referenceCount();
    return count;
}

void DevLiveThrSet::quit()
{
    for (const auto &thread : getChannelThreads())
        if (thread)
            thread->stop();
}

void DevLiveThrSet::wait()
{
    for (const auto &thread : getChannelThreads())
        framesmith::waitForStreamThread(thread.data());
}
