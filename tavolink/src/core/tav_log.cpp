// Formats one log line in a buffer of its own (no lock needed) and writes it
// with a single call to the debug-output channel.
#include "tav_log.h"

#include "debug_output/plat_debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{

const char *levelName(int level)
{
    static const char *const names[] = {"ASSERT", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};
    if (level < 0 || level > TAV_LOG_VERBOSE)
        return "VERBOSE";
    return names[level];
}

// Base name of a source path, after its last separator of either kind.
const char *baseName(const char *file)
{
    if (!file)
        return "";
    const char *base = file;
    for (const char *p = file; *p; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    return base;
}

} // namespace

void tav_log_write(int level, const char *tag, const char *file, const char *function, int line, const char *format,
                   ...)
{
    char message[TAV_LOG_MAX_MESSAGE + 1];
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }

    char stamp[80];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    char out[TAV_LOG_MAX_MESSAGE + 512];
    std::snprintf(out, sizeof(out), "[%s] [%s] [%s] (%s %s:%d) %s%s", levelName(level), tag ? tag : "", stamp,
                  baseName(file), function ? function : "", line, message, "\n");
    plat::debugOutput(out);
}
