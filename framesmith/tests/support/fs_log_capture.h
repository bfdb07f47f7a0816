#pragma once
// Collects framesmith's log lines during a test.
#include <mutex>

#include <QString>
#include <QStringList>

#include "framesmith_log.h"

class FsLogCapture
{
  public:
    FsLogCapture()
    {
        clear();
        framesmith::setLogTap(&FsLogCapture::tap);
    }
    ~FsLogCapture() { framesmith::setLogTap(nullptr); }

    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : all())
            if (line.contains(text))
                ++n;
        return n;
    }
    bool contains(const QString &text) const { return count(text) > 0; }

  private:
    static void tap(framesmith::LogLevel, const QString &message)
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
