#pragma once
// Puts ScriptedDevice objects behind every KNetDevice made while the farm is
// installed, keeps them for inspection and holds the outcomes they answer
// with. Install and inspect from the test thread; devices call in from any
// thread.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ksdk_types.h"

class ScriptedDevice;

class ScriptedDeviceFarm
{
  public:
    // Installs the factory; the destructor removes it.
    ScriptedDeviceFarm();
    ~ScriptedDeviceFarm();
    ScriptedDeviceFarm(const ScriptedDeviceFarm &) = delete;
    ScriptedDeviceFarm &operator=(const ScriptedDeviceFarm &) = delete;

    // Every device made so far, oldest first.
    QList<QSharedPointer<ScriptedDevice>> devices() const;
    // The devices whose record carries this serial number, oldest first.
    QList<QSharedPointer<ScriptedDevice>> devicesOf(const QString &sn) const;
    // The newest device of a serial number, or null.
    QSharedPointer<ScriptedDevice> newestOf(const QString &sn) const;
    int madeCount() const;

    // Outcomes; any thread.
    void setConnectDelayMs(int ms) { connectDelayMs_ = ms; }
    int connectDelayMs() const { return connectDelayMs_; }
    void setConnectResult(KRetError result) { connectResult_ = result; }
    KRetError connectResult() const { return connectResult_; }
    void setOpenStreamResult(KRetError result) { openStreamResult_ = result; }
    KRetError openStreamResult() const { return openStreamResult_; }
    void setFactoryResult(KRetError result) { factoryResult_ = result; }
    KRetError factoryResult() const { return factoryResult_; }

    // While held, every connect waits inside the call until released.
    void holdConnects();
    void releaseConnects();
    // Calls inside a connect at the same time: now and at most so far.
    void enterCall();
    void leaveCall();
    int callsInside() const { return inCall_; }
    int maxConcurrentCalls() const { return maxInCall_; }
    int completedCalls() const { return completedCalls_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    QList<QSharedPointer<ScriptedDevice>> devices_;
    std::atomic<int> connectDelayMs_{0};
    std::atomic<KRetError> connectResult_{RetSuccess};
    std::atomic<KRetError> openStreamResult_{RetSuccess};
    std::atomic<KRetError> factoryResult_{RetSuccess};
    std::atomic<int> inCall_{0};
    std::atomic<int> maxInCall_{0};
    std::atomic<int> completedCalls_{0};
};
