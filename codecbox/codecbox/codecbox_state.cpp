#include "codecbox/codecbox_state.h"

#define CODECBOX_LOG_TAG "CodecBox"
#include "codecbox/codecbox_log.h"

#include <mutex>

namespace
{

// Never destroyed: a late call from a thread that outlives static
// destruction must still find a valid lock.
std::shared_mutex &lifecycleMutex()
{
    static auto *mutex = new std::shared_mutex;
    return *mutex;
}

bool initialised = false; // guarded by lifecycleMutex()

} // namespace

CodecboxCall::CodecboxCall() : lock_(lifecycleMutex()) {}

bool CodecboxCall::admitted(const char *function) const
{
    if (initialised)
        return true;
    CODECBOX_LOGE("%s refused: codec box is not initialized", function);
    return false;
}

bool codecbox_state_start()
{
    std::unique_lock<std::shared_mutex> lock(lifecycleMutex());
    if (initialised)
        return false;
    initialised = true;
    return true;
}

bool codecbox_state_stop()
{
    std::unique_lock<std::shared_mutex> lock(lifecycleMutex());
    if (!initialised)
        return false;
    initialised = false;
    return true;
}
