#include "setup_lifecycle.h"

#include <mutex>

#include "Logger.h"
#include "app_lifecycle.h"
#include "ipc_setup_worker.h"
#include "ipc_worker.h"
#include "transfer_threads.h"

LOG_CATEGORY("main")

namespace
{

// Longest wait at shutdown for upgrade and import threads whose transfer is
// still running; a camera burning its flash takes longer, but the program
// must end.
constexpr int kTransferDrainMs = 10000;

} // namespace

bool stopTransfers(int timeoutMs)
{
    if (TransferThreads::quitAndWait(timeoutMs))
        return true;
    // The program ends with these cameras still busy (burning their flash or
    // taking a file): whoever looks at them next needs to know which.
    LOG_WARNING("(isuwk) program ends with transfers unfinished: %s",
                qUtf8Printable(TransferThreads::unfinishedSerials().join(QStringLiteral(", "))));
    return false;
}

void registerSetupWorkerParts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AppLifecycle &list = AppLifecycle::instance();
        // Same start order as the command workers and registered before
        // them, so the worker is in place when they start.
        list.addPart(
            "setup worker", StartOrder::CommandWorkers,
            [] { IPCWorker::Instance()->setSetupWorker(IPCSetupWorker::Instance()); }, StopOrder::UpgradeThreads,
            [] { stopTransfers(kTransferDrainMs); });
    });
}
