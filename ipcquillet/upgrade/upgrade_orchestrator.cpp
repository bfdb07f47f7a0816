/*
 * Checks upgrade and import files, runs each accepted transfer on a thread of its own and reports
 * the outcome through the hub. A bad file aborts the whole batch; after that each serial number is
 * either refused at once with a false done or put into the queue. When the queue starts an entry,
 * a worker moves to a new thread, and its done signal comes back to the thread that created the
 * thread object. The handler there restarts the device if needed, quits the thread, reports, and
 * calls queue_.finished(), without which the slot would stay taken.
 */
#include "upgrade_orchestrator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "Logger.h"
#include "device_registry.h"
#include "ipc_event.h"
#include "ipc_upgrade_worker.h"
#include "knet_device.h"
#include "online_firmware_client.h"
#include "transfer_threads.h"

UpgradeOrchestrator::UpgradeOrchestrator(QObject *parent, IPCEvent *hub) : QObject(parent), hub_(hub) {}

UpgradeOrchestrator::~UpgradeOrchestrator() = default;

void UpgradeOrchestrator::setOnlineClient(OnlineFirmwareClient *client)
{
    onlineClient_ = client;
}

// A hub given to the constructor wins, which lets tests listen on their own; with null the shared
// instance is used.
IPCEvent *UpgradeOrchestrator::hub() const
{
    return hub_ != nullptr ? hub_ : IPCEvent::Instance();
}

void UpgradeOrchestrator::rowText(const QString &sn, const QString &text)
{
    emit hub()->sig_cmdResult(sn, text, false);
}

// An empty serial number with true as the last argument marks a message for the whole batch, where
// rowText() sends a device's serial number with false.
void UpgradeOrchestrator::tipBox(const QString &text)
{
    emit hub()->sig_cmdResult(QString(), text, true);
}

// For entries that end before they reach the queue. Queued ones are counted in
// upgradeFirmwareFile() and signal their done directly, so no entry is counted twice.
void UpgradeOrchestrator::upgradeDone(bool result)
{
    ++upgradeSettled_;
    emit hub()->sig_upgradeDone(result);
}

void UpgradeOrchestrator::importDone(bool result)
{
    emit hub()->sig_importDone(result);
}

// ---- checks ----

bool UpgradeOrchestrator::readLocalFirmware(const QString &path, QByteArray &data)
{
    if (path.isEmpty()) {
        LOG_ERROR("(isuwk) %s is empty!", qUtf8Printable(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("(isuwk) open %s fail!", qUtf8Printable(path));
        return false;
    }
    // The size is checked before anything is read, so a huge file never
    // reaches memory, and only what the file holds is read: a read of the
    // limit would reserve the whole limit for every check.
    const qint64 size = file.size();
    if (size > kMaxFirmwareFileBytes) {
        LOG_ERROR("(isuwk) %s is larger than %lld bytes", qUtf8Printable(path), kMaxFirmwareFileBytes);
        return false;
    }
    // If the file shrank, fewer than size bytes come back; if it grew, the extra read(1) returns a
    // byte. An empty file passes here with empty data, so its content is left to the firmware
    // check.
    QByteArray bytes = file.read(size);
    // A file that changed its size meanwhile is not the file that was checked.
    if (bytes.size() != size || !file.read(1).isEmpty() || file.error() != QFileDevice::NoError) {
        LOG_ERROR("(isuwk) read %s fail!", qUtf8Printable(path));
        return false;
    }
    // Assigned last, so the caller's buffer stays as it was on each failure above.
    data = bytes;
    return true;
}

// Sends one result whether the file could not be read or failed the check. The first argument
// tells the kind of file: 2 is firmware, 0 configuration and 1 custom.
int UpgradeOrchestrator::checkUpgradeFile(const QString &path)
{
    QByteArray image;
    bool ok = readLocalFirmware(path, image);
    if (ok && KNetDevice::checkFirmwareFile(image) != RetSuccess) {
        LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(path));
        ok = false;
    }
    emit hub()->sig_checkFileResult(2, path, ok);
    return ok ? 0 : -1;
}

// A path that is not empty is checked whatever the config and custom flags say. The first failure
// ends the call, so after a bad configuration file there is no result for the custom file.
int UpgradeOrchestrator::checkImportFile(const ImportFilePara &para)
{
    if (!para.configFile.isEmpty()) {
        if (KNetDevice::checkConfigFile(para.configFile) != RetSuccess) {
            LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(para.configFile));
            emit hub()->sig_checkFileResult(0, para.configFile, false);
            return -1;
        }
        emit hub()->sig_checkFileResult(0, para.configFile, true);
    }
    if (!para.customFile.isEmpty()) {
        if (KNetDevice::checkCustomFile(para.customFile) != RetSuccess) {
            LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(para.customFile));
            emit hub()->sig_checkFileResult(1, para.customFile, false);
            return -1;
        }
        emit hub()->sig_checkFileResult(1, para.customFile, true);
    }
    // The models are compared only when both files are wanted and both were given. The call takes
    // no paths, so it comes after the two checks above.
    if (para.config && para.custom && !para.configFile.isEmpty() && !para.customFile.isEmpty() &&
        !KNetDevice::isConfigCustomFileModelMatched()) {
        emit hub()->sig_fileModelNotMatched();
        LOG_ERROR("(isuwk) config custom file not matched");
        return -1;
    }
    return 0;
}

