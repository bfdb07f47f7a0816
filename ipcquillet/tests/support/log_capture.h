#pragma once
// Collects the log lines written while it exists (every level, every
// category), so tests can look for a message or make sure a secret never
// appears. Threads: any thread may log; read the lines from the test thread.
#include "AbstractAppender.h"

#include <QMutex>
#include <QStringList>

namespace apptest
{

class LogCapture : public AbstractAppender
{
  public:
    LogCapture();
    ~LogCapture() override;

    QStringList lines() const;
    bool contains(const QString &text) const;

  protected:
    void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
                const char *category, const QString &message) override;

  private:
    mutable QMutex mutex_;
    QStringList lines_;
};

} // namespace apptest
