/*
 * Installs a process-wide factory so that new KNetDevice handles get scripted devices, and serves
 * those devices their answers. A device asks result() on each operation, and transfers also pass
 * through enterTransfer, waitWhileHeld and leaveTransfer in that order. Results, steps, the device
 * list and the gate flag share mutex_; the overlap counters are atomics.
 */
#include "setup_device_farm.h"

#include "knet_device.h"
#include "setup_scripted_device.h"

// The factory captures this, so the farm must outlive its installation. The list holds shared
// pointers, which keeps devices open to inspection after their handles are gone.
SetupDeviceFarm::SetupDeviceFarm()
{
    KNetDevice::setImplementationFactory([this](KLanP2PCmdProto, int channelCount, int streamCount) {
        QSharedPointer<SetupScriptedDevice> device(new SetupScriptedDevice(this, channelCount, streamCount));
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.append(device);
        return device.staticCast<DeviceAbstract>();
    });
}

// The factory goes first so no new device can appear; then transfers still waiting at the gate are
// let go.
SetupDeviceFarm::~SetupDeviceFarm()
{
    KNetDevice::setImplementationFactory({});
    releaseTransfers();
}

QList<QSharedPointer<SetupScriptedDevice>> SetupDeviceFarm::devices() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

// With several devices of one serial number the last one made wins; null when there is none.
QSharedPointer<SetupScriptedDevice> SetupDeviceFarm::deviceOf(const QString &sn) const
{
    QSharedPointer<SetupScriptedDevice> found;
    for (const QSharedPointer<SetupScriptedDevice> &device : devices()) {
        if (device->serialNumber() == sn)
            found = device;
    }
    return found;
}

void SetupDeviceFarm::setResult(const QString &operation, KRetError result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.insert(operation, result);
}

void SetupDeviceFarm::setResult(const QString &sn, const QString &operation, KRetError result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.insert(sn + QLatin1Char('/') + operation, result);
}

// An answer for "sn/operation" beats the one for the operation alone, and RetSuccess is the
// fallback. If rebootDevice is set to fail for all but to succeed for one serial number, that
// device alone succeeds.
KRetError SetupDeviceFarm::result(const QString &sn, const QString &operation) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto own = results_.constFind(sn + QLatin1Char('/') + operation);
    if (own != results_.constEnd())
        return *own;
    return results_.value(operation, RetSuccess);
}

void SetupDeviceFarm::setUpgradeSteps(const std::vector<std::pair<KUpgradeFirmwareStep, unsigned>> &steps)
{
    std::lock_guard<std::mutex> lock(mutex_);
    upgradeSteps_ = steps;
}

std::vector<std::pair<KUpgradeFirmwareStep, unsigned>> SetupDeviceFarm::upgradeSteps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return upgradeSteps_;
}

void SetupDeviceFarm::holdTransfers()
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void SetupDeviceFarm::releaseTransfers()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

// The predicate is rechecked on each wake-up, and a gate that is already open does not block.
void SetupDeviceFarm::waitWhileHeld()
{
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
}

// Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen 1, if
// another thread has just stored 4, seen becomes 4 and the loop stops.
void SetupDeviceFarm::enterTransfer()
{
    const int now = ++inTransfer_;
    int seen = maxInTransfer_.load();
    while (now > seen && !maxInTransfer_.compare_exchange_weak(seen, now)) {
    }
}

void SetupDeviceFarm::leaveTransfer()
{
    --inTransfer_;
}
