#ifndef QUILLET_ABSTRACT_APPENDER_H
#define QUILLET_ABSTRACT_APPENDER_H
// Base of every log destination: filters by the details level and serialises
// writes, so append() of a subclass never runs on two threads at once.
#include "Logger.h"

#include <mutex>

#include <atomic>

class QUILLET_LOGGER_EXPORT AbstractAppender
{
  public:
    AbstractAppender();
    virtual ~AbstractAppender();
    AbstractAppender(const AbstractAppender &) = delete;
    AbstractAppender &operator=(const AbstractAppender &) = delete;

    // Messages below this level are ignored (default Debug).
    Logger::LogLevel detailsLevel() const;
    void setDetailsLevel(Logger::LogLevel level);
    void setDetailsLevel(const QString &level);

    void write(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
               const char *category, const QString &message);

  protected:
    // Called with the appender's write lock held.
    virtual void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                        const char *function, const char *category, const QString &message) = 0;

  private:
    std::mutex m_writeMutex;
    std::atomic<int> m_detailsLevel;
};

#endif
