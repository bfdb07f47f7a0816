/*
 * Records the operations called on it as text lines and answers them with what the farm has
 * scripted. Nearly all operations go through answer(), which logs first and then looks up the
 * result by serial number and operation name. File transfers and setGB28181 also pass the farm's
 * gate, so a test can hold them inside the call and count overlaps. The device keeps a pointer to
 * its farm, which must therefore still exist whenever an operation runs.
 */
#include "setup_scripted_device.h"

#include "setup_device_farm.h"

SetupScriptedDevice::SetupScriptedDevice(SetupDeviceFarm *farm, int channelCount, int streamCount)
    : DeviceOperationsUnsupported<DeviceAbstract>(channelCount, streamCount), farm_(farm)
{
}

SetupScriptedDevice::~SetupScriptedDevice() = default;

QStringList SetupScriptedDevice::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Matches by prefix, so "setSystem" counts setSystemMaintenance calls too. It works on the copy
// from calls(), which takes the lock itself; locking here as well would deadlock.
int SetupScriptedDevice::countCalls(const QString &prefix) const
{
    int count = 0;
    for (const QString &call : calls())
        count += call.startsWith(prefix) ? 1 : 0;
    return count;
}

QByteArray SetupScriptedDevice::lastImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastImage_;
}

// The log gets the text in call, or the bare operation name when that is empty, while the lookup
// uses the operation alone. Arguments in the log line therefore never change the answer. The
// device's lock is released before the farm takes its own, so the two are not held together.
KRetError SetupScriptedDevice::answer(const QString &operation, const QString &call)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.append(call.isEmpty() ? operation : call);
    }
    return farm_->result(serialNumber(), operation);
}

KRetError SetupScriptedDevice::connect(int, int)
{
    return answer(QStringLiteral("connect"), {});
}

// The call is logged, but a result scripted for it has no effect because there is nothing to
// return.
void SetupScriptedDevice::disconnect()
{
    answer(QStringLiteral("disconnect"), {});
}

KRetError SetupScriptedDevice::rebootDevice(int channel)
{
    return answer(QStringLiteral("rebootDevice"), QStringLiteral("rebootDevice %1").arg(channel));
}

// The log puts the mode before the channel: resetDevice(0, 2) is recorded as "resetDevice 2 0".
KRetError SetupScriptedDevice::resetDevice(int channel, int mode)
{
    return answer(QStringLiteral("resetDevice"), QStringLiteral("resetDevice %1 %2").arg(mode).arg(channel));
}

KRetError SetupScriptedDevice::clearCustomData()
{
    return answer(QStringLiteral("clearCustomData"), {});
}

KRetError SetupScriptedDevice::syncDeviceTime()
{
    return answer(QStringLiteral("syncDeviceTime"), {});
}

KRetError SetupScriptedDevice::setVideoEncoder(const KVideoPara &)
{
    return answer(QStringLiteral("setVideoEncoder"), {});
}

KRetError SetupScriptedDevice::setVideoQualityHigh(const KVideoQualityHigh &para)
{
    return answer(QStringLiteral("setVideoQualityHigh"),
                  QStringLiteral("setVideoQualityHigh %1 %2").arg(para.frameRate).arg(para.bitRate));
}

KRetError SetupScriptedDevice::setAudioEncoder(const KAudioPara &)
{
    return answer(QStringLiteral("setAudioEncoder"), {});
}

KRetError SetupScriptedDevice::setVideoOSD(const KOSDPara &)
{
    return answer(QStringLiteral("setVideoOSD"), {});
}

// A null nvrMac is logged as empty text, which leaves two spaces before the address.
KRetError SetupScriptedDevice::lanSetNetwork(const char *nvrMac, const KNetPara &para)
{
    return answer(QStringLiteral("lanSetNetwork"),
                  QStringLiteral("lanSetNetwork %1 %2").arg(QString::fromLatin1(nvrMac)).arg(para.ip));
}

KRetError SetupScriptedDevice::lanSetFactoryTestMode(int mode)
{
    return answer(QStringLiteral("lanSetFactoryTestMode"), QStringLiteral("lanSetFactoryTestMode %1").arg(mode));
}

KRetError SetupScriptedDevice::setQWT(const KQwtPara &)
{
    return answer(QStringLiteral("setQWT"), {});
}

