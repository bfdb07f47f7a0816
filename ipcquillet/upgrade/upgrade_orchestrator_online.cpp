// The online road: firmware from the firmware server instead of a file the
// user picked. Once anything has been reported for a device of the batch (a
// done signal or a started upgrade), a failure is reported as done(false)
// for every device still open, never as an abort: the main window would
// otherwise enable itself while device threads still run.
#include "upgrade_orchestrator.h"

#include <algorithm>

#include "Logger.h"
#include "device_registry.h"
#include "ipc_event.h"
#include "knet_device.h"
#include "online_firmware_client.h"

namespace
{

// Taking the field as an array reference keeps its size N in the type, so fieldTextLength receives
// the whole array rather than a bare pointer.
template <std::size_t N> QString recordText(const char (&field)[N])
{
    return QString::fromUtf8(field, int(camwire::fieldTextLength(field)));
}

} // namespace

// Sorts the serial numbers into two lists, the first grouped by the model the device reports. An
// empty or unregistered serial number lands in neither: it gets its done(false) here, so callers
// must not report it again.
void UpgradeOrchestrator::splitSNByIsNeedUpgrade(const QStringList &sns, const QHash<QString, UrlFirmware> &urlFirms,
                                                 QHash<QString, QStringList> &needUpgrade, QStringList &noUpgrade)
{
    for (const QString &sn : sns) {
        const DevicePtr device = sn.isEmpty() ? DevicePtr() : DeviceRegistry::find(sn);
        if (device.isNull()) {
            LOG_WARNING("(isuwk) %s not find", qUtf8Printable(sn));
            upgradeDone(false);
            continue;
        }
        const KDevSrchUserData record = device->getUserData();
        const QString version = normalizeFirmwareVersion(recordText(record.SoftwareVersion));
        const QString model = recordText(record.DeviceModel2);
        const auto entry = urlFirms.constFind(model);
        // Plain text comparison, hence the normalized device version: "V01.02.03" sorts before
        // "V01.10.00", while "V1.2.3" would sort after "V1.10.0". An equal version or a model that
        // is not in the index means no upgrade.
        if (entry != urlFirms.constEnd() && version < entry->version)
            needUpgrade[model].append(sn);
        else
            noUpgrade.append(sn);
    }
}

