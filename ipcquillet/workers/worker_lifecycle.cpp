/*
 * Enters the device workers into the program's start and stop list, each with its place in both
 * orders. Nothing starts here: the list keeps the functions and the workers' shared instances are
 * first asked for when a step runs.
 */
#include "worker_lifecycle.h"

#include <mutex>

#include "app_lifecycle.h"
#include "framesmith.h"
#include "ipc_daemon_worker.h"
#include "ipc_search_worker.h"
#include "ipc_worker.h"
#include "netsdk_worker.h"


namespace
{

// Longest a daemon task can take: a connection time-out and a stream
// time-out with their pauses, and some slack.
constexpr int kDaemonDrainMs = 10000;

void startNetSdkWorker()
{
    NetSDKWorker *worker = NetSDKWorker::Instance();
    // The media library's functions are handed over before start(), because the worker's thread
    // uses them.
    worker->setMediaLibrary({[] { return Framesmith::init(); }, [] { Framesmith::release(); }});
    worker->start();
}

} // namespace

void registerDeviceWorkerParts()
{
    static std::once_flag once;
    // call_once keeps a repeated call from adding the parts twice, which would start and stop each
    // worker twice.
    std::call_once(once, [] {
        AppLifecycle &list = AppLifecycle::instance();
        list.addPart("NetSDK worker", StartOrder::NetSdkWorker, startNetSdkWorker, StopOrder::NetSdkWorker,
                     [] { NetSDKWorker::Instance()->stop(); });
        list.addPart(
            "search worker", StartOrder::SearchWorker, [] { IPCSearchWorker::Instance()->start(); },
            StopOrder::SearchWorker, [] { IPCSearchWorker::Instance()->stop(); });
        list.addPart(
            "command workers", StartOrder::CommandWorkers, [] { IPCWorker::Instance()->start(); },
            StopOrder::SetupWorker, [] { IPCWorker::Instance()->stop(); });
        // The pool has nothing to start, so its start step is empty. Its stop step waits at most
        // 10000 ms.
        list.addPart("daemon pool", StartOrder::CommandWorkers, {}, StopOrder::DaemonPool,
                     [] { IPCDaemonWorker::Instance()->waitForDone(kDaemonDrainMs); });
    });
}
