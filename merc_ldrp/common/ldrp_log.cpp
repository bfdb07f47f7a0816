/*
 * Builds each log line in a stack buffer and delivers it to the installed callback or, without
 * one, to the debug output. The callback pointer is loaded once per line, so prefix and
 * destination agree even if another thread replaces it meanwhile.
 */
#include "ldrp_log.h"

#include "debug_output/plat_debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace ldrp
{
namespace
{

const char *const kLevelNames[] = {"ASSERT", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};

void localTimeText(char (&out)[64])
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

void Logger::write(uint8_t level, const char *tag, const char *function, int line, const char *format, ...)
{
    // Levels above 5 are treated as verbose, which keeps the index inside the name table.
    const uint8_t index = level > kVerbose ? static_cast<uint8_t>(kVerbose) : level;
    if (index > kThreshold)
        return;
    char when[64];
    localTimeText(when);
    const MER_LOG_FUNC callback = callback_.load();

    char text[kMaxLine];
    // The level name is left out for a callback, which receives the level as an argument.
    int used = callback ? snprintf(text, sizeof text, "[%s] [%s] (%s:%d) ", tag, when, function, line)
                        : snprintf(text, sizeof text, "[%s] [%s] [%s] (%s:%d) ", kLevelNames[index], tag, when,
                                   function, line);
    if (used < 0)
        return;
    if (static_cast<size_t>(used) < sizeof text - 1) {
        va_list args;
        va_start(args, format);
        const int more = vsnprintf(text + used, sizeof text - used, format, args);
        va_end(args);
        if (more > 0)
            used += more;
    }
    // Cut to the line limit, keeping room for the line feed.
    size_t length = static_cast<size_t>(used) < sizeof text - 1 ? static_cast<size_t>(used) : sizeof text - 2;
    // vsnprintf returns the wanted length, not the written one, so used may exceed the buffer. Any
    // value from 1023 up gives length 1022: line feed at 1022, terminator at 1023.
    text[length++] = '\n';
    text[length] = '\0';
    if (callback)
        callback(index, text);
    else
        plat::debugOutput(text);
}

} // namespace ldrp
