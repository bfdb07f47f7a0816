/*
 * Stores the message of each record it receives, dropping time, level and source. The logger's
 * calls to append() and the test's reads share one list, guarded by one mutex.
 */
#include "log_capture.h"

namespace apptest
{

LogCapture::LogCapture()
{
    // Set before registering, so the first record already meets the lowest threshold.
    setDetailsLevel(Logger::Trace);
    cuteLogger->registerAppender(this);
    cuteLogger->registerCategoryAppender(QStringLiteral("main"), this);
}

LogCapture::~LogCapture()
{
    cuteLogger->removeAppender(this);
}

QStringList LogCapture::lines() const
{
    // The copy is made under the lock, so the caller can walk it while others log.
    QMutexLocker lock(&mutex_);
    return lines_;
}

bool LogCapture::contains(const QString &text) const
{
    QMutexLocker lock(&mutex_);
    for (const QString &line : lines_) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

void LogCapture::append(const QDateTime &, Logger::LogLevel, const char *, int, const char *, const char *,
                        const QString &message)
{
    QMutexLocker lock(&mutex_);
    lines_.append(message);
}

} // namespace apptest
