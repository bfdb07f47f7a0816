/*
 * Drops messages below a level threshold and passes the rest to the subclass's append() under a
 * per-appender mutex, so calls arriving through write() reach append() one at a time.
 */
#include "AbstractAppender.h"

AbstractAppender::AbstractAppender() : m_detailsLevel(Logger::Debug) {}

AbstractAppender::~AbstractAppender() = default;

Logger::LogLevel AbstractAppender::detailsLevel() const
{
    return static_cast<Logger::LogLevel>(m_detailsLevel.load());
}

void AbstractAppender::setDetailsLevel(Logger::LogLevel level)
{
    m_detailsLevel.store(level);
}

void AbstractAppender::setDetailsLevel(const QString &level)
{
    setDetailsLevel(Logger::levelFromString(level));
}

void AbstractAppender::write(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                             const char *function, const char *category, const QString &message)
{
    // A message exactly at the threshold passes. Filtered messages return before the mutex, so
    // they never wait for a slow append().
    if (level < detailsLevel())
        return;
    std::lock_guard<std::mutex> locker(m_writeMutex);
    append(timeStamp, level, file, line, function, category, message);
}
