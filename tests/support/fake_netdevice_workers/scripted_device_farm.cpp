/*
 * Hooks into KNetDevice so that new handles get scripted devices, and keeps a shared pointer to
 * each for later inspection. A connecting device passes through enterCall(), which counts it and
 * blocks it while connects are held, and then through leaveCall().
 */
#include "scripted_device_farm.h"

#include "knet_device.h"
#include "scripted_device.h"

ScriptedDeviceFarm::ScriptedDeviceFarm()
{
    KNetDevice::setImplementationFactory([this](KLanP2PCmdProto proto, int channelCount, int streamCount) {
        QSharedPointer<ScriptedDevice> device(new ScriptedDevice(this, proto, channelCount, streamCount));
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.append(device);
        return device.staticCast<DeviceAbstract>();
    });
}

ScriptedDeviceFarm::~ScriptedDeviceFarm()
{
    // The factory captures this farm, so it must be gone before the farm's members are.
    KNetDevice::setImplementationFactory({});
}

QList<QSharedPointer<ScriptedDevice>> ScriptedDeviceFarm::devices() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

QList<QSharedPointer<ScriptedDevice>> ScriptedDeviceFarm::devicesOf(const QString &sn) const
{
    QList<QSharedPointer<ScriptedDevice>> result;
    // devices() returns a copy, so the devices are queried without holding the farm's lock.
    for (const QSharedPointer<ScriptedDevice> &device : devices()) {
        if (device->serialNumber() == sn)
            result.append(device);
    }
    return result;
}

QSharedPointer<ScriptedDevice> ScriptedDeviceFarm::newestOf(const QString &sn) const
{
    const QList<QSharedPointer<ScriptedDevice>> list = devicesOf(sn);
    return list.isEmpty() ? QSharedPointer<ScriptedDevice>() : list.last();
}

int ScriptedDeviceFarm::madeCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_.size();
}

void ScriptedDeviceFarm::holdConnects()
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void ScriptedDeviceFarm::releaseConnects()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void ScriptedDeviceFarm::enterCall()
{
    // Counted before the wait, so held calls show up as concurrent.
    const int now = ++inCall_;
    int seen = maxInCall_.load();
    // A failed exchange reloads seen. With now 3 and seen 2, another thread storing 4 ends the
    // loop and the higher peak stays.
    while (now > seen && !maxInCall_.compare_exchange_weak(seen, now)) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
}

void ScriptedDeviceFarm::leaveCall()
{
    --inCall_;
    ++completedCalls_;
}
