#pragma once
// Thread creation that reports failure as a result instead of throwing.
#include "ldrp_log.h"

#include <functional>
#include <thread>

namespace ldrp
{

// Starts `entry` on `thread`; 0, or -1 after the log line "pthread_create failed with %d".
int utl_thread_create(Logger &logger, std::thread &thread, std::function<void()> entry);

} // namespace ldrp
