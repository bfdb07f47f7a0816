#pragma once
// The program's device workers on the real device library, wired as the
// program wires them, for end-to-end tests against fake cameras: the NetSDK
// worker, the search worker (with short passes so a test need not wait for
// the program's first one), the daemon pool and, when asked for, the setup
// worker, all on one command hub. Made, started and stopped on the test's
// thread, which runs the event loop.
#include <memory>

class IPCDaemonWorker;
class IPCEvent;
class IPCSearchWorker;
class IPCSetupWorker;
class IPCWorker;
class NetSDKWorker;

class LiveWorkers
{
  public:
    // Settings back to their defaults with the broadcast search and the
    // automatic search on, and no device registered.
    static void prepareSettings();

    LiveWorkers(IPCEvent *hub, bool withSetupWorker);
    ~LiveWorkers();
    LiveWorkers(const LiveWorkers &) = delete;
    LiveWorkers &operator=(const LiveWorkers &) = delete;

    void start();
    // Search and command wiring first, then the daemon pool drains, the
    // registry empties and the library stops. Also done on destruction.
    void stop();

  private:
    IPCEvent *hub_;
    bool withSetupWorker_;
    bool running_ = false;
    std::unique_ptr<NetSDKWorker> sdkWorker_;
    std::unique_ptr<IPCSearchWorker> search_;
    std::unique_ptr<IPCDaemonWorker> daemon_;
    std::unique_ptr<IPCSetupWorker> setup_;
    std::unique_ptr<IPCWorker> wiring_;
};
