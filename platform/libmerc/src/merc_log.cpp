/*
 * Formats each log line in a fixed stack buffer and hands it to the installed callback or, without
 * one, to the debug output. The callback and level limit are separate atomics, so logging takes no
 * lock.
 */
#include "merc_log.h"

#include "debug_output/plat_debug_output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace merc
{

namespace
{

std::atomic<merc_log_func> g_sink{nullptr};
std::atomic<int> g_maxLevel{LogVerbose};

constexpr size_t kMaxLine = 1024;
const char *const kLevelNames[] = {"ASSERT", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};

} // namespace

void setLogSink(merc_log_func sink, int maxLevel)
{
    g_sink.store(sink);
    // Clamped to 0 at the lowest, so assert lines pass whatever limit is asked for.
    g_maxLevel.store(maxLevel < 0 ? 0 : maxLevel > LogVerbose ? LogVerbose : maxLevel);
}

void logWrite(int level, const char *function, int line, const char *format, ...)
{
    level = level < 0 ? 0 : level > LogVerbose ? LogVerbose : level;
    if (level > g_maxLevel.load())
        return;
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    // Read once, so the prefix and the destination agree even if the callback is replaced
    // meanwhile. Only the debug output needs the level name in the text, as the callback receives
    // the level itself.
    const merc_log_func sink = g_sink.load();
    char text[kMaxLine];
    int used =
        sink ? std::snprintf(text, sizeof text, "[MERC] [%s] (%s:%d) ", stamp, function, line)
             : std::snprintf(text, sizeof text, "[%s] [MERC] [%s] (%s:%d) ", kLevelNames[level], stamp, function, line);
    if (used < 0)
        return;
    if (size_t(used) < sizeof text - 2) {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text + used, sizeof text - 1 - size_t(used), format, args);
        va_end(args);
        if (n > 0)
            used += n;
    }
    // vsnprintf returns the untruncated length, so a 2000-character message leaves used beyond the
    // buffer. Clamping to 1022 puts the newline at 1022 and the NUL at 1023.
    if (size_t(used) > sizeof text - 2)
        used = int(sizeof text - 2);
    text[used] = '\n';
    text[used + 1] = '\0';
    if (sink)
        sink(uint8_t(level), text);
    else
        plat::debugOutput(text);
}

} // namespace merc
