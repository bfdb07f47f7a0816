#pragma once
// Collects the lines camwire hands to the application logger (category
// "camwire"), that is what reaches the log file once repeats were counted,
// while the capture lives. LogCapture (log_capture.h) sees every line before
// that counting.
#include <mutex>

#include <QStringList>

#include "AbstractStringAppender.h"
#include "Logger.h"

class LogOutputCapture : public AbstractStringAppender
{
  public:
    LogOutputCapture()
    {
        setFormat(QStringLiteral("%{message}"));
        cuteLoggerInstance()->registerCategoryAppender(QStringLiteral("camwire"), this);
    }
    ~LogOutputCapture() override { cuteLoggerInstance()->removeAppender(this); }
    LogOutputCapture(const LogOutputCapture &) = delete;
    LogOutputCapture &operator=(const LogOutputCapture &) = delete;

    QStringList lines() const
    {
        std::lock_guard<std::mutex> locker(mutex_);
        return lines_;
    }
    int count(const QString &text) const { return lines().filter(text).size(); }
    QString joined() const { return lines().join(QLatin1Char('\n')); }

  protected:
    void append(const QDateTime &, Logger::LogLevel, const char *, int, const char *, const char *,
                const QString &message) override
    {
        std::lock_guard<std::mutex> locker(mutex_);
        lines_ << message;
    }

  private:
    mutable std::mutex mutex_;
    QStringList lines_;
};
