#pragma once
// Appender that keeps its formatted lines in memory.
#include "AbstractStringAppender.h"

#include <mutex>
#include <QStringList>

#include <ostream>

class CaptureAppender : public AbstractStringAppender
{
  public:
    QStringList lines() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_lines;
    }

  protected:
    void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
                const char *category, const QString &message) override
    {
        const QString text = formattedString(timeStamp, level, file, line, function, category, message);
        std::lock_guard<std::mutex> locker(m_mutex);
        m_lines << text;
    }

  private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// The line layout of the application log.
inline const QString kCategoryFormat =
    QStringLiteral("[%{time}{yyyy-MM-dd HH:mm:ss.zzz}] [%{type:-5}][%{category:-6}] (%{line:-4}) %{message}\n");

// Readable failure output for Qt strings.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
