/*
 * Builds the device workers around one shared command hub and takes them down again. start() makes
 * each worker before the one that is handed a pointer to it, and only then starts the search and
 * the wiring. stop() acts only while running_ is set, so the destructor can call it again after a
 * test has already stopped the workers.
 */
#include "live_workers.h"

#include "device_library.h"
#include "device_registry.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_search_worker.h"
#include "ipc_setup_worker.h"
#include "ipc_worker.h"
#include "netsdk_worker.h"
#include "setup_config.h"

void LiveWorkers::prepareSettings()
{
    SetupConfig::resetToDefaults();
    SetupConfig::enableBCSearch = 1;
    SetupConfig::autoSearch = 1;
    DeviceRegistry::clearForTest();
}

LiveWorkers::LiveWorkers(IPCEvent *hub, bool withSetupWorker) : hub_(hub), withSetupWorker_(withSetupWorker) {}

LiveWorkers::~LiveWorkers()
{
    stop();
    // The wiring was given raw pointers to the daemon and setup workers, so it is destroyed before
    // them.
    wiring_.reset();
    setup_.reset();
    daemon_.reset();
    search_.reset();
    sdkWorker_.reset();
}

void LiveWorkers::start()
{
    sdkWorker_ = std::make_unique<NetSDKWorker>(DeviceLibrary::sdk(), NetSDKWorker::MediaLibrary{});
    sdkWorker_->start();
    IPCSearchWorker::Timings timings;
    timings.firstPassMs = 200;
    timings.periodMs = 1000;
    timings.evaluationMs = 500;
    search_ = std::make_unique<IPCSearchWorker>(hub_, DeviceLibrary::sdk(), timings);
    daemon_ = std::make_unique<IPCDaemonWorker>();
    if (withSetupWorker_)
        setup_ = std::make_unique<IPCSetupWorker>(IPCSetupWorker::Timings{}, hub_);
    // setup_.get() is null here when no setup worker was asked for.
    wiring_ = std::make_unique<IPCWorker>(hub_, daemon_.get(), setup_.get());
    search_->start();
    wiring_->start();
    running_ = true;
}

void LiveWorkers::stop()
{
    if (!running_)
        return;
    running_ = false;
    search_->stop();
    wiring_->stop();
    daemon_->waitForDone();
    DeviceRegistry::clearForTest();
    sdkWorker_->stop();
}
