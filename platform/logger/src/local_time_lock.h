#pragma once
// Qt's local-time conversions end in the C library's tzset(), which locks
// with a lock of its own that the thread sanitizer cannot see. The logger
// therefore runs every local-time step (taking the time stamp, formatting it,
// rollover arithmetic) under this one lock; the cost is negligible beside the
// file write, and sanitizer runs of programs that log stay meaningful.
#include <mutex>

namespace quillet_logger_detail
{

std::mutex &localTimeMutex();

} // namespace quillet_logger_detail
