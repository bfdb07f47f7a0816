/*
 * Passes each line first to an optional tap, then to the application logger with its level
 * translated.
 */
#include "framesmith_log.h"

#include <atomic>

#include "Logger.h"

namespace framesmith
{
namespace
{

std::atomic<LogTap> g_tap{nullptr};

constexpr const char *kCategory = "framesmith";

Logger::LogLevel loggerLevel(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return Logger::Debug;
    case LogLevel::Info:
        return Logger::Info;
    case LogLevel::Warning:
        return Logger::Warning;
    case LogLevel::Error:
        // Error shares the final return with values outside the enumeration.
        break;
    }
    return Logger::Error;
}

} // namespace

void setLogTap(LogTap tap)
{
    g_tap.store(tap);
}

void logWrite(LogLevel level, const char *file, int line, const char *function, const QString &message)
{
    // A single load, so the pointer tested is the pointer called even if the tap changes
    // meanwhile.
    if (LogTap tap = g_tap.load())
        tap(level, message);
    cuteLoggerInstance()->write(loggerLevel(level), file, line, function, kCategory, message);
}

} // namespace framesmith
