/*
 * Carries out the setting, maintenance and firmware commands for cameras. The constructor
 * registers one handler per command, and a command's record then reaches the handleCommandImpl
 * specialisation for it. Device commands look the camera up by serial number, call it and answer 0
 * or -1; several also send a result text through the event hub. CMD_SET_OTHERS works through the
 * ticked items of a template by way of a second handler table, while file and firmware commands go
 * to the upgrade orchestrator. The handlers share the batch number and the current template
 * without a lock, which relies on commands running one after another.
 */
#include "ipc_setup_worker.h"

#include <QThread>
#include <QTimer>

#include <atomic>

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

// `hub` may be null, in which case hub() falls back to the shared one. The meta types are
// registered before the handlers, so they are known by the time a command can arrive.
IPCSetupWorker::IPCSetupWorker(const Timings &timings, IPCEvent *hub, QObject *parent)
    : IPCWorkerBase(parent), timings_(timings), hub_(hub), upgrades_(new UpgradeOrchestrator(this, hub))
{
    registerMetaTypes();
    registerHandlers();
    registerOtherSetupHandlers();
}

IPCSetupWorker::~IPCSetupWorker() = default;

// Qt needs these types registered by name before a queued signal can carry them from one thread to
// another.
void IPCSetupWorker::registerMetaTypes()
{
    IPCEvent::registerMetaTypes();
    qRegisterMetaType<DevPtzPara>("DevPtzPara");
    qRegisterMetaType<ImportFilePara>("ImportFilePara");
    qRegisterMetaType<ParamTemplate>("ParamTemplate");
    qRegisterMetaType<KVideoQualityHigh>("KVideoQualityHigh");
}

// Numbers for CMD_SET_OTHERS batches, starting at 1. The counter is atomic, so two threads asking
// at once still get different numbers, and a batch is recognised by its number alone.
quint64 IPCSetupWorker::newOthersBatch()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

void IPCSetupWorker::setOnlineClient(OnlineFirmwareClient *client)
{
    upgrades_->setOnlineClient(client);
}

// The shared hub is looked up at each use and not stored, so a worker built with its own hub never
// asks for the shared one here.
IPCEvent *IPCSetupWorker::hub() const
{
    return hub_ != nullptr ? hub_ : IPCEvent::Instance();
}

// Null, with a warning in the log, when no such camera is registered; callers must check. The
// shared pointer they hold keeps the device alive for the whole command, even if the registry
// drops it meanwhile.
QSharedPointer<KNetDevice> IPCSetupWorker::findDevice(const QString &sn) const
{
    DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull())
        LOG_WARNING("(isuwk) %s not find", qUtf8Printable(sn));
    return device;
}

// Sends the text for `key` in the language in use at this moment. tr() gives back the key itself
// when there is no translation, so a missing one shows up as the bare key.
void IPCSetupWorker::result(const QString &sn, const char *key)
{
    emit hub()->sig_cmdResult(sn, tr(key), false);
}

void IPCSetupWorker::noticeLater(const QString &sn, bool reboot)
{
    // The hub pointer and a copy of the serial number go into the timer's function, because the
    // command's record is gone when it fires. The hub must therefore outlive the delay.
    IPCEvent *const events = hub();
    // Fires in this worker's thread; a worker that is gone sends nothing.
    QTimer::singleShot(timings_.noticeDelayMs, this, [events, sn, reboot] {
        if (reboot)
            emit events->sig_ipcRebooted(sn);
        else
            emit events->sig_ipcReseted(sn);
    });
}

// Runs the handler of one template item. An item without a handler, or with an empty one, gives
// -1, which the caller treats like a failed setting: ticking such an item ends the run for that
// camera.
int IPCSetupWorker::handleOtherSetup(OthersSetupCmd item, const QSharedPointer<KNetDevice> &device)
{
    const auto it = otherSetupHandlers_.constFind(int(item));
    if (it == otherSetupHandlers_.constEnd() || !*it)
        return -1;
    return (*it)(item, device);
}

// ---- the setting and maintenance commands ----

