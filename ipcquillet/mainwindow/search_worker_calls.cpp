/*
 * Hands out replaceable callables that post work to the search worker's event loop. Each accessor
 * returns a reference to a static, so assigning to it changes the call for the whole process.
 */
#include "search_worker_calls.h"

#include <QMetaObject>

#include "ipc_search_worker.h"

std::function<void()> &SearchWorkerCalls::searchOnce()
{
    static std::function<void()> call = [] {
        QMetaObject::invokeMethod(IPCSearchWorker::Instance(), &IPCSearchWorker::onLanSearchOnce, Qt::QueuedConnection);
    };
    return call;
}

std::function<void(const QString &sn)> &SearchWorkerCalls::ipcRebootedOrReseted()
{
    static std::function<void(const QString &)> call = [](const QString &sn) {
        IPCSearchWorker *worker = IPCSearchWorker::Instance();
        // The lambda runs after this call has returned, so it holds its own copy of sn.
        QMetaObject::invokeMethod(
            worker, [worker, sn] { worker->onIpcRebootedOrReseted(sn); }, Qt::QueuedConnection);
    };
    return call;
}
