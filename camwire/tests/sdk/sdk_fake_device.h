#ifndef CAMWIRE_TESTS_SDK_FAKE_DEVICE_H
#define CAMWIRE_TESTS_SDK_FAKE_DEVICE_H

// A device implementation that records what the SDK's callbacks hand it.
// Every device operation answers 15 (unsupported).

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "device_abstract.h"

class SdkFakeDevice : public DeviceAbstract
{
  public:
    SdkFakeDevice() : DeviceAbstract(1, 2) {}

    struct ConnectReport {
        void *handle;
        KChannelStatus status;
    };

    std::vector<ConnectReport> connectReports() const
    {
        std::lock_guard<std::mutex> lock(reportsMutex);
        return reports;
    }
    void useStreamHandle(int index, void *handle) { setStreamHandle(index, handle); }
    void useFormatProgress(const std::function<void(int)> &progress) { setFormatProgress(progress); }

    // Blocks onConnectResult until released, to hold a callback in flight.
    std::atomic<bool> holdConnect{false};
    std::atomic<bool> inConnect{false};

    KRetError connect(int, int) override { return RetUnsupported; }
    void disconnect() override {}
    bool isConnectable() override { return false; }
    KRetError enableMediaTransmit(int, int, bool) override { return RetUnsupported; }
    KRetError requestVideoIFrame(int, int) override { return RetUnsupported; }
    KRetError startTalk(int) override { return RetUnsupported; }
    KRetError stopTalk(int) override { return RetUnsupported; }
    KRetError sendTalkData(int, char *, int) override { return RetUnsupported; }
    KRetError rebootDevice(int) override { return RetUnsupported; }
    KRetError resetDevice(int, int) override { return RetUnsupported; }
    KRetError clearCustomData() override { return RetUnsupported; }
    KRetError getDeviceTime(QDateTime &) override { return RetUnsupported; }
    KRetError syncDeviceTime() override { return RetUnsupported; }
    KRetError setVideoEncoder(const KVideoPara &) override { return RetUnsupported; }
    KRetError setVideoQualityHigh(const KVideoQualityHigh &) override { return RetUnsupported; }
    KRetError setAudioEncoder(const KAudioPara &) override { return RetUnsupported; }
    KRetError setVideoOSD(const KOSDPara &) override { return RetUnsupported; }
    KRetError lanSetNetwork(const char *, const KNetPara &) override { return RetUnsupported; }
    KRetError lanSetFactoryTestMode(int) override { return RetUnsupported; }
    KRetError setQWT(const KQwtPara &) override { return RetUnsupported; }
    KRetError setLamp(const KLampPara &) override { return RetUnsupported; }
    KRetError setVideoColor(const KImagePara &) override { return RetUnsupported; }
    KRetError setDefaultUser(const KAccountPara &) override { return RetUnsupported; }
    KRetError setSystem(const KSystemPara &) override { return RetUnsupported; }
    KRetError setSystemMaintenance(const KSystemMaintenance &) override { return RetUnsupported; }
    KRetError setGB28181(const KGB28181Para &) override { return RetUnsupported; }
    KRetError ptzControl(int, KPtzCommand, int, int) override { return RetUnsupported; }
    KRetError getStorageDiskInfo(KStorageDisk &) override { return RetUnsupported; }
    KRetError formatStorageDisk(const std::function<void(int)> &) override { return RetUnsupported; }
    KRetError factoryTestMic() override { return RetUnsupported; }
    KRetError factoryTestSpeaker() override { return RetUnsupported; }
    KRetError factoryTestIRCut(int) override { return RetUnsupported; }
    KRetError factoryTestLamp(KLampType) override { return RetUnsupported; }
    KRetError factoryTestAlarmIn() override { return RetUnsupported; }
    KRetError factoryTestAlarmOut() override { return RetUnsupported; }
    KRetError getFactoryTestWifiSignal(KWifiData &) override { return RetUnsupported; }
    KRetError factoryTestMultiSensor() override { return RetUnsupported; }
    KRetError getFactoryTest4gSignal(K4GSignal &) override { return RetUnsupported; }
    KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &) override
    {
        return RetUnsupported;
    }
    KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &) override
    {
        return RetUnsupported;
    }
    KRetError upgradeFirmware(const QByteArray &, const std::function<void(KUpgradeFirmwareStep, unsigned)> &,
                              int) override
    {
        return RetUnsupported;
    }
    void onConnectResult(void *handle, KChannelStatus status) override
    {
        inConnect = true;
        // Bounded: a test that forgets to let go fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (holdConnect && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.push_back({handle, status});
    }

  private:
    mutable std::mutex reportsMutex;
    std::vector<ConnectReport> reports;
};

#endif
