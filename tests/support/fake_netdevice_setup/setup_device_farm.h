#pragma once
// Puts SetupScriptedDevice objects behind every KNetDevice made while the
// farm is installed and holds what they answer: a result per operation
// (optionally per serial number), the steps a transfer reports, and a gate
// that keeps transfers inside the call so tests can count how many overlap.
// Install and inspect from the test thread; devices call in from any thread.
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "device_progress_steps.h"
#include "ksdk_types.h"

class SetupScriptedDevice;

class SetupDeviceFarm
{
  public:
    SetupDeviceFarm();
    ~SetupDeviceFarm();
    SetupDeviceFarm(const SetupDeviceFarm &) = delete;
    SetupDeviceFarm &operator=(const SetupDeviceFarm &) = delete;

    QList<QSharedPointer<SetupScriptedDevice>> devices() const;
    QSharedPointer<SetupScriptedDevice> deviceOf(const QString &sn) const;

    // The answer of an operation ("setAudioEncoder", "rebootDevice",
    // "resetDevice", "upgradeFirmware", "importCustomFile", ...): for one
    // serial number when given, else for every device; success by default.
    void setResult(const QString &operation, KRetError result);
    void setResult(const QString &sn, const QString &operation, KRetError result);
    KRetError result(const QString &sn, const QString &operation) const;

    // Steps an upgrade reports before it returns.
    void setUpgradeSteps(const std::vector<std::pair<KUpgradeFirmwareStep, unsigned>> &steps);
    std::vector<std::pair<KUpgradeFirmwareStep, unsigned>> upgradeSteps() const;

    // While held, every transfer (and setGB28181) waits inside the call
    // until released.
    void holdTransfers();
    void releaseTransfers();
    void waitWhileHeld();
    void enterTransfer();
    void leaveTransfer();
    int transfersInside() const { return inTransfer_; }
    int maxConcurrentTransfers() const { return maxInTransfer_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    QList<QSharedPointer<SetupScriptedDevice>> devices_;
    QHash<QString, KRetError> results_;
    std::vector<std::pair<KUpgradeFirmwareStep, unsigned>> upgradeSteps_;
    std::atomic<int> inTransfer_{0};
    std::atomic<int> maxInTransfer_{0};
};