KRetError SetupScriptedDevice::setLamp(const KLampPara &)
{
    return answer(QStringLiteral("setLamp"), {});
}

KRetError SetupScriptedDevice::setVideoColor(const KImagePara &)
{
    return answer(QStringLiteral("setVideoColor"), {});
}

// The length is bounded by the size of the name array, so a name that fills it without a
// terminating zero is still read correctly. Of the account, just the name is logged.
KRetError SetupScriptedDevice::setDefaultUser(const KAccountPara &para)
{
    return answer(QStringLiteral("setDefaultUser"),
                  QStringLiteral("setDefaultUser %1")
                      .arg(QString::fromUtf8(para.name, int(strnlen(para.name, sizeof para.name)))));
}

KRetError SetupScriptedDevice::setSystem(const KSystemPara &)
{
    return answer(QStringLiteral("setSystem"), {});
}

KRetError SetupScriptedDevice::setSystemMaintenance(const KSystemMaintenance &)
{
    return answer(QStringLiteral("setSystemMaintenance"), {});
}

KRetError SetupScriptedDevice::setGB28181(const KGB28181Para &para)
{
    // Waits at the gate too, so a test can hold a camera that got its row.
    farm_->enterTransfer();
    // Entering before the wait lets transfersInside() count held calls. The answer is taken after
    // the gate opens, so a result set while the call is held still applies, and the call is not in
    // calls() until then.
    farm_->waitWhileHeld();
    const KRetError ret = answer(QStringLiteral("setGB28181"), QStringLiteral("setGB28181 %1").arg(para.sipUserName));
    farm_->leaveTransfer();
    return ret;
}

// The channel comes last in the log line, after command, speed and value.
KRetError SetupScriptedDevice::ptzControl(int channel, KPtzCommand command, int speed, int value)
{
    return answer(QStringLiteral("ptzControl"),
                  QStringLiteral("ptzControl %1 %2 %3 %4").arg(int(command)).arg(speed).arg(value).arg(channel));
}

KRetError SetupScriptedDevice::factoryTestSpeaker()
{
    return answer(QStringLiteral("factoryTestSpeaker"), {});
}

KRetError SetupScriptedDevice::resetConnectParam()
{
    return answer(QStringLiteral("resetConnectParam"), {});
}

KRetError SetupScriptedDevice::resetStreamParam(int channel, int stream)
{
    return answer(QStringLiteral("resetStreamParam"),
                  QStringLiteral("resetStreamParam %1 %2").arg(channel).arg(stream));
}

// Shared by both import operations; no file is read. After the gate it reports ImportRequest and
// then UploadSuccess or UploadFail to match the scripted result. No lock is held during progress,
// so the callback may query the device or the farm. Any new return path has to call leaveTransfer
// too, or the count of running transfers stays too high.
KRetError SetupScriptedDevice::importFile(int fileKind, const QString &operation,
                                          const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    farm_->enterTransfer();
    farm_->waitWhileHeld();
    const KRetError ret = answer(operation, {});
    if (progress) {
        progress(fileKind, KImportFileStep::ImportRequest, 0);
        progress(fileKind, ret == RetSuccess ? KImportFileStep::UploadSuccess : KImportFileStep::UploadFail, 0);
    }
    farm_->leaveTransfer();
    return ret;
}

// The first argument, 0 here and 1 for the custom file, is handed back to progress unchanged as
// the file kind.
KRetError SetupScriptedDevice::importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(0, QStringLiteral("importConfigFile"), progress);
}

KRetError SetupScriptedDevice::importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(1, QStringLiteral("importCustomFile"), progress);
}

KRetError SetupScriptedDevice::upgradeFirmware(const QByteArray &image,
                                               const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,
                                               int channel)
{
    farm_->enterTransfer();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the gate, so a test can check the image while the upgrade is still held,
        // although the call itself is logged later.
        lastImage_ = image;
    }
    farm_->waitWhileHeld();
    const KRetError ret = answer(QStringLiteral("upgradeFirmware"), QStringLiteral("upgradeFirmware %1").arg(channel));
    if (progress) {
        // The scripted steps are reported whatever the result is, and none are reported by
        // default. A test of a failing upgrade therefore sets both the steps and the result.
        for (const auto &step : farm_->upgradeSteps())
            progress(step.first, step.second);
    }
    farm_->leaveTransfer();
    return ret;
}
