#ifndef IPCQUILLET_IPC_DAEMON_WORKER_H
#define IPCQUILLET_IPC_DAEMON_WORKER_H
// Carries out the connection and stream commands (DaemonCommand). Dispatch
// runs in the thread the worker lives in (the GUI thread in the program) and
// only starts a task; every handler runs on a pool of at most 32 threads, so
// a device waiting on the network holds up no other command.

#include <QThreadPool>

#include "command_args.h"
#include "device_registry.h"
#include "ipc_event.h"
#include "ipc_worker_base.h"

class IPCDaemonWorker : public IPCWorkerBase
{
    Q_OBJECT

  public:
    // Waits and time-outs; tests shorten them.
    struct Timings {
        int connectTimeoutSec = 3;
        int openStreamTimeoutMs = 5000;
        // Between tearing down a connection or stream and opening it again.
        int teardownPauseMs = 200;
        // How long a closed, lost device stays among the retired devices.
        int retireMs = 6000;
    };

    static constexpr int kMaxThreads = 32;

    // The process-wide worker, created on first use in the calling thread.
    static IPCDaemonWorker *Instance();

    explicit IPCDaemonWorker(const Timings &timings, QObject *parent = nullptr);
    IPCDaemonWorker() : IPCDaemonWorker(Timings{}) {}
    ~IPCDaemonWorker() override;

    // Blocks until every started task has returned, or at most `timeoutMs`
    // (-1: no limit); true when the pool is idle.
    bool waitForDone(int timeoutMs = -1);
    QThreadPool *pool() { return &pool_; }

  protected:
    void runHandler(const Handler &handler, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3) override;

  private:
    template <DaemonCommand Command> void addHandler();
    template <DaemonCommand cmd> int handleCommandImpl(const CommandArgs<cmd> &args);

    int connectDevice(const DevicePtr &device, const char *errorText);
    int openStream(const DevicePtr &device, int channel, int stream);
    void retireLater(const DevicePtr &device);

    const Timings timings_;
    QThreadPool pool_;
};

#endif
