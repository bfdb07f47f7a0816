// Start and stop steps of the device workers in the program's lifecycle list:
// NetSDK worker first up and last down (it releases the libraries the others
// call), then the search worker, then the command workers.

#include "app_lifecycle.h"
#include "ipc_daemon_worker.h"
#include "ipc_search_worker.h"
#include "ipc_worker.h"
#include "netsdk_worker.h"

#if defined(IPCQUILLET_HAVE_FRAMESMITH) && __has_include("framesmith.h")
#include "framesmith.h"
#define IPCQUILLET_WIRE_FRAMESMITH 1
#endif

namespace
{

// Longest a daemon task can take: a connection time-out and a stream
// time-out with their pauses, and some slack.
constexpr int kDaemonDrainMs = 10000;

void startNetSdkWorker()
{
    NetSDKWorker *worker = NetSDKWorker::Instance();
#ifdef IPCQUILLET_WIRE_FRAMESMITH
    worker->setMediaLibrary({[] { return Framesmith::init(); }, [] { Framesmith::release(); }});
#endif
    worker->start();
}

const LifecycleRegistrar netSdkPart("NetSDK worker", StartOrder::NetSdkWorker, startNetSdkWorker,
                                    StopOrder::NetSdkWorker, [] { NetSDKWorker::Instance()->stop(); });

const LifecycleRegistrar searchPart(
    "search worker", StartOrder::SearchWorker, [] { IPCSearchWorker::Instance()->start(); }, StopOrder::SearchWorker,
    [] { IPCSearchWorker::Instance()->stop(); });

const LifecycleRegistrar commandPart(
    "command workers", StartOrder::CommandWorkers, [] { IPCWorker::Instance()->start(); }, StopOrder::SetupWorker,
    [] { IPCWorker::Instance()->stop(); });

const LifecycleRegistrar daemonPoolPart("daemon pool", StartOrder::CommandWorkers, {}, StopOrder::DaemonPool,
                                        [] { IPCDaemonWorker::Instance()->waitForDone(kDaemonDrainMs); });

} // namespace