int UpgradeOrchestrator::onlineUpgrade(const QStringList &sns, int reset)
{
    // The counter runs on across batches, so only its difference from this starting value tells
    // whether this batch has reported anything.
    const int settledBefore = upgradeSettled_;
    const auto nothingReported = [this, settledBefore] { return upgradeSettled_ == settledBefore; };

    UrlFirmwareList index;
    if (onlineClient_ == nullptr || !onlineClient_->getRealtimeFirmwareVersions(index)) {
        tipBox(tr("Failed to connect to the server!"));
        emit hub()->sig_upgradeAbort();
        return -1;
    }
    QHash<QString, UrlFirmware> urlFirms;
    // If the index lists a model twice, the later entry replaces the earlier one.
    for (const UrlFirmware &firmware : qAsConst(index))
        urlFirms.insert(firmware.model, firmware);
    QSet<QString> stored;
    for (const LocalFirmware &local : onlineClient_->getLocalFirmwareVersions())
        stored.insert(local.model);

    QHash<QString, QStringList> needUpgrade;
    QStringList noUpgrade;
    splitSNByIsNeedUpgrade(sns, urlFirms, needUpgrade, noUpgrade);
    if (needUpgrade.isEmpty()) {
        tipBox(tr("There is no new firmware to upgrade!"));
        // With devices A (unregistered) and B (up to date), the split has already sent done(false)
        // for A. An abort is then no longer allowed, so control falls through and B gets its own
        // done(false) below.
        if (nothingReported()) {
            emit hub()->sig_upgradeAbort();
            return -1;
        }
    }
    for (const QString &sn : qAsConst(noUpgrade)) {
        rowText(sn, tr("NoUpgradeVersion"));
        upgradeDone(false);
    }
    // Every device has had its done signal by now, so this -1 comes without an abort.
    if (needUpgrade.isEmpty())
        return -1;

    // Models in the order their first device was listed.
    QStringList models;
    // QHash has no fixed order, so the order is taken from the caller's list: devices of models X,
    // Y, X give X, Y.
    for (const QString &sn : sns) {
        for (auto it = needUpgrade.constBegin(); it != needUpgrade.constEnd(); ++it) {
            if (it->contains(sn) && !models.contains(it.key()))
                models.append(it.key());
        }
    }

    UrlFirmwareList downloads;
    for (const QString &model : qAsConst(models)) {
        // Stored models go first, so their devices need not wait for the download, which blocks
        // this thread.
        if (stored.contains(model)) {
            for (const QString &sn : needUpgrade.value(model))
                rowText(sn, tr("Download %1%").arg(100));
            upgradeFirmwares(needUpgrade.value(model), model, reset);
        } else {
            downloads.append(urlFirms.value(model));
        }
    }

    // Called in the client's thread while the download blocks this one; it
    // reads only its own copies.
    IPCEvent *const events = hub();
    const QHash<QString, QStringList> devicesOfModel = needUpgrade;
    const OnlineFirmwareClient::Progress progress = [events, devicesOfModel](const QString &model, double dltotal,
                                                                             double dlnow) {
        // Written as a negation so that NaN is rejected along with zero and negative totals,
        // before the division.
        if (!(dltotal > 0))
            return;
        // 30 of 120 gives 25; a count beyond the total stays at 100.
        const int percent = int(std::min(100.0, std::max(0.0, dlnow * 100 / dltotal)));
        for (const QString &sn : devicesOfModel.value(model))
            emit events->sig_cmdResult(sn, tr("Download %1%").arg(percent), false);
    };

    FirmwareResults results;
    if (!downloads.isEmpty() && !onlineClient_->downloadFirmwares(downloads, results, progress)) {
        tipBox(tr("Download firmware failed!"));
        if (nothingReported()) {
            emit hub()->sig_upgradeAbort();
            return -1;
        }
        // Only the devices of models to be downloaded are still open; those of stored models were
        // dealt with by upgradeFirmwares.
        for (const UrlFirmware &firmware : qAsConst(downloads)) {
            for (int i = 0; i < needUpgrade.value(firmware.model).size(); ++i)
                upgradeDone(false);
        }
        return -1;
    }
    for (const UrlFirmware &firmware : qAsConst(downloads)) {
        const QStringList devices = needUpgrade.value(firmware.model);
        // A model without an entry in the results counts as failed.
        if (results.value(firmware.model, false)) {
            for (const QString &sn : devices)
                rowText(sn, tr("Download %1%").arg(100));
            upgradeFirmwares(devices, firmware.model, reset);
        } else {
            for (int i = 0; i < devices.size(); ++i)
                upgradeDone(false);
        }
    }
    return 0;
}

// Each serial number passed in either ends with done(false) here or is handed to
// upgradeFirmwareFile, so the caller reports nothing more for it.
void UpgradeOrchestrator::upgradeFirmwares(const QStringList &sns, const QString &model, int reset)
{
    QByteArray image;
    if (onlineClient_ == nullptr || !onlineClient_->readFirmware(model, image)) {
        for (const QString &sn : sns) {
            emit hub()->sig_cmdResult(sn, tr("FileInvalid!"), true);
            upgradeDone(false);
        }
        if (onlineClient_ != nullptr)
            onlineClient_->removeFirmware(model);
        return;
    }
    if (KNetDevice::checkFirmwareFile(image) != RetSuccess) {
        LOG_ERROR("(isuwk) %s file check failed", qUtf8Printable(model));
        tipBox(tr("FileInvalid"));
        // Other models of the batch may already be upgrading: these devices
        // end as failed instead of aborting the batch.
        for (int i = 0; i < sns.size(); ++i)
            upgradeDone(false);
        // The client cannot be null here, because that case returned above.
        onlineClient_->removeFirmware(model);
        return;
    }
    // Reached only by an image that passed the check. QByteArray is implicitly shared, so the
    // cache entry and this local image use one buffer.
    firmwareCache_.insert(model, image);
    for (const QString &sn : sns)
        upgradeFirmwareFile(sn, reset, image);
}
