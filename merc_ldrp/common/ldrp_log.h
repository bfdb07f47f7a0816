#pragma once
// The library's log writer: one line per call, to the application's log
// callback when one is installed, else to the debug-output channel.
#include "merc_ldrp.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ldrp
{

enum LogLevel : uint8_t { kAssert = 0, kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kVerbose = 5 };

class Logger
{
  public:
    static constexpr uint8_t kThreshold = 5;
    static constexpr size_t kMaxLine = 1024;

    void setCallback(MER_LOG_FUNC fn) { callback_.store(fn); }

    void write(uint8_t level, const char *tag, const char *function, int line, const char *format, ...)
        __attribute__((format(printf, 6, 7)));

  private:
    std::atomic<MER_LOG_FUNC> callback_{nullptr};
};

} // namespace ldrp

#define LDRP_LOG(logger, level, tag, ...) (logger).write((level), (tag), __func__, __LINE__, __VA_ARGS__)