// ---- local upgrade ----

int UpgradeOrchestrator::localUpgrade(const QStringList &sns, int reset, const QString &path)
{
    // The previous image is dropped first, so after a failed check no older firmware is left here.
    firmwareImage_.clear();
    firmwareCache_.clear();
    QByteArray image;
    bool ok = readLocalFirmware(path, image);
    if (ok && KNetDevice::checkFirmwareFile(image) != RetSuccess) {
        LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(path));
        ok = false;
    }
    // The abort stands for the whole batch: no done is sent for the single devices in this case.
    if (!ok) {
        tipBox(tr("FileInvalid"));
        emit hub()->sig_upgradeAbort();
        return -1;
    }
    // Unscrambled once; from here on every device shares these bytes.
    firmwareImage_ = image;
    for (const QString &sn : sns) {
        if (sn.isEmpty()) {
            // The main window counts one done per entry it sent.
            upgradeDone(false);
            continue;
        }
        upgradeFirmwareFile(sn, reset, firmwareImage_);
    }
    return 0;
}

int UpgradeOrchestrator::upgradeFirmwareFile(const QString &sn, int reset, const QByteArray &firmware)
{
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull()) {
        LOG_WARNING("(isuwk) %s not find", qUtf8Printable(sn));
        upgradeDone(false);
        return -1;
    }
    // The model is compared per device, so one batch may hold several models: those that do not
    // match get a false done and the others go on.
    if (!device->isFirmwareFileModelMatched(firmware)) {
        rowText(sn, tr("FileVersionInvalid"));
        upgradeDone(false);
        return -1;
    }
    // Counted on entering the queue, not at the end of the transfer. The lambda holds its own
    // reference to the device and the image, so both outlast a wait in the queue.
    ++upgradeSettled_;
    queue_.enqueue([this, device, reset, firmware] { startUpgradeThread(device, reset, firmware); });
    return 0;
}

// The worker gets no parent because moveToThread() refuses an object that has one. The thread
// object itself stays in the calling thread, which is why done handlers that use it as context run
// there.
QThread *UpgradeOrchestrator::makeDeviceThread(IPCUpgradeWorker **worker, const DevicePtr &device)
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("ipc-transfer"));
    auto *w = new IPCUpgradeWorker(nullptr, hub_);
    w->setDevice(device);
    // Leaves the shutdown list from the finishing thread itself; deletion
    // follows later, in this thread.
    connect(
        thread, &QThread::finished, thread, [thread] { TransferThreads::remove(thread); }, Qt::DirectConnection);
    // Qt still handles deferred deletions after finished, so the worker is deleted in its own
    // thread although the event loop has ended.
    connect(thread, &QThread::finished, w, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    *worker = w;
    return thread;
}

void UpgradeOrchestrator::launch(QThread *thread, IPCUpgradeWorker *worker)
{
    worker->moveToThread(thread);
    // Must come before start(): a thread that finished very quickly would otherwise be removed
    // first and then added, leaving a dead pointer in the list.
    TransferThreads::add(thread, worker->device()->serialNumber());
    thread->start(QThread::InheritPriority);
}

void UpgradeOrchestrator::startUpgradeThread(const DevicePtr &device, int reset, const QByteArray &firmware)
{
    IPCUpgradeWorker *worker = nullptr;
    QThread *thread = makeDeviceThread(&worker, device);
    connect(thread, &QThread::started, worker, [worker, firmware] { worker->slot_upgradeFile(firmware); });
    // The signal is emitted in the device thread while the context object lives in this one, so Qt
    // queues the call and queue_ is used from one thread without a lock.
    connect(worker, &IPCUpgradeWorker::sig_upgradeFirewareDone, thread, [this, thread, device, reset](bool result) {
        if (result) {
            // Only after a successful upgrade: reset 0 reboots the device, any other value resets
            // it. A failure here is logged, and the upgrade still counts as done with true.
            const KRetError ret = reset != 0 ? device->resetDevice(1, 0) : device->rebootDevice(0);
            if (ret != RetSuccess)
                LOG_ERROR("(isuwk) %s after upgrade err %d", reset != 0 ? "reset device" : "reboot device", int(ret));
        }
        thread->quit();
        emit hub()->sig_upgradeDone(result);
        // Last, because it may start the next waiting transfer before it returns.
        queue_.finished();
    });
    launch(thread, worker);
}

