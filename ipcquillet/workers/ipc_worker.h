#ifndef IPCQUILLET_IPC_WORKER_H
#define IPCQUILLET_IPC_WORKER_H
// Wires the hub's two command signals to the two command workers and owns
// the thread in which setup commands run one after another. start and stop
// are called by the program's start-up and shutdown, in the GUI thread.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

class IPCEvent;
class IPCDaemonWorker;
class IPCWorkerBase;

class IPCWorker : public QObject
{
    Q_OBJECT

  public:
    // The process-wide hub wiring, with the process-wide daemon worker.
    static IPCWorker *Instance();

    // The setup worker is handed over by whoever creates it (set before
    // start); without one, setup commands reach nobody.
    IPCWorker(IPCEvent *hub, IPCDaemonWorker *daemonWorker, IPCWorkerBase *setupWorker = nullptr);
    ~IPCWorker() override;

    void setSetupWorker(IPCWorkerBase *setupWorker);

    // Connects daemon commands (queued, dispatched in the daemon worker's own
    // thread) and setup commands (queued into this object's thread, into
    // which the setup worker is moved), then starts the thread.
    void start();
    // Disconnects both command signals and ends the setup thread. Commands
    // emitted after it reach no worker; daemon tasks already started run on
    // (the shutdown drains the pool next).
    void stop();

  private:
    IPCEvent *const hub_;
    IPCDaemonWorker *const daemonWorker_;
    QPointer<IPCWorkerBase> setupWorker_;
    QThread thread_;
    QMetaObject::Connection daemonConnection_;
    QMetaObject::Connection setupConnection_;
};

#endif
