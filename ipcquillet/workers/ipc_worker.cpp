/*
 * Connects the hub's command signals to the workers on start and cuts them again on stop. The
 * daemon worker stays in its own thread, while the setup worker moves into thread_.
 */
#include "ipc_worker.h"

#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_worker_base.h"

IPCWorker *IPCWorker::Instance()
{
    // Owned by the process; its thread has ended (stop) before exit.
    static IPCWorker *const instance = new IPCWorker(IPCEvent::Instance(), IPCDaemonWorker::Instance());
    return instance;
}

IPCWorker::IPCWorker(IPCEvent *hub, IPCDaemonWorker *daemonWorker, IPCWorkerBase *setupWorker)
    : hub_(hub), daemonWorker_(daemonWorker), setupWorker_(setupWorker)
{
    thread_.setObjectName(QStringLiteral("ipc-setup"));
}

IPCWorker::~IPCWorker()
{
    stop();
}

void IPCWorker::setSetupWorker(IPCWorkerBase *setupWorker)
{
    setupWorker_ = setupWorker;
}

void IPCWorker::start()
{
    if (thread_.isRunning())
        return;
    if (daemonWorker_ != nullptr)
        daemonConnection_ = connect(hub_, &IPCEvent::sig_sendCommand, daemonWorker_, &IPCWorkerBase::handleCommand,
                                    Qt::QueuedConnection);
    if (!setupWorker_.isNull()) {
        setupWorker_->moveToThread(&thread_);
        // Connected before the thread starts: a setup command emitted in between waits in the
        // worker's event queue.
        setupConnection_ = connect(hub_, &IPCEvent::sig_sendCommand2, setupWorker_.data(),
                                   &IPCWorkerBase::handleCommand, Qt::QueuedConnection);
    }
    thread_.start(QThread::InheritPriority);
}

void IPCWorker::stop()
{
    // The signals are cut first so that no new command is queued while the thread ends. A setup
    // command already running finishes before wait returns.
    disconnect(daemonConnection_);
    disconnect(setupConnection_);
    daemonConnection_ = {};
    setupConnection_ = {};
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
}
