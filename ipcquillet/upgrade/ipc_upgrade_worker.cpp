/*
 * Runs one blocking device transfer per slot call and reports it in two ways: translated step
 * texts go to the event hub under the device's serial number while the transfer runs, and one bool
 * leaves through the worker's own done signal when the device call returns. The three slots have
 * the same shape: read the serial, pick the hub, build a step callback, call the device. setDevice
 * must come first, because a slot that finds no device logs an error and returns without a done
 * signal.
 */
#include "ipc_upgrade_worker.h"

#include "ipc_event.h"
#include "Logger.h"

IPCUpgradeWorker::IPCUpgradeWorker(QObject *parent, IPCEvent *hub) : QObject(parent), hub_(hub) {}

IPCUpgradeWorker::~IPCUpgradeWorker() = default;

void IPCUpgradeWorker::setDevice(const QSharedPointer<KNetDevice> &device)
{
    device_ = device;
}

IPCEvent *IPCUpgradeWorker::hub() const
{
    // Resolved on each call rather than in the constructor, so a worker built with a null hub does
    // not touch the shared instance until a slot needs it.
    return hub_ != nullptr ? hub_ : IPCEvent::Instance();
}

QString IPCUpgradeWorker::upgradeStepText(KUpgradeFirmwareStep step, unsigned progress)
{
    switch (step) {
    case FirmUpRequest:
        return tr("FirmUpRequest");
    case FirmUpRequestFail:
        return tr("FirmUpRequestFail");
    case RequestUploadData:
        return tr("RequestUploadData");
    case StartUploadDataFail:
        return tr("StartUploadDataFail");
    case StartUploadData:
        return tr("StartUploadData");
    case Uploading:
        // The first percent sign belongs to the %1 placeholder and the last one is literal, so
        // progress 42 gives "Uploading 42%" when no translation is loaded.
        return tr("Uploading %1%").arg(progress);
    case UploadSuccess:
        return tr("UploadSuccess");
    case UploadFail:
        return tr("UploadFail");
    case VerifyDataFail:
        return tr("VerifyDataFail");
    case RequestBurnData:
        return tr("RequestBurnData");
    case BurnRequestFail:
        return tr("BurnRequestFail");
    case StartBurnData:
        return tr("StartBurnData");
    case BurnStep:
        return tr("BurnStep %1%").arg(progress);
    case BurnFinish:
        return tr("BurnFinish");
    }
    // Reached by values that match no case. The switch has no default label, which lets a compiler
    // that checks enum switches point out a newly added step.
    return QString();
}

QString IPCUpgradeWorker::importStepText(int fileKind, KImportFileStep step, unsigned progress)
{
    // The kind is translated by itself and then put into the translated template, so fileKind 0
    // with ImportRequest reads "ImportConfigRequest" without a translation.
    const QString kind = fileKind == 0 ? tr("Config") : tr("Custom");
    switch (step) {
    case KImportFileStep::ImportRequest:
        return tr("Import%1Request").arg(kind);
    case KImportFileStep::ImportRequestFail:
        return tr("Import%1RequestFail").arg(kind);
    case KImportFileStep::RequestUploadData:
        return tr("RequestUploadData");
    case KImportFileStep::StartUploadDataFail:
        return tr("StartUploadDataFail");
    case KImportFileStep::StartUploadData:
        return tr("StartUploadData");
    case KImportFileStep::Uploading:
        return tr("Uploading %1%").arg(progress);
    case KImportFileStep::UploadSuccess:
        return tr("UploadSuccess");
    case KImportFileStep::UploadFail:
        return tr("UploadFail");
    case KImportFileStep::VerifyDataFail:
        return tr("VerifyDataFail");
    }
    return QString();
}

void IPCUpgradeWorker::slot_upgradeFile(const QByteArray &ba)
{
    if (device_.isNull()) {
        LOG_ERROR("(iugwk) ptr is null");
        return;
    }
    const QString sn = device_->serialNumber();
    IPCEvent *const events = hub();
    // The callback copies the hub pointer and the serial number, and needs no access to the worker
    // because the text function is static.
    const std::function<void(KUpgradeFirmwareStep, unsigned)> onUpgradeStep = [events, sn](KUpgradeFirmwareStep step,
                                                                                           unsigned progress) {
        emit events->sig_cmdResult(sn, upgradeStepText(step, progress), false);
    };
    const KRetError ret = device_->upgradeFirmware(ba, onUpgradeStep, 0);
    // Any code other than RetSuccess becomes false; the particular error is not passed on.
    emit sig_upgradeFirewareDone(ret == RetSuccess);
}

void IPCUpgradeWorker::slot_importConfig()
{
    if (device_.isNull()) {
        LOG_ERROR("(iugwk) ptr is null");
        return;
    }
    const QString sn = device_->serialNumber();
    IPCEvent *const events = hub();
    const std::function<void(int, KImportFileStep, unsigned)> onImportConfigStep =
        [events, sn](int fileKind, KImportFileStep step, unsigned progress) {
            emit events->sig_cmdResult(sn, importStepText(fileKind, step, progress), false);
        };
    // Unlike the firmware slot, this one hands over no file bytes, just the step callback.
    const KRetError ret = device_->importConfigFile(onImportConfigStep);
    emit sig_importConfigDone(ret == RetSuccess);
}

void IPCUpgradeWorker::slot_importCustom()
{
    if (device_.isNull()) {
        LOG_ERROR("(iugwk) ptr is null");
        return;
    }
    const QString sn = device_->serialNumber();
    IPCEvent *const events = hub();
    const std::function<void(int, KImportFileStep, unsigned)> onImportCustomStep =
        [events, sn](int fileKind, KImportFileStep step, unsigned progress) {
            emit events->sig_cmdResult(sn, importStepText(fileKind, step, progress), false);
        };
    const KRetError ret = device_->importCustomFile(onImportCustomStep);
    emit sig_importCustomDone(ret == RetSuccess);
}
