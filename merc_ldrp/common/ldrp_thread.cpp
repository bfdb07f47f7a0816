/*
 * Starts a thread and turns the std::system_error thrown when none can be created into a log line
 * and -1.
 */
#include "ldrp_thread.h"

#include <system_error>

namespace ldrp
{

int utl_thread_create(Logger &logger, std::thread &thread, std::function<void()> entry)
{
    try {
        thread = std::thread(std::move(entry));
        return 0;
    } catch (const std::system_error &error) {
        LDRP_LOG(logger, kError, "Thread", "pthread_create failed with %d", error.code().value());
        return -1;
    }
}

} // namespace ldrp
