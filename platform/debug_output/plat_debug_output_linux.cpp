/*
 * Passes each line first to the hook, if one is set, and then to the current sink. The two are
 * independent: a hook receives lines even when the sink is off. The hook is guarded by a mutex,
 * the sink is an atomic.
 */
#include "plat_debug_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <syslog.h>
#include <unistd.h>

namespace plat
{
namespace
{

DebugSink sinkFromEnvironment()
{
    const char *value = std::getenv("QUILLET_DEBUG_OUTPUT");
    if (!value)
        return DebugSink::Off;
    if (std::strcmp(value, "stderr") == 0)
        return DebugSink::Stderr;
    if (std::strcmp(value, "syslog") == 0)
        return DebugSink::Syslog;
    // Unknown values, including other spellings such as "STDERR", count as off.
    return DebugSink::Off;
}

std::atomic<int> &sinkValue()
{
    // Initialised on first use, so it also works during static initialisation. Later changes to
    // the environment have no effect.
    static std::atomic<int> value{static_cast<int>(sinkFromEnvironment())};
    return value;
}

std::mutex hookMutex;
DebugOutputHook hookFunction = nullptr;
void *hookContext = nullptr;

} // namespace

DebugSink debugSink()
{
    return static_cast<DebugSink>(sinkValue().load());
}

void setDebugSink(DebugSink sink)
{
    sinkValue().store(static_cast<int>(sink));
}

// Waits for a running hook to finish, so the old context is no longer in use on return. Calling
// this from inside a hook would deadlock.
void setDebugOutputHook(DebugOutputHook hook, void *context)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    hookFunction = hook;
    hookContext = context;
}

void debugOutput(const char *line)
{
    if (!line)
        return;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (hookFunction)
            hookFunction(line, hookContext);
    }
    switch (debugSink()) {
    case DebugSink::Off:
        break;
    case DebugSink::Stderr: {
        // One write() per line keeps lines from several threads whole.
        std::string text(line);
        if (text.empty() || text.back() != '\n')
            text.push_back('\n');
        ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
        break;
    }
    case DebugSink::Syslog:
        // The fixed format keeps percent signs in the line from being read as conversions.
        syslog(LOG_DEBUG, "%s", line);
        break;
    }
}

} // namespace plat
