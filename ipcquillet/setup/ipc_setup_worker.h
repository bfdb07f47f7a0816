#pragma once
// Carries out every SetupCommand the user interface emits through
// IPCEvent::sig_sendCommand2: network address, the "Other Parameters" items,
// PTZ moves, time, reboot, recoveries, clearing custom data, new log-in
// credentials, the loudspeaker test, the high video quality, and (through
// its UpgradeOrchestrator) the firmware and file commands. Each device
// handler finds its device in the DeviceRegistry, calls KNetDevice and
// reports a translated result key with IPCEvent::sig_cmdResult.
//
// Arguments (arg1, arg2, arg3 of sig_sendCommand2):
//   CMD_SET_NET                sn, KNetPara
//   CMD_SET_OTHERS             sn, ParamTemplate snapshot (see below)
//   CMD_PTZ_CONTROL            sn, DevPtzPara
//   CMD_SYNC_TIME, CMD_REBOOT, CMD_SIMPLE_RECOVERY, CMD_FULL_RECOVERY   sn
//   CMD_CLEAR_CUSTOM           sn, int reset
//   CMD_IMPORT_FILE            QStringList sns, ImportFilePara
//   CMD_LOCAL_UPGRADE_FILE     QStringList sns, int reset, QString path
//   CMD_ONLINE_UPGRADE_FILE    QStringList sns, int reset
//   CMD_CLEAR_FIRMWARE_CACHE   -
//   CMD_CHECK_IMPORT_FILE      ImportFilePara
//   CMD_CHECK_UPGRADE_FILE     QString path
//   CMD_RESET_CONN_PARAM       sn, QString user, QString password
//   CMD_TEST_LOUDSPEAKER       sn
//   CMD_SET_VIDEO_QUALITY_HIGH sn, KVideoQualityHigh snapshot
//
// Snapshots: the GUI thread edits the parameter template while batches run,
// so a batch carries the values of the moment it was sent. The main window
// makes one snapshot per batch (templateSnapshot(), videoQualitySnapshot())
// and passes the same QVariant with every device's command; copies of it
// share one record. A command without its snapshot applies nothing.
//
// Threads: lives in the setup worker thread that IPCWorker owns; handlers
// run there one after another. Instance() may be called from any thread.
#include <functional>

#include <QHash>
#include <QSharedPointer>
#include <QVariant>

#include "ipc_event.h"
#include "ipc_worker_base.h"
#include "others_setup_cmd.h"
#include "param_template.h"

class KNetDevice;
class OnlineFirmwareClient;
class UpgradeOrchestrator;

class IPCSetupWorker : public IPCWorkerBase
{
    Q_OBJECT

  public:
    using OtherSetupHandler = std::function<int(OthersSetupCmd, const QSharedPointer<KNetDevice> &)>;

    // Pauses of the handlers; tests shorten them.
    struct Timings {
        int noticeDelayMs = 1000; // reboot / reset notice after success
        int clearCustomResetPauseMs = 1000;
        int accountReconnectPauseMs = 100;
    };

    // The process-wide worker.
    static IPCSetupWorker *Instance();

    // Tests make workers of their own; `hub` null means IPCEvent::Instance().
    explicit IPCSetupWorker(const Timings &timings, IPCEvent *hub = nullptr, QObject *parent = nullptr);
    IPCSetupWorker() : IPCSetupWorker(Timings{}) {}
    ~IPCSetupWorker() override;

    // Snapshots the main window sends along (GUI thread).
    static QVariant templateSnapshot();
    static QVariant videoQualitySnapshot();
    // Registers DevPtzPara, ImportFilePara and ParamTemplate (idempotent).
    static void registerMetaTypes();

    // Runs one "Other Parameters" item on a device with the template of its
    // batch; -1 when the item has no handler.
    int handleOtherSetup(OthersSetupCmd item, const QSharedPointer<KNetDevice> &device);

    // The firmware and file side (upgrade cap, online client).
    UpgradeOrchestrator *upgrades() const { return upgrades_; }
    void setOnlineClient(OnlineFirmwareClient *client);

  private:
    void registerHandlers();
    void registerOtherSetupHandlers();

    template <SetupCommand cmd> int handleCommandImpl(const QVariant &arg1, const QVariant &arg2, const QVariant &arg3);
    template <OthersSetupCmd item>
    int handleOtherSetupImpl(OthersSetupCmd cmd, const QSharedPointer<KNetDevice> &device);

    IPCEvent *hub() const;
    QSharedPointer<KNetDevice> findDevice(const QString &sn) const;
    void result(const QString &sn, const char *key);
    void noticeLater(const QString &sn, bool reboot);
    int resetWithNotice(const QString &sn, int mode);
    void otherSetupFailed(const QSharedPointer<KNetDevice> &device, const char *key);

    const Timings timings_;
    IPCEvent *const hub_;
    UpgradeOrchestrator *const upgrades_;
    QHash<int, OtherSetupHandler> otherSetupHandlers_;
    // The template of the CMD_SET_OTHERS being run (null outside it).
    const ParamTemplate *currentTemplate_ = nullptr;
};
