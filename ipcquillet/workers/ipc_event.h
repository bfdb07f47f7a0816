#ifndef IPCQUILLET_IPC_EVENT_H
#define IPCQUILLET_IPC_EVENT_H
// The command hub: the one object on which the user interface emits device
// commands and the workers report back. It has no state, only signals; every
// argument is a value, so queued connections copy it and no sender shares
// data with a receiver. Emitted from any thread (GUI, search worker, setup
// worker, upgrade threads).

#include <QObject>
#include <QVariant>

// Connection and stream commands, run by the daemon worker's pool. Argument 1
// is always the serial number; unused arguments are invalid QVariants.
enum DaemonCommand : int {
    CMD_DELETE_IPC = 0,
    CMD_LAN_SET_FACTORY_TEST = 1, // arg 2: bool mode
    CMD_CONNECT = 2,
    CMD_RECONNECT = 3,
    CMD_DISCONNECT = 4,
    CMD_OPEN_STREAM = 5,  // arg 2: channel, arg 3: stream
    CMD_CLOSE_STREAM = 6, // arg 2: channel, arg 3: stream
    CMD_REOPEN_STREAM = 7 // arg 2: channel, arg 3: stream
};

// Operations on devices, run one after another by the setup worker.
enum SetupCommand : int {
    CMD_SET_NET = 0,
    CMD_SET_OTHERS = 1,
    CMD_PTZ_CONTROL = 2,
    CMD_SYNC_TIME = 3,
    CMD_REBOOT = 4,
    CMD_SIMPLE_RECOVERY = 5,
    CMD_FULL_RECOVERY = 6,
    CMD_CLEAR_CUSTOM = 7,
    CMD_IMPORT_FILE = 8,
    CMD_LOCAL_UPGRADE_FILE = 9,
    CMD_ONLINE_UPGRADE_FILE = 10,
    CMD_CLEAR_FIRMWARE_CACHE = 11,
    CMD_CHECK_IMPORT_FILE = 12,
    CMD_CHECK_UPGRADE_FILE = 13,
    CMD_RESET_CONN_PARAM = 14,
    CMD_TEST_LOUDSPEAKER = 15,
    CMD_SET_VIDEO_QUALITY_HIGH = 16
};

static_assert(sizeof(DaemonCommand) == 4 && sizeof(SetupCommand) == 4, "commands travel as 4-byte values");

Q_DECLARE_METATYPE(DaemonCommand)
Q_DECLARE_METATYPE(SetupCommand)

class IPCEvent : public QObject
{
    Q_OBJECT

  public:
    // The process-wide hub, created on first use.
    static IPCEvent *Instance();

    // Tests make hubs of their own; the program uses Instance().
    explicit IPCEvent(QObject *parent = nullptr);

    // Registers the command enumerations and the device SDK's records as Qt
    // metatypes so that queued connections can copy them. Idempotent.
    static void registerMetaTypes();

  signals:
    void sig_sendCommand(DaemonCommand cmd, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3);
    void sig_sendCommand2(SetupCommand cmd, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3);
    // The default argument gives the signal a second, two-argument meta
    // method (popup false), which string-based connections can name.
    void sig_cmdResult(const QString &sn, const QString &result, bool popup = false);
    void sig_checkFileResult(int fileType, const QString &fileName, bool result);
    void sig_fileModelNotMatched();
    void sig_upgradeAbort();
    void sig_importAbort();
    void sig_upgradeDone(bool result);
    void sig_importDone(bool result);
    void sig_ipcRebooted(const QString &sn);
    void sig_ipcReseted(const QString &sn);
};

#endif