template <> int IPCSetupWorker::handleCommandImpl<CMD_SET_NET>(const CommandArgs<CMD_SET_NET> &args)
{
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const QByteArray nvrMac = id(); // QByteArray keeps a terminating NUL
    const KRetError ret = device->lanSetNetwork(nvrMac.constData(), args.para);
    // Both outcomes are reported, so the row never keeps an older text after this command.
    result(sn, ret == RetSuccess ? "SetIPSuccess" : "SetIPFail");
    return ret == RetSuccess ? 0 : -1;
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_PTZ_CONTROL>(const CommandArgs<CMD_PTZ_CONTROL> &args)
{
    const DevicePtr device = findDevice(args.sn);
    if (device.isNull())
        return -1;
    const DevPtzPara &para = args.para;
    const KRetError ret = device->ptzControl(KPtzCommand(para.cmd), para.speed, para.value, 0);
    if (ret != RetSuccess) {
        // A failed move is only logged; no result text goes to the camera's row.
        LOG_ERROR("(isuwk) ptz ctrl err %d", int(ret));
        return -1;
    }
    return 0;
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_SYNC_TIME>(const CommandArgs<CMD_SYNC_TIME> &args)
{
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->syncDeviceTime();
    result(sn, ret == RetSuccess ? "SyncTimeSuccess" : "SyncTimeFail");
    return ret == RetSuccess ? 0 : -1;
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_REBOOT>(const CommandArgs<CMD_REBOOT> &args)
{
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->rebootDevice(0);
    if (ret != RetSuccess) {
        result(sn, "RebootDeviceFail");
        return -1;
    }
    // Only a reboot that the device accepted is followed by a notice. The timer fires from this
    // thread's event loop, so not before this handler has returned: the success text always goes
    // out first.
    noticeLater(sn, true);
    result(sn, "RebootDeviceSuccess");
    return 0;
}

// Common part of the two recovery commands, with mode 0 for the simple and mode 1 for the full
// one. The notice is sent later, and only if the device accepted the reset.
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

template <> int IPCSetupWorker::handleCommandImpl<CMD_SIMPLE_RECOVERY>(const CommandArgs<CMD_SIMPLE_RECOVERY> &args)
{
    return resetWithNotice(args.sn, 0);
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_FULL_RECOVERY>(const CommandArgs<CMD_FULL_RECOVERY> &args)
{
    return resetWithNotice(args.sn, 1);
}

// Clears the custom data and, if `reset` is not 0, resets the device as well. The success of the
// clearing is reported at once and stays as the last text when the reset works too.
template <> int IPCSetupWorker::handleCommandImpl<CMD_CLEAR_CUSTOM>(const CommandArgs<CMD_CLEAR_CUSTOM> &args)
{
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->clearCustomData();
    if (ret != RetSuccess) {
        result(sn, "ClearCustomFail");
        return -1;
    }
    result(sn, "ClearCustomSuccess");
    if (args.reset != 0) {
        // Blocks the worker's thread, so commands waiting behind this one are held up for the
        // length of the pause.
        QThread::msleep(static_cast<unsigned long>(timings_.clearCustomResetPauseMs));
        // Mode 1, the same as in CMD_FULL_RECOVERY.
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

template <> int IPCSetupWorker::handleCommandImpl<CMD_RESET_CONN_PARAM>(const CommandArgs<CMD_RESET_CONN_PARAM> &args)
{
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    // The new login is stored before anything else, so that the reconnect or reset below already
    // finds it on the device object.
    device->setUserName(args.user);
    device->setPassword(args.password);
    const KTransportProtocol protocol = device->getStreamProtocol();
    if (protocol == TransportMerc) {
        // For this protocol the parameters are not reset here. A connect command is sent instead,
        // provided the device can be connected; if not, the command still answers 0, with the
        // login stored.
        if (device->isConnectParaUsable() && device->isConnectable())
            emitCommand(hub(), CommandArgs<CMD_CONNECT>(sn));
        return 0;
    }
    const KRetError ret = device->resetConnectParam();
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) reset connect param err %d", int(ret));
        return -1;
    }
    if (protocol == TransportTavo) {
        const int stream = WorkerSettings::startStream();
        // Each channel is tried even if an earlier one failed. Such errors are logged and do not
        // change the answer, since the connection itself was reset.
        for (int channel = 0; channel < device->getChannelCount(); ++channel) {
            const KRetError streamRet = device->resetStreamParam(channel, stream);
            if (streamRet != RetSuccess)
                LOG_ERROR("(isuwk) reset stream param err %d", int(streamRet));
        }
    }
    return 0;
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_TEST_LOUDSPEAKER>(const CommandArgs<CMD_TEST_LOUDSPEAKER> &args)
{
    const QString &sn = args.sn;
    // Refused before the lookup, so an empty serial number leaves no warning in the log.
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
int IPCSetupWorker::handleCommandImpl<CMD_SET_VIDEO_QUALITY_HIGH>(const CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH> &args)
{
    const DevicePtr device = findDevice(args.sn);
    if (device.isNull())
        return -1;
    const KRetError ret = device->setVideoQualityHigh(args.quality);
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) set video quality err %d", int(ret));
        return -1;
    }
    return 0;
}

// ---- CMD_SET_OTHERS ----

template <> int IPCSetupWorker::handleCommandImpl<CMD_SET_OTHERS>(const CommandArgs<CMD_SET_OTHERS> &args)
{
    // One record arrives per camera, all with the batch's number. With cameras A, B and C in batch
    // 7, the workbook is closed at A only; the first camera of batch 8 closes it again.
    if (args.batch != othersBatch_) {
        // A new batch starts from the GB28181 workbook as it is on disk. The
        // batches run here one after another, so this never lands while a
        // device of a batch holds a row.
        othersBatch_ = args.batch;
        GB28181ExcelHelper::Instance()->close();
    }
    const QString &sn = args.sn;
    const DevicePtr device = findDevice(sn);
    if (device.isNull())
        return -1;
    // The batch's own copy: the GUI thread may edit the template meanwhile.
    const ParamTemplate &snapshot = args.params;
    // Lets the item handlers reach the template, which is not among their arguments. It points
    // into this command's record, so it is valid only during the loop and must be cleared on the
    // way out; a return from inside the loop would leave it dangling.
    currentTemplate_ = &snapshot;
    bool anyChecked = false;
    int ret = 0;
    // Items run in the order of their enumerator values. The first failure ends the loop: later
    // items are not sent, and those already applied stay on the camera.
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
    // With nothing ticked the command answers 0 but reports no success, as nothing was set. A
    // failure is only logged here.
    if (ret == 0 && anyChecked)
        result(sn, "SetSuccess");
    return ret;
}

// ---- the firmware and file commands ----

template <> int IPCSetupWorker::handleCommandImpl<CMD_IMPORT_FILE>(const CommandArgs<CMD_IMPORT_FILE> &args)
{
    // These commands carry a list of serial numbers, so looking up the devices is left to the
    // orchestrator.
    return upgrades_->importFiles(args.sns, args.para);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_LOCAL_UPGRADE_FILE>(const CommandArgs<CMD_LOCAL_UPGRADE_FILE> &args)
{
    return upgrades_->localUpgrade(args.sns, args.reset, args.path);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_ONLINE_UPGRADE_FILE>(const CommandArgs<CMD_ONLINE_UPGRADE_FILE> &args)
{
    return upgrades_->onlineUpgrade(args.sns, args.reset);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CLEAR_FIRMWARE_CACHE>(const CommandArgs<CMD_CLEAR_FIRMWARE_CACHE> &)
{
    return upgrades_->clearFirmwareCache();
}

template <> int IPCSetupWorker::handleCommandImpl<CMD_CHECK_IMPORT_FILE>(const CommandArgs<CMD_CHECK_IMPORT_FILE> &args)
{
    return upgrades_->checkImportFile(args.para);
}

template <>
int IPCSetupWorker::handleCommandImpl<CMD_CHECK_UPGRADE_FILE>(const CommandArgs<CMD_CHECK_UPGRADE_FILE> &args)
{
    return upgrades_->checkUpgradeFile(args.path);
}

// Ties a command to its specialisation at compile time. The function stored in the table captures
// this worker and must not be called after the worker is gone.
template <SetupCommand Command> void IPCSetupWorker::addHandler()
{
    setRecordHandler<Command>([this](const CommandArgs<Command> &args) { return handleCommandImpl<Command>(args); });
}

// A new command needs both a specialisation above and a line here; without the line its handler is
// not in the table. Standing last, this code uses the specialisations only after they have been
// declared, as C++ requires.
void IPCSetupWorker::registerHandlers()
{
    addHandler<CMD_SET_NET>();
    addHandler<CMD_SET_OTHERS>();
    addHandler<CMD_PTZ_CONTROL>();
    addHandler<CMD_SYNC_TIME>();
    addHandler<CMD_REBOOT>();
    addHandler<CMD_SIMPLE_RECOVERY>();
    addHandler<CMD_FULL_RECOVERY>();
    addHandler<CMD_CLEAR_CUSTOM>();
    addHandler<CMD_IMPORT_FILE>();
    addHandler<CMD_LOCAL_UPGRADE_FILE>();
    addHandler<CMD_ONLINE_UPGRADE_FILE>();
    addHandler<CMD_CLEAR_FIRMWARE_CACHE>();
    addHandler<CMD_CHECK_IMPORT_FILE>();
    addHandler<CMD_CHECK_UPGRADE_FILE>();
    addHandler<CMD_RESET_CONN_PARAM>();
    addHandler<CMD_TEST_LOUDSPEAKER>();
    addHandler<CMD_SET_VIDEO_QUALITY_HIGH>();
}
