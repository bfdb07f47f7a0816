#ifndef FRAMESMITH_FF_LOG_H
#define FRAMESMITH_FF_LOG_H
// Log lines of the FFmpeg stream threads and the MP4 recorder: framesmith's
// log with the class tag in front ("(ffvdthr) open timeout (...)"). Any
// thread. A line that names a stream address passes it through
// FFmpegHelper::stripUserInfo first.

#include <QLatin1String>
#include <QString>

#include "framesmith_log.h"

#define FF_LOG_LINE(tag, message) (QLatin1String(tag) + QLatin1Char(' ') + (message))
#define FF_LOG_DEBUG(tag, message) FS_LOG_DEBUG(FF_LOG_LINE(tag, message))
#define FF_LOG_INFO(tag, message) FS_LOG_INFO(FF_LOG_LINE(tag, message))
#define FF_LOG_WARNING(tag, message) FS_LOG_WARNING(FF_LOG_LINE(tag, message))
#define FF_LOG_ERROR(tag, message) FS_LOG_ERROR(FF_LOG_LINE(tag, message))

#endif
