#pragma once
// Collects a library's log lines during a test through the library's log
// tap. The tap is process-wide, so one capture per library lives at a time;
// each library gets its own line store from its own instantiation.
#include <mutex>

#include <QString>
#include <QStringList>

namespace quillet::test
{

template <typename Level, void (*SetTap)(void (*)(Level, const QString &))> class LogTapCapture
{
  public:
    LogTapCapture()
    {
        clear();
        SetTap(&LogTapCapture::tap);
    }
    ~LogTapCapture() { SetTap(nullptr); }
    LogTapCapture(const LogTapCapture &) = delete;
    LogTapCapture &operator=(const LogTapCapture &) = delete;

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
    QString joined() const { return all().join(QLatin1Char('\n')); }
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
    static void tap(Level, const QString &message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(message);
    }
    static QStringList &lines()
    {
        static QStringList stored;
        return stored;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
};

} // namespace quillet::test
