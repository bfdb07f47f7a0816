#pragma once
// The library's log line: "[LEVEL] [tag] [time] (file function:line) message",
// written to the platform's debug output under one mutex. Any thread.
// Each source file defines CODECBOX_LOG_TAG (its layer's tag) before using
// the CODECBOX_LOG* macros.

#include <cstddef>

enum CodecboxLogLevel {
    CODECBOX_LOG_ASSERT = 0,
    CODECBOX_LOG_ERROR = 1,
    CODECBOX_LOG_WARN = 2,
    CODECBOX_LOG_INFO = 3,
    CODECBOX_LOG_DEBUG = 4,
    CODECBOX_LOG_VERBOSE = 5
};

// Both the message and the finished line are cut to this size less one.
constexpr std::size_t kCodecboxLogBufferSize = 32768;

void codecbox_log_write(int level, const char *tag, const char *file, const char *function, int line,
                        const char *format, ...) __attribute__((format(printf, 6, 7)));

// The name printed for a level; unknown levels (6 and above) print as "VERBOSE".
const char *codecbox_log_level_name(int level);

#define CODECBOX_LOG(level, ...) codecbox_log_write(level, CODECBOX_LOG_TAG, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define CODECBOX_LOGE(...) CODECBOX_LOG(CODECBOX_LOG_ERROR, __VA_ARGS__)
#define CODECBOX_LOGW(...) CODECBOX_LOG(CODECBOX_LOG_WARN, __VA_ARGS__)
#define CODECBOX_LOGI(...) CODECBOX_LOG(CODECBOX_LOG_INFO, __VA_ARGS__)
