#include "ipc_setup_worker.h"

#include <QThread>
#include <QTimer>

#include "Logger.h"
#include "dev_ptz_para.h"
#include "device_password_cache.h"
#include "device_registry.h"
#include "gb28181_excel_helper.h"
#include "import_file_para.h"
#include "knet_device.h"
#include "upgrade_orchestrator.h"
#include "worker_settings.h"

IPCSetupWorker *IPCSetupWorker::Instance()
{
    // Never destroyed: device threads and notice timers may still report
    // while statics go; its thread is ended by the shutdown steps.
    static IPCSetupWorker *const instance = new IPCSetupWorker;
    return instance;
}

IPCSetupWorker::IPCSetupWorker(const Timings &timings, IPCEvent *hub, QObject *parent)
    : IPCWorkerBase(parent), timings_(timings), hub_(hub), upgrades_(new UpgradeOrchestrator(this, hub))
{
    registerMetaTypes();
    registerHandlers();
    registerOtherSetupHandlers();
}

IPCSetupWorker::~IPCSetupWorker() = default;

void IPCSetupWorker::registerMetaTypes()
{
    IPCEvent::registerMetaTypes();
    qRegisterMetaType<DevPtzPara>("DevPtzPara");
    qRegisterMetaType<ImportFilePara>("ImportFilePara");
    qRegisterMetaType<ParamTemplate>("ParamTemplate");
    qRegisterMetaType<KVideoQualityHigh>("KVideoQualityHigh");
}

QVariant IPCSetupWorker::templateSnapshot()
{
    return QVariant::fromValue(paramTemplate());
}

QVariant IPCSetupWorker::videoQualitySnapshot()
{
    return QVariant::fromValue(videoQualityHighPara());
}

void IPCSetupWorker::setOnlineClient(OnlineFirmwareClient *client)
{
    upgrades_->setOnlineClient(client);
}

IPCEvent *IPCSetupWorker::hub() const
{
    return hub_ != nullptr ? hub_ : IPCEvent::Instance();
}

QSharedPointer<KNetDevice> IPCSetupWorker::findDevice(const QString &sn) const
{
    DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull())
        LOG_WARNING("(isuwk) %s not find", qUtf8Printable(sn));
    return device;
}

void IPCSetupWorker::result(const QString &sn, const char *key)
{
    emit hub()->sig_cmdResult(sn, tr(key), false);
}

void IPCSetupWorker::noticeLater(const QString &sn, bool reboot)
{
    IPCEvent *const events = hub();
    // No receiver object: fires in this thread when its event loop runs.
    QTimer::singleShot(timings_.noticeDelayMs, [events, sn, reboot] {
        if (reboot)
            emit events->sig_ipcRebooted(sn);
        else
            emit events->sig_ipcReseted(sn);
    });
}

int IPCSetupWorker::handleOtherSetup(OthersSetupCmd item, const QSharedPointer<KNetDevice> &device)
{
    const auto it = otherSetupHandlers_.constFind(int(item));
    if (it == otherSetupHandlers_.constEnd() || !*it)
        return -1;
    return (*it)(item, device);
}

// ---- the setting and maintenance commands ----

template <>
int IPCSetupWorker::handleCommandImpl<CMD_SET_NET>(const QVariant &arg1, const QVariant &arg2, const QVariant &)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KNetPara para = qvariant_cast<KNetPara>(arg2);
    const QByteArray nvrMac = id(); // QByteArray keeps a terminating NUL
    const KRetError ret = device->lanSetNetwork(nvrMac.constData(), para);
    result(sn, ret == RetSuccess ? "SetIPSuccess" : "SetIPFail");
    return ret == RetSuccess ? 0 : -1;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_PTZ_CONTROL>(const QVariant &arg1, const QVariant &arg2, const QVariant &)
{
    const DevicePtr device = findDevice(arg1.toString());
    if (device.isNull())
        return -1;
    const DevPtzPara para = qvariant_cast<DevPtzPara>(arg2);
    const KRetError ret = device->ptzControl(KPtzCommand(para.cmd), para.speed, para.value, 0);
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) ptz ctrl err %d", int(ret));
        return -1;
    }
    return 0;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_SYNC_TIME>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->syncDeviceTime();
    result(sn, ret == RetSuccess ? "SyncTimeSuccess" : "SyncTimeFail");
    return ret == RetSuccess ? 0 : -1;
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_REBOOT>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->rebootDevice(0);
    if (ret != RetSuccess) {
        result(sn, "RebootDeviceFail");
        return -1;
    }
    noticeLater(sn, true);
    result(sn, "RebootDeviceSuccess");
    return 0;
}

