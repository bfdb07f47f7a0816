/*
 * Declares the appender whose append() receives each message after the base class has applied the
 * level filter and taken the write lock.
 */
#ifndef QUILLET_CONSOLE_APPENDER_H
#define QUILLET_CONSOLE_APPENDER_H
// Writes formatted lines to the standard error stream.
#include "AbstractStringAppender.h"

class QUILLET_LOGGER_EXPORT ConsoleAppender : public AbstractStringAppender
{
  public:
    ConsoleAppender();
    ~ConsoleAppender() override;

  protected:
    void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
                const char *category, const QString &message) override;
};

#endif
