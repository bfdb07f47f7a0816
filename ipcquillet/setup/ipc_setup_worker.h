#pragma once
// Carries out every SetupCommand the user interface emits through
// IPCEvent::sig_sendCommand2: network address, the "Other Parameters" items,
// PTZ moves, time, reboot, recoveries, clearing custom data, new log-in
// credentials, the loudspeaker test, the high video quality, and (through
// its UpgradeOrchestrator) the firmware and file commands. Each device
// handler finds its device in the DeviceRegistry, calls KNetDevice and
// reports a translated result key with IPCEvent::sig_cmdResult.
//
// What each command carries is its record in command_args.h: senders build
// it and send it with emitCommand, and each handler below receives it
// decoded. A command whose values do not decode into its record (a sender
// that went around emitCommand) is refused with an error log.
//
// Snapshots: the GUI thread edits the parameter template while batches run,
// so CMD_SET_OTHERS carries the template of the moment it was sent, with the
// number of its batch (newOthersBatch, one per press of Apply), and
// CMD_SET_VIDEO_QUALITY_HIGH the high-quality record of that moment.
//
// The GB28181 workbook of batch mode is the setup worker's alone: a device
// takes its row, gets it and has it marked used in one step, and a new batch
// starts from the file on disk, all in this thread, so no other batch or
// window can close the workbook while a device holds a row.
//
// Threads: lives in the setup worker thread that IPCWorker owns; handlers
// run there one after another. Instance() may be called from any thread.
#include <functional>

#include <QHash>
#include <QSharedPointer>
#include <QVariant>

#include "command_args.h"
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

    // The number of a new CMD_SET_OTHERS batch (any thread).
    static quint64 newOthersBatch();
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

    template <SetupCommand Command> void addHandler();
    template <SetupCommand cmd> int handleCommandImpl(const CommandArgs<cmd> &args);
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
    // The batch of the last CMD_SET_OTHERS (0: none yet).
    quint64 othersBatch_ = 0;
};
