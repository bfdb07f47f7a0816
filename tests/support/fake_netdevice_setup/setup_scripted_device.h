#pragma once
// A camera without network behind a KNetDevice handle, for the setup and
// upgrade workers: every call is recorded with its arguments, answers come
// from the farm. Called from the setup worker thread and from transfer
// threads; inspected from the test thread.
#include <QByteArray>
#include <QStringList>
#include <mutex>

#include "device_abstract.h"
#include "device_operations_unsupported.h"
#include "protocol_operations.h"

class SetupDeviceFarm;

class SetupScriptedDevice : public DeviceOperationsUnsupported<DeviceAbstract>, public TavoStreamOperations
{
  public:
    SetupScriptedDevice(SetupDeviceFarm *farm, int channelCount, int streamCount);
    ~SetupScriptedDevice() override;

    // Calls in order, as "setAudioEncoder", "resetDevice 1", "rebootDevice",
    // "lanSetNetwork <nvrMac> <ip>", "ptzControl <cmd> <speed> <value> <channel>",
    // "setGB28181 <sipUserName>", "setDefaultUser <name>", "upgradeFirmware",
    // "importCustomFile", "importConfigFile", "connect", "disconnect".
    QStringList calls() const;
    int countCalls(const QString &prefix) const;
    // The image of the last upgrade as the device got it (shares its bytes).
    QByteArray lastImage() const;

    KRetError connect(int timeoutSec, int retry) override;
    void disconnect() override;
    bool isConnectable() override { return connectable_; }
    void setConnectable(bool connectable) { connectable_ = connectable; }
    KRetError rebootDevice(int channel) override;
    KRetError resetDevice(int channel, int mode) override;
    KRetError clearCustomData() override;
    KRetError syncDeviceTime() override;
    KRetError setVideoEncoder(const KVideoPara &para) override;
    KRetError setVideoQualityHigh(const KVideoQualityHigh &para) override;
    KRetError setAudioEncoder(const KAudioPara &para) override;
    KRetError setVideoOSD(const KOSDPara &para) override;
    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) override;
    KRetError lanSetFactoryTestMode(int mode) override;
    KRetError setQWT(const KQwtPara &para) override;
    KRetError setLamp(const KLampPara &para) override;
    KRetError setVideoColor(const KImagePara &para) override;
    KRetError setDefaultUser(const KAccountPara &para) override;
    KRetError setSystem(const KSystemPara &para) override;
    KRetError setSystemMaintenance(const KSystemMaintenance &para) override;
    KRetError setGB28181(const KGB28181Para &para) override;
    KRetError ptzControl(int channel, KPtzCommand command, int speed, int value) override;
    KRetError factoryTestSpeaker() override;
    KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) override;
    KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) override;
    KRetError upgradeFirmware(const QByteArray &image,
                              const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,
                              int channel) override;

    // ---- TAVO session operations ----
    KRetError openStream(int, int, int) override { return RetSuccess; }
    void closeStream(int, int) override {}
    KChannelStatus getStreamStatus(int, int) override { return ChannelConnected; }
    bool isStreamOpenable(int, int) override { return false; }
    KRetError resetConnectParam() override;
    KRetError resetStreamParam(int channel, int stream) override;
    KRetError setMediaDataTimeout(int, int, int) override { return RetSuccess; }

  private:
    KRetError answer(const QString &operation, const QString &call);
    KRetError importFile(int fileKind, const QString &operation,
                         const std::function<void(int, KImportFileStep, unsigned)> &progress);

    SetupDeviceFarm *const farm_;
    std::atomic<bool> connectable_{false};
    mutable std::mutex mutex_;
    QStringList calls_;
    QByteArray lastImage_;
};