// ---- import ----

int UpgradeOrchestrator::importFiles(const QStringList &sns, const ImportFilePara &para)
{
    if (para.config && KNetDevice::checkConfigFile(para.configFile) != RetSuccess) {
        LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(para.configFile));
        tipBox(tr("FileInvalid"));
        emit hub()->sig_importAbort();
        return -1;
    }
    if (para.custom && KNetDevice::checkCustomFile(para.customFile) != RetSuccess) {
        LOG_ERROR("(isuwk) %s check failed", qUtf8Printable(para.customFile));
        tipBox(tr("FileInvalid"));
        emit hub()->sig_importAbort();
        return -1;
    }
    // Reached with both flags off, since the checks above are then skipped. This aborts without a
    // tip box, unlike a bad file.
    if (!para.config && !para.custom) {
        LOG_ERROR("(isuwk) invalid param: [%d, %d]", int(para.config), int(para.custom));
        emit hub()->sig_importAbort();
        return -1;
    }
    for (const QString &sn : sns) {
        if (sn.isEmpty()) {
            importDone(false);
            continue;
        }
        importFile(sn, para.config, para.custom, para.reset);
    }
    return 0;
}

int UpgradeOrchestrator::importFile(const QString &sn, bool config, bool custom, int reset)
{
    if (!config && !custom) {
        LOG_ERROR("(isuwk) invalid param : [%d, %d]", int(config), int(custom));
        importDone(false);
        return -1;
    }
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull()) {
        LOG_WARNING("(isuwk) %s not find", qUtf8Printable(sn));
        importDone(false);
        return -1;
    }
    // Each wanted file must fit the device. If both are wanted and one does not match, neither is
    // sent.
    if ((custom && !device->isCustomFileModelMatched()) || (config && !device->isConfigFileModelMatched())) {
        rowText(sn, tr("FileVersionInvalid"));
        importDone(false);
        return -1;
    }
    queue_.enqueue([this, device, config, custom, reset] { startImportThread(device, config, custom, reset); });
    return 0;
}

void UpgradeOrchestrator::startImportThread(const DevicePtr &device, bool config, bool custom, int reset)
{
    IPCUpgradeWorker *worker = nullptr;
    QThread *thread = makeDeviceThread(&worker, device);
    // Runs in this (the setup worker) thread: the thread object lives here.
    auto endImport = [this, thread, device, reset](bool result) {
        // Unlike an upgrade, an import with reset 0 leaves the device running without a reboot.
        if (result && reset != 0) {
            const KRetError ret = device->resetDevice(1, 0);
            if (ret != RetSuccess)
                LOG_ERROR("(isuwk) reset device after import err %d", int(ret));
        }
        thread->quit();
        importDone(result);
        queue_.finished();
    };
    if (custom) {
        connect(thread, &QThread::started, worker, &IPCUpgradeWorker::slot_importCustom);
        if (config) {
            // In the device thread: the configuration file follows only a
            // custom file that arrived.
            connect(
                worker, &IPCUpgradeWorker::sig_importCustomDone, worker,
                [worker, thread, endImport](bool result) {
                    // A custom file that arrived does not end the transfer; the configuration
                    // import's done does. A failed one goes to the thread object's thread as a
                    // queued call, because endImport uses queue_. Either way endImport runs once.
                    if (result)
                        worker->slot_importConfig();
                    else
                        QMetaObject::invokeMethod(
                            thread, [endImport] { endImport(false); }, Qt::QueuedConnection);
                },
                Qt::DirectConnection);
            connect(worker, &IPCUpgradeWorker::sig_importConfigDone, thread, endImport);
        } else {
            connect(worker, &IPCUpgradeWorker::sig_importCustomDone, thread, endImport);
        }
    } else {
        connect(thread, &QThread::started, worker, &IPCUpgradeWorker::slot_importConfig);
        connect(worker, &IPCUpgradeWorker::sig_importConfigDone, thread, endImport);
    }
    launch(thread, worker);
}

int UpgradeOrchestrator::clearFirmwareCache()
{
    // Transfers already queued or running keep their own reference to the image and are not
    // affected.
    firmwareImage_.clear();
    firmwareCache_.clear();
    return 0;
}

bool UpgradeOrchestrator::waitForTransfers(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The done handlers arrive as queued calls, so events must be processed here; sleeping alone
    // would let no transfer end. With a timeout of 0 the loop is skipped and the present state is
    // returned.
    while (activeTransfers() > 0 && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return activeTransfers() == 0;
}
