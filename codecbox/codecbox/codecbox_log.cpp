#include "codecbox/codecbox_log.h"

#include "debug_output/plat_debug_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace
{

// The mutex and the two buffers live for the whole process, so a line logged
// while the library is not initialised (a refused call) is still safe.
std::mutex logMutex;
char messageBuffer[kCodecboxLogBufferSize];
char lineBuffer[kCodecboxLogBufferSize];

const char *baseName(const char *path)
{
    if (!path)
        return "";
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// Appends `text` to the NUL-terminated line of `used` characters as far as
// the buffer allows; returns the new length.
std::size_t appendCut(char (&buffer)[kCodecboxLogBufferSize], std::size_t used, const char *text)
{
    const std::size_t room = sizeof buffer - 1 - used;
    const std::size_t length = std::min(std::strlen(text), room);
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
    return used + length;
}

} // namespace

const char *codecbox_log_level_name(int level)
{
    static const char *const names[] = {"ASSERT", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};
    if (level < 0 || level >= 5)
        return names[5];
    return names[level];
}

void codecbox_log_write(int level, const char *tag, const char *file, const char *function, int line,
                        const char *format, ...)
{
    std::lock_guard<std::mutex> lock(logMutex);

    va_list args;
    va_start(args, format);
    std::vsnprintf(messageBuffer, sizeof messageBuffer, format ? format : "", args);
    va_end(args);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timeText[64];
    int length = std::snprintf(timeText, sizeof timeText, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    // "[%s] [%s] [%s] (%s %s:%d) %s%s" with the message and "\n", cut to
    // the buffer: a line that long loses its final "\n".
    length = std::snprintf(lineBuffer, sizeof lineBuffer, "[%s] [%s] [%s] (%s %s:%d) ", codecbox_log_level_name(level),
                           tag ? tag : "", timeText, baseName(file), function ? function : "", line);
    if (length < 0)
        return;
    std::size_t used = std::min(static_cast<std::size_t>(length), sizeof lineBuffer - 1);
    used = appendCut(lineBuffer, used, messageBuffer);
    appendCut(lineBuffer, used, "\n");
    plat::debugOutput(lineBuffer);
}
