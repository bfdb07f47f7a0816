#pragma once
// The batch side of firmware upgrades and of configuration and custom file
// imports: checks the file the user picked, checks it again when the batch
// starts, matches it against each device and starts one IPCUpgradeWorker in
// a thread of its own per device (at most maxRunning at once, the rest wait).
//
// The batch contract the main window counts on: for every non-empty serial
// number of CMD_LOCAL_UPGRADE_FILE, CMD_ONLINE_UPGRADE_FILE or
// CMD_IMPORT_FILE exactly one sig_upgradeDone / sig_importDone follows, or a
// single sig_upgradeAbort / sig_importAbort and nothing else when the batch
// cannot start. An empty serial number counts as a device that failed.
//
// Threads: every member runs in the setup worker thread (the end functions
// too, their context object lives there); only the transfers themselves run
// in the device threads.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>

#include "device_registry.h"
#include "firmware_records.h"
#include "import_file_para.h"
#include "transfer_queue.h"

class IPCEvent;
class IPCUpgradeWorker;
class OnlineFirmwareClient;
class QThread;

class UpgradeOrchestrator : public QObject
{
    Q_OBJECT

  public:
    // A firmware file the user chose must not be larger than this.
    static constexpr qint64 kMaxFirmwareFileBytes = qint64(1) << 30;

    // `hub` receives the results; null means IPCEvent::Instance().
    explicit UpgradeOrchestrator(QObject *parent = nullptr, IPCEvent *hub = nullptr);
    ~UpgradeOrchestrator() override;

    // The online road's client; without one the online command aborts with
    // "Failed to connect to the server!". Not owned.
    void setOnlineClient(OnlineFirmwareClient *client);
    void setMaxRunning(int maxRunning) { queue_.setMaxRunning(maxRunning); }
    int maxRunning() const { return queue_.maxRunning(); }
    // Device threads running or waiting for a place.
    int activeTransfers() const { return queue_.running() + queue_.waiting(); }

    // ---- the commands (return 0 or -1) ----
    int checkUpgradeFile(const QString &path);                                // CMD_CHECK_UPGRADE_FILE
    int checkImportFile(const ImportFilePara &para);                          // CMD_CHECK_IMPORT_FILE
    int localUpgrade(const QStringList &sns, int reset, const QString &path); // CMD_LOCAL_UPGRADE_FILE
    int importFiles(const QStringList &sns, const ImportFilePara &para);      // CMD_IMPORT_FILE
    int onlineUpgrade(const QStringList &sns, int reset);                     // CMD_ONLINE_UPGRADE_FILE
    int clearFirmwareCache();                                                 // CMD_CLEAR_FIRMWARE_CACHE

    // ---- the steps ----
    // Reads a whole firmware file; refuses an empty path, an unreadable file
    // and one larger than kMaxFirmwareFileBytes.
    static bool readLocalFirmware(const QString &path, QByteArray &data);
    int importFile(const QString &sn, bool config, bool custom, int reset);
    int upgradeFirmwareFile(const QString &sn, int reset, const QByteArray &firmware);
    void upgradeFirmwares(const QStringList &sns, const QString &model, int reset);
    void splitSNByIsNeedUpgrade(const QStringList &sns, const QHash<QString, UrlFirmware> &urlFirms,
                                QHash<QString, QStringList> &needUpgrade, QStringList &noUpgrade);

    // The firmware held for the running upgrade (tests look at its sharing).
    QByteArray firmwareImage() const { return firmwareImage_; }
    QHash<QString, QByteArray> firmwareCache() const { return firmwareCache_; }

    // Blocks (running this thread's events) until no device thread runs or
    // waits, at most `timeoutMs`; true when none is left. For shutdown.
    bool waitForTransfers(int timeoutMs);

  private:
    IPCEvent *hub() const;
    void rowText(const QString &sn, const QString &text);
    void tipBox(const QString &text);
    void upgradeDone(bool result);
    void importDone(bool result);
    QThread *makeDeviceThread(IPCUpgradeWorker **worker, const DevicePtr &device);
    void launch(QThread *thread, IPCUpgradeWorker *worker);
    void startUpgradeThread(const DevicePtr &device, int reset, const QByteArray &firmware);
    void startImportThread(const DevicePtr &device, bool config, bool custom, int reset);

    IPCEvent *hub_;
    OnlineFirmwareClient *onlineClient_ = nullptr;
    TransferQueue queue_;
    QByteArray firmwareImage_;
    QHash<QString, QByteArray> firmwareCache_;
    // Done signals and started transfers of upgrades so far; the online road
    // aborts only while nothing has been reported for any of its devices.
    int upgradeSettled_ = 0;
};
