// A program without a QCoreApplication that starts the network monitor (or
// the whole SDK) and ends, for the exit test:
//
//   handler          the monitor started, sniffer and UDP service running
//   handler-stopped  the monitor started and stopped again
//   sdk              KNetSdk initialised, never released
//   sdk-released     KNetSdk initialised and released
//   release-only     KNetSdk released without an init
//
// A second argument "app" makes a QCoreApplication first (without running
// its loop), so the handler's own event loop delivers its timers and queued
// calls; without it only the handler's first pass runs.
//
// The program first moves into a network namespace of its own (it must run
// as root) holding an up veth pair, so nothing it sends leaves it. Exit
// status 0 when the scenario was set up; the caller reads the sanitizer
// output.
//
// The last static the program makes, after the scenario, changes the
// adapter's address when it is destroyed and waits a little: a change watch
// still running then would log, and every camwire log line written from then
// on is printed as "log after exit: <line>".
#include "camwire_log.h"
#include "knetsdk.h"
#include "networkmonitor/networkmonitorhandler.h"
#include "netns_isolation.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kLifetimeLimitS = 60;
const char kLocalIface[] = "nwmx0";
const char kPeerIface[] = "nwmx1";

// Waits (bounded) until the monitor has started the sniffer on the veth and,
// when its event loop works, the UDP broadcast service too.
bool servicesStarted(bool withBroadcast)
{
    for (int i = 0; i < 1000; ++i) {
        const auto state = NetworkMonitorHandler::adapterStates().value(QString::fromLatin1(kLocalIface));
        if (state.snifferStarted && (state.broadcastStarted || !withBroadcast))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::atomic<bool> lateStaticGone{false};

void onLog(camwire::LogLevel, const QString &message)
{
    if (lateStaticGone.load()) {
        std::printf("log after exit: %s\n", qUtf8Printable(message));
        std::fflush(stdout);
    }
}

// Made after the scenario, as a program's logger or Qt makes its statics
// late: destroyed before every earlier static.
struct LateStatic {
    ~LateStatic()
    {
        lateStaticGone = true;
        quillet::test::runIp({"addr", "add", "198.18.0.9/24", "dev", kLocalIface});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
};

int fail(const char *why)
{
    std::fprintf(stderr, "exit helper: %s\n", why);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    alarm(kLifetimeLimitS); // never outlive a stuck test
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::vector<std::string> modes{"handler", "handler-stopped", "sdk", "sdk-released", "release-only"};
    bool known = false;
    for (const std::string &m : modes)
        known = known || m == mode;
    if (!known)
        return fail("mode: handler | handler-stopped | sdk | sdk-released | release-only");
    const bool withApp = argc > 2 && std::string(argv[2]) == "app";
    int appArgc = 1;
    std::unique_ptr<QCoreApplication> app;
    if (withApp)
        app = std::make_unique<QCoreApplication>(appArgc, argv);
    if (!quillet::test::isolateProcessWithVeth(kLocalIface, kPeerIface, "198.18.0.1/24"))
        return fail("cannot make a private network namespace (not root?)");

    if (mode == "handler" || mode == "handler-stopped") {
        NetworkMonitorHandler::instance()->start(
            NetworkMonitorHandler::kMaskBroadcast | NetworkMonitorHandler::kMaskSniffer, nullptr, nullptr);
        if (!servicesStarted(withApp))
            return fail("services did not start");
        if (mode == "handler-stopped")
            NetworkMonitorHandler::instance()->stop();
    } else if (mode == "release-only") {
        KNetSdk::Instance()->release();
    } else {
        if (KNetSdk::Instance()->init(nullptr, 16, 1, 5, 10000, 0, 1, 3, 5) != RetSuccess)
            return fail("sdk init");
        if (!servicesStarted(withApp))
            return fail("services did not start");
        if (mode == "sdk-released")
            KNetSdk::Instance()->release();
    }
    camwire::setLogTap(&onLog);
    static LateStatic late;
    (void)late;
    std::printf("scenario %s%s set up\n", mode.c_str(), withApp ? " app" : "");
    std::fflush(stdout);
    return 0;
}
