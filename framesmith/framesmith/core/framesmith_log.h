#ifndef FRAMESMITH_LOG_H
#define FRAMESMITH_LOG_H
// framesmith's log lines go to the category "framesmith" of the application
// logger; every line starts with the tag of its class in parentheses, e.g.
// "(pvptvthr)". All log calls of the library go through these macros, so the
// logger behind them is bound in one place (framesmith_log.cpp). Any thread.

#include <QString>

#include "framesmith_global.h"

namespace framesmith
{

enum class LogLevel { Debug, Info, Warning, Error };

FRAMESMITH_EXPORT void logWrite(LogLevel level, const char *file, int line, const char *function,
                                const QString &message);

// Receives every line that framesmith writes, after formatting; for tests.
using LogTap = void (*)(LogLevel level, const QString &message);
FRAMESMITH_EXPORT void setLogTap(LogTap tap);

} // namespace framesmith

#define FS_LOG(level, message) ::framesmith::logWrite(level, __FILE__, __LINE__, __func__, message)
#define FS_LOG_DEBUG(message) FS_LOG(::framesmith::LogLevel::Debug, message)
#define FS_LOG_INFO(message) FS_LOG(::framesmith::LogLevel::Info, message)
#define FS_LOG_WARNING(message) FS_LOG(::framesmith::LogLevel::Warning, message)
#define FS_LOG_ERROR(message) FS_LOG(::framesmith::LogLevel::Error, message)

#endif
