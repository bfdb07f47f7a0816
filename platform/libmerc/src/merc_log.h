#pragma once
// The library's log writer. Lines go to the application's log callback, or
// to the debug output when there is none. Never called with a library lock
// held: the callback is the application's code.
#include "merc.h"

namespace merc
{

enum LogLevel { LogAssert = 0, LogError = 1, LogWarn = 2, LogInfo = 3, LogDebug = 4, LogVerbose = 5 };

// Installs the callback (null: debug output) and the highest level passed on.
void setLogSink(merc_log_func sink, int maxLevel);

void logWrite(int level, const char *function, int line, const char *format, ...) __attribute__((format(printf, 4, 5)));

} // namespace merc

#define MERC_LOGE(...) ::merc::logWrite(::merc::LogError, __func__, __LINE__, __VA_ARGS__)
#define MERC_LOGW(...) ::merc::logWrite(::merc::LogWarn, __func__, __LINE__, __VA_ARGS__)
#define MERC_LOGI(...) ::merc::logWrite(::merc::LogInfo, __func__, __LINE__, __VA_ARGS__)
#define MERC_LOGD(...) ::merc::logWrite(::merc::LogDebug, __func__, __LINE__, __VA_ARGS__)
