// The exit hooks. glibc's exit() first destroys the thread_local objects of
// the thread that calls it, and only then runs atexit functions and static
// destructors in the reverse order of their registration. A thread_local
// guard made on the main thread when the library is loaded therefore runs
// the hooks ahead of every static of the program, including the ones made
// after a hook was registered (Qt's and the logger's lazily made statics).
#include "plat_exit.h"

#include <cstdlib>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat
{

namespace
{

struct ExitHooks {
    std::mutex mutex;
    std::vector<std::pair<ExitHook, pid_t>> hooks;
};

// Never destroyed: the hooks are run from exit paths in any order.
ExitHooks &exitHooks()
{
    static ExitHooks *hooks = new ExitHooks;
    return *hooks;
}

void runHooks()
{
    std::vector<std::pair<ExitHook, pid_t>> hooks;
    {
        std::lock_guard<std::mutex> lock(exitHooks().mutex);
        hooks.swap(exitHooks().hooks);
    }
    const pid_t self = getpid();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (it->second == self)
            it->first();
}

struct MainThreadGuard {
    MainThreadGuard() = default;
    MainThreadGuard(const MainThreadGuard &) = delete;
    MainThreadGuard &operator=(const MainThreadGuard &) = delete;
    ~MainThreadGuard() { runHooks(); }
};

bool onMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

void armMainThreadGuard()
{
    // Made (and its destruction registered) when control first passes here.
    static thread_local MainThreadGuard guard;
    (void)guard;
}

// Runs on the main thread when the program or the library is loaded at start;
// a library opened later from another thread relies on the atexit fallback.
__attribute__((constructor)) void armOnLoad()
{
    if (onMainThread())
        armMainThreadGuard();
}

} // namespace

void runBeforeStaticDestruction(ExitHook hook)
{
    if (hook == nullptr)
        return;
    static std::once_flag fallback;
    std::call_once(fallback, [] { std::atexit(&runHooks); });
    if (onMainThread())
        armMainThreadGuard();
    std::lock_guard<std::mutex> lock(exitHooks().mutex);
    exitHooks().hooks.emplace_back(hook, getpid());
}

} // namespace plat
