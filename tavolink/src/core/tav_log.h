#pragma once
// Log writer of tavolink: every line goes to the debug-output channel, with
// no level threshold and no file. Each source file names its tag by defining
// TAV_LOG_TAG before using the TAV_LOG* macros.

enum tav_log_level_e {
    TAV_LOG_ASSERT = 0,
    TAV_LOG_ERROR = 1,
    TAV_LOG_WARN = 2,
    TAV_LOG_INFO = 3,
    TAV_LOG_DEBUG = 4,
    TAV_LOG_VERBOSE = 5
};

// Longest message text kept from one call; longer ones are cut.
constexpr int TAV_LOG_MAX_MESSAGE = 4095;

void tav_log_write(int level, const char *tag, const char *file, const char *function, int line, const char *format,
                   ...) __attribute__((format(printf, 6, 7)));

#define TAV_LOG_AT(level, ...) tav_log_write(level, TAV_LOG_TAG, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define TAV_LOGE(...) TAV_LOG_AT(TAV_LOG_ERROR, __VA_ARGS__)
#define TAV_LOGW(...) TAV_LOG_AT(TAV_LOG_WARN, __VA_ARGS__)
#define TAV_LOGI(...) TAV_LOG_AT(TAV_LOG_INFO, __VA_ARGS__)
#define TAV_LOGD(...) TAV_LOG_AT(TAV_LOG_DEBUG, __VA_ARGS__)
