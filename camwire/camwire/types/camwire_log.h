#ifndef CAMWIRE_LOG_H
#define CAMWIRE_LOG_H

// camwire's log lines go to the category "camwire"; every line starts with
// the tag of its source file, e.g. "(kmsgps)". A warning or error line that
// repeats within a minute is counted rather than written again
// (log_repeat_limiter.h). All log calls of the library
// go through these macros so that the logger behind them is bound in one
// place (camwire_log.cpp).

#include <cstddef>
#include <cstdint>

#include <QString>

#include "camwire_global.h"

namespace camwire
{

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

CAMWIRE_EXPORT void logWrite(LogLevel level, const char *file, int line, const char *function, const QString &message);
CAMWIRE_EXPORT void logWritef(LogLevel level, const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Quotes outside text (a network body, a file field) for a log line: at most
// `length` bytes are read, reading stops at a NUL, and control characters,
// backslashes and bytes outside printable ASCII become escapes. Text longer
// than `maxChars` is cut and marked with "...".
CAMWIRE_EXPORT QString escapeForLog(const char *text, std::size_t length, std::size_t maxChars = 512);

// Receives every line that camwire is asked to write, after formatting and
// before repeats are counted (log_repeat_limiter.h), so that a test sees each
// line its code logs; for tests.
using LogTap = void (*)(LogLevel level, const QString &message);
CAMWIRE_EXPORT void setLogTap(LogTap tap);

// The millisecond clock of the repeat counting; null: the system's tick. For
// tests; setting one (or null) forgets the repeats counted so far.
using LogClock = uint64_t (*)();
CAMWIRE_EXPORT void setLogClock(LogClock clock);

} // namespace camwire

#define CW_LOG(level, ...) ::camwire::logWritef(level, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define CW_LOG_TRACE(...) CW_LOG(::camwire::LogLevel::Trace, __VA_ARGS__)
#define CW_LOG_DEBUG(...) CW_LOG(::camwire::LogLevel::Debug, __VA_ARGS__)
#define CW_LOG_INFO(...) CW_LOG(::camwire::LogLevel::Info, __VA_ARGS__)
#define CW_LOG_WARNING(...) CW_LOG(::camwire::LogLevel::Warning, __VA_ARGS__)
#define CW_LOG_ERROR(...) CW_LOG(::camwire::LogLevel::Error, __VA_ARGS__)

#endif
