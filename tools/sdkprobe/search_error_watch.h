#pragma once
// Catches the SDK's own report of a search pass that did not go out: the
// SDK's search call returns success and logs the transport's failure
// ("tv lan search err 107", "mc search err 255"), so sdkprobe listens to the
// "camwire" log category for those lines. The SDK logs them on the thread
// that runs the pass (sdkprobe's main thread); the lock covers any other.
#include "AbstractAppender.h"

#include <QStringList>

#include <mutex>

class SearchErrorWatch : public AbstractAppender
{
  public:
    SearchErrorWatch() { setDetailsLevel(Logger::Error); }

    // Forgets what was caught; called before each pass.
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        errors_.clear();
    }
    // The search errors logged since the last reset.
    QStringList errors() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }

  protected:
    void append(const QDateTime &, Logger::LogLevel, const char *, int, const char *, const char *,
                const QString &message) override
    {
        if (!message.contains(QLatin1String("search err")))
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        // The file tag in parentheses is for the log file, not for the user.
        const int tagEnd = message.startsWith(QLatin1Char('(')) ? message.indexOf(QLatin1Char(')')) : -1;
        errors_.append(message.mid(tagEnd + 1).trimmed());
    }

  private:
    mutable std::mutex mutex_;
    QStringList errors_;
};
