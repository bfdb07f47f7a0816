#include "tav_exit.h"

#include "exit/plat_exit.h"
#include "tavolink_lan.h"
#include "tcp_client.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{

// A callback that does not come back (it waits for the exiting thread) must
// not hold the process: the wait ends after this long.
constexpr auto kCallbackDrainLimit = std::chrono::seconds(3);
// Longest wait at exit for the session threads to end.
constexpr auto kSessionEndLimit = std::chrono::seconds(3);

// Sequentially consistent on purpose: a thread that counted itself in before
// the gate closed is waited for; one that counts itself in after sees it closed.
std::atomic<bool> g_gateClosed{false};
std::atomic<int> g_inCallback{0};
thread_local int t_callbackDepth = 0;

void endAtExit()
{
    TAVO_StopLanService();
    g_gateClosed = true;
    // An exit from inside a callback does not wait for itself.
    const auto until = std::chrono::steady_clock::now() + kCallbackDrainLimit;
    while (g_inCallback.load() > t_callbackDepth && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Session threads (also ones ending on their own right now) are ended
    // and waited for, so none runs while the program's statics go; with the
    // gate closed they no longer call into the program on their way out.
    tcp_client_close_all_and_wait(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kSessionEndLimit).count()));
}

} // namespace

void tav_exit_arm()
{
    static std::once_flag once;
    std::call_once(once, [] { plat::runBeforeStaticDestruction(&endAtExit); });
}

bool tav_callback_enter()
{
    g_inCallback.fetch_add(1);
    if (g_gateClosed.load()) {
        g_inCallback.fetch_sub(1);
        return false;
    }
    ++t_callbackDepth;
    return true;
}

void tav_callback_leave()
{
    --t_callbackDepth;
    g_inCallback.fetch_sub(1);
}