int IPCSetupWorker::resetWithNotice(const QString &sn, int mode)
{
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->resetDevice(mode, 0);
    if (ret != RetSuccess) {
        result(sn, "ResetDeviceFail");
        return -1;
    }
    noticeLater(sn, false);
    result(sn, "ResetDeviceSuccess");
    return 0;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_SIMPLE_RECOVERY>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    return resetWithNotice(arg1.toString(), 0);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_FULL_RECOVERY>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    return resetWithNotice(arg1.toString(), 1);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CLEAR_CUSTOM>(const QVariant &arg1, const QVariant &arg2, const QVariant &)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->clearCustomData();
    if (ret != RetSuccess) {
        result(sn, "ClearCustomFail");
        return -1;
    }
    result(sn, "ClearCustomSuccess");
    if (arg2.toInt() != 0) {
        QThread::msleep(static_cast<unsigned long>(timings_.clearCustomResetPauseMs));
        const KRetError reset = device->resetDevice(1, 0);
        if (reset != RetSuccess) {
            // The row must not keep the success of the clearing alone.
            LOG_ERROR("(isuwk) reset device fail %d", int(reset));
            result(sn, "ResetDeviceFail");
            return -1;
        }
    }
    return 0;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_RESET_CONN_PARAM>(const QVariant &arg1, const QVariant &arg2,
                                                            const QVariant &arg3)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    device->setUserName(arg2.toString());
    device->setPassword(arg3.toString());
    const KTransportProtocol protocol = device->getStreamProtocol();
    if (protocol == TransportMerc) {
        if (device->isConnectParaUsable() && device->isConnectable())
            emit hub()->sig_sendCommand(CMD_CONNECT, sn, QVariant(), QVariant());
        return 0;
    }
    const KRetError ret = device->resetConnectParam();
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) reset connect param err %d", int(ret));
        return -1;
    }
    if (protocol == TransportTavo) {
        const int stream = WorkerSettings::startStream();
        for (int channel = 0; channel < device->getChannelCount(); ++channel) {
            const KRetError streamRet = device->resetStreamParam(channel, stream);
            if (streamRet != RetSuccess)
                LOG_ERROR("(isuwk) reset stream param err %d", int(streamRet));
        }
    }
    return 0;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_TEST_LOUDSPEAKER>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const QString sn = arg1.toString();
    if (sn.isEmpty())
        return -1;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->factoryTestSpeaker();
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) factory test speaker err %d", int(ret));
        return -1;
    }
    return 0;
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_SET_VIDEO_QUALITY_HIGH>(const QVariant &arg1, const QVariant &arg2,
                                                                  const QVariant &)
{
    const DevicePtr device = findDevice(arg1.toString());
    if (device.isNull())
        return -1;
    if (!arg2.canConvert<KVideoQualityHigh>()) {
        LOG_ERROR("(isuwk) set video quality without its record");
        return -1;
    }
    const KRetError ret = device->setVideoQualityHigh(qvariant_cast<KVideoQualityHigh>(arg2));
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) set video quality err %d", int(ret));
        return -1;
    }
    return 0;
}

// ---- CMD_SET_OTHERS ----

