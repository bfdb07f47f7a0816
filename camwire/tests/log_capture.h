#pragma once
// Collects camwire's log lines during a test.
#include <mutex>

#include <QString>
#include <QStringList>

#include "camwire_log.h"

class LogCapture
{
  public:
    LogCapture()
    {
        lines().clear();
        camwire::setLogTap(&LogCapture::tap);
    }
    ~LogCapture() { camwire::setLogTap(nullptr); }

    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    QString joined() const { return all().join(QLatin1Char('\n')); }
    bool contains(const QString &text) const { return joined().contains(text); }

  private:
    static void tap(camwire::LogLevel, const QString &message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(message);
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
};
