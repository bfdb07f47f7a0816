#ifndef IPCQUILLET_IPC_SEARCH_WORKER_H
#define IPCQUILLET_IPC_SEARCH_WORKER_H
// Turns the device library's search replies into registered devices. In its
// own thread it runs search passes (timed, and on demand from the main
// window), collects the records of a pass and evaluates them a few seconds
// after the pass began: new devices are created, logged in and connected,
// changed ones refreshed or replaced, silent ones retired. Connections are
// asked of the daemon worker through the hub; nothing here waits on a device.
//
// Passes overlap (Search Devices pressed during a timed pass): each pass
// keeps the records received from its own beginning to its evaluation, so a
// later pass never empties what an earlier one collected, and a camera that
// answered an on-demand pass is not judged silent by it.
//
// start/stop are called from the GUI thread; every slot runs in the worker's
// thread; records arrive queued from library threads.

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include "device_registry.h"

class DeviceLibrary;
class IPCEvent;

class IPCSearchWorker : public QObject
{
    Q_OBJECT

  public:
    // Waits of the search cycle; tests shorten them.
    struct Timings {
        int firstPassMs = 1000;
        int periodMs = 5000;
        // A pass's records are evaluated this long after it began.
        int evaluationMs = 3000;
        // After a timed pass a device not heard from for longer is lost.
        qint64 lossMs = 32000;
    };

    // The process-wide worker, over the real device library and hub.
    static IPCSearchWorker *Instance();

    IPCSearchWorker(IPCEvent *hub, DeviceLibrary *library, const Timings &timings);
    ~IPCSearchWorker() override;

    // Moves the worker into its own thread and starts it; true.
    bool start();
    // Ends the thread and waits for it.
    void stop();

    // Tests: serial numbers that have a reconnect timer, and the interval of
    // a running one (-1 when it has none or it is not running); worker's
    // thread.
    QStringList reconnectTimerSerials() const;
    int reconnectTimerIntervalMs(const QString &sn) const;

  public slots:
    void onStartService();
    void onStopService();
    // Search Devices: an on-demand pass.
    void onLanSearchOnce();
    // A device rebooted or reset by the user is dropped; it comes back as a
    // new device, logged in afresh, when it answers again.
    void onIpcRebootedOrReseted(const QString &sn);

  signals:
    // A pass's records have been evaluated (tests and the benchmark wait
    // for it).
    void sig_passEvaluated(bool timed);

  private slots:
    void onDeviceSrched(const KDevSrchUserData &record);
    void onSearchIpcTimeout();

  private:
    void searchOnce(bool timed);
    void handleSearchResult(quint64 pass);
    DevicePtr createDevice(const KDevSrchUserData &record);
    void initNewDeviceLoginUserPassword(const DevicePtr &device);
    void autoConnect(const DevicePtr &device);
    void handleTavoConnect(const DevicePtr &device);
    void handleTavoReconnect(const DevicePtr &device);
    void handleMercConnect(const DevicePtr &device);
    void handleLostDevice(const DevicePtr &device);
    void handleFactoryMode();

    IPCEvent *const hub_;
    DeviceLibrary *const library_;
    const Timings timings_;
    QSharedPointer<QTimer> searchTimer_;
    QThread thread_;
    QHash<QString, QSharedPointer<QTimer>> reconnectTimers_;
    // The passes waiting for their evaluation, by number, each with the
    // records received since it began (a later record of a serial number
    // replaces the earlier one).
    struct Pass {
        bool timed = false;
        QHash<QString, KDevSrchUserData> records;
    };
    QMutex resultMutex_;
    QHash<quint64, Pass> openPasses_;
    quint64 lastPass_ = 0;
    // Armed at start; the first device that needs a newer protocol version
    // than the library speaks clears it, so the warning comes once per run.
    bool versionCheckArmed_ = true;
};

#endif