template <>
int IPCSetupWorker::handleCommandImpl<CMD_SET_OTHERS>(const QVariant &arg1, const QVariant &arg2, const QVariant &)
{
    const QString sn = arg1.toString();
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    if (!arg2.canConvert<ParamTemplate>()) {
        LOG_ERROR("(isuwk) %s: set others without its template", qUtf8Printable(sn));
        return -1;
    }
    // The batch's own copy: the GUI thread may edit the template meanwhile.
    const ParamTemplate snapshot = qvariant_cast<ParamTemplate>(arg2);
    currentTemplate_ = &snapshot;
    bool anyChecked = false;
    int ret = 0;
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        if (!snapshot.isChecked(OthersSetupCmd(item)))
            continue;
        anyChecked = true;
        if (handleOtherSetup(OthersSetupCmd(item), device) == -1) {
            LOG_ERROR("(isuwk) %d setup fail", item);
            ret = -1;
            break;
        }
    }
    currentTemplate_ = nullptr;
    if (ret == 0 && anyChecked)
        result(sn, "SetSuccess");
    return ret;
}

// ---- the firmware and file commands ----

template <>
int IPCSetupWorker::handleCommandImpl<CMD_IMPORT_FILE>(const QVariant &arg1, const QVariant &arg2, const QVariant &)
{
    return upgrades_->importFiles(arg1.toStringList(), qvariant_cast<ImportFilePara>(arg2));
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_LOCAL_UPGRADE_FILE>(const QVariant &arg1, const QVariant &arg2,
                                                              const QVariant &arg3)
{
    return upgrades_->localUpgrade(arg1.toStringList(), arg2.toInt(), arg3.toString());
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_ONLINE_UPGRADE_FILE>(const QVariant &arg1, const QVariant &arg2,
                                                               const QVariant &)
{
    return upgrades_->onlineUpgrade(arg1.toStringList(), arg2.toInt());
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CLEAR_FIRMWARE_CACHE>(const QVariant &, const QVariant &, const QVariant &)
{
    return upgrades_->clearFirmwareCache();
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CHECK_IMPORT_FILE>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    return upgrades_->checkImportFile(qvariant_cast<ImportFilePara>(arg1));
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CHECK_UPGRADE_FILE>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    return upgrades_->checkUpgradeFile(arg1.toString());
}

void IPCSetupWorker::registerHandlers()
{
    using namespace std::placeholders;
#define QUILLET_SETUP_HANDLER(cmd) setHandler(cmd, std::bind(&IPCSetupWorker::handleCommandImpl<cmd>, this, _1, _2, _3))
    QUILLET_SETUP_HANDLER(CMD_SET_NET);
    QUILLET_SETUP_HANDLER(CMD_SET_OTHERS);
    QUILLET_SETUP_HANDLER(CMD_PTZ_CONTROL);
    QUILLET_SETUP_HANDLER(CMD_SYNC_TIME);
    QUILLET_SETUP_HANDLER(CMD_REBOOT);
    QUILLET_SETUP_HANDLER(CMD_SIMPLE_RECOVERY);
    QUILLET_SETUP_HANDLER(CMD_FULL_RECOVERY);
    QUILLET_SETUP_HANDLER(CMD_CLEAR_CUSTOM);
    QUILLET_SETUP_HANDLER(CMD_IMPORT_FILE);
    QUILLET_SETUP_HANDLER(CMD_LOCAL_UPGRADE_FILE);
    QUILLET_SETUP_HANDLER(CMD_ONLINE_UPGRADE_FILE);
    QUILLET_SETUP_HANDLER(CMD_CLEAR_FIRMWARE_CACHE);
    QUILLET_SETUP_HANDLER(CMD_CHECK_IMPORT_FILE);
    QUILLET_SETUP_HANDLER(CMD_CHECK_UPGRADE_FILE);
    QUILLET_SETUP_HANDLER(CMD_RESET_CONN_PARAM);
    QUILLET_SETUP_HANDLER(CMD_TEST_LOUDSPEAKER);
    QUILLET_SETUP_HANDLER(CMD_SET_VIDEO_QUALITY_HIGH);
#undef QUILLET_SETUP_HANDLER
}
