#pragma once
// The ordered start and stop steps of the program's workers and services.
//
// Each part that runs threads (NetSDK worker, search worker, command workers,
// daemon pool, upgrade threads, update client) registers a start step and a
// stop step with an order number; AppInit::start runs the start steps in
// ascending start order, AppInit::stop runs the stop steps in ascending stop
// order. So the start sequence is NetSDK worker, search worker, command
// workers, update client, and the stop sequence is update client, search
// worker, setup worker, daemon pool (bounded wait), upgrade threads (bounded
// wait), NetSDK worker last: it releases framesmith and camwire only when
// nothing calls into them any more, and all of it happens while QApplication
// still lives, never during static destruction.
//
// Registration: at load time through a LifecycleRegistrar object at file
// scope (the core is an object library, so the file is always linked), or at
// run time before AppInit::start. Steps run in the GUI thread. A stop step
// runs only when its part's start step ran (so a refused second instance
// stops nothing), and at most once.
#include <functional>
#include <vector>

namespace StartOrder
{
constexpr int NetSdkWorker = 100;
constexpr int SearchWorker = 200;
constexpr int CommandWorkers = 300;
constexpr int UpdateClient = 400;
} // namespace StartOrder

namespace StopOrder
{
constexpr int UpdateClient = 100;
constexpr int SearchWorker = 200;
constexpr int SetupWorker = 300;
constexpr int DaemonPool = 400;
constexpr int UpgradeThreads = 450;
constexpr int NetSdkWorker = 500;
} // namespace StopOrder

class AppLifecycle
{
  public:
    using Step = std::function<void()>;

    // The program's one list (tests may make lists of their own).
    static AppLifecycle &instance();
    AppLifecycle() = default;

    // A part of the program: `start` runs at startOrder, `stop` at stopOrder
    // (either may be empty). Parts of equal order run in registration order.
    void addPart(const char *name, int startOrder, Step start, int stopOrder, Step stop);

    // Runs the start steps; each part is marked started after its step ran.
    void startAll();
    // Runs the stop steps of started parts, each once.
    void stopAll();

    // The names of the parts in start order or stop order (for tests and the
    // start log).
    std::vector<const char *> startSequence() const;
    std::vector<const char *> stopSequence() const;

  private:
    struct Part {
        const char *name;
        int startOrder;
        Step start;
        int stopOrder;
        Step stop;
        bool started;
        bool stopped;
    };
    std::vector<Part> parts_;
};

// Registers a part when the program is loaded:
//   static LifecycleRegistrar searchWorkerPart("search worker", StartOrder::SearchWorker,
//       [] { IPCSearchWorker::start(); }, StopOrder::SearchWorker, [] { IPCSearchWorker::stop(); });
struct LifecycleRegistrar {
    LifecycleRegistrar(const char *name, int startOrder, AppLifecycle::Step start, int stopOrder,
                       AppLifecycle::Step stop)
    {
        AppLifecycle::instance().addPart(name, startOrder, std::move(start), stopOrder, std::move(stop));
    }
};
