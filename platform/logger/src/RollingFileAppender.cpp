#include "RollingFileAppender.h"

#include "local_time_lock.h"

#include <QDir>
#include <QFileInfo>

RollingFileAppender::RollingFileAppender(const QString &fileName) : FileAppender(fileName) {}

RollingFileAppender::~RollingFileAppender() = default;

RollingFileAppender::DatePattern RollingFileAppender::datePattern() const
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    return m_datePattern;
}

void RollingFileAppender::setDatePattern(DatePattern pattern)
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    m_datePattern = pattern;
    m_periodStart = QDateTime();
}

int RollingFileAppender::logFilesLimit() const
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    return m_logFilesLimit;
}

void RollingFileAppender::setLogFilesLimit(int limit)
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    m_logFilesLimit = limit < 0 ? 0 : limit;
}

QDateTime RollingFileAppender::periodStart(DatePattern pattern, const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    switch (pattern) {
    case MinutelyRollover:
        return QDateTime(date, QTime(clock.hour(), clock.minute()));
    case HourlyRollover:
        return QDateTime(date, QTime(clock.hour(), 0));
    case HalfDailyRollover:
        return QDateTime(date, QTime(clock.hour() < 12 ? 0 : 12, 0));
    case DailyRollover:
        return QDateTime(date, QTime(0, 0));
    case WeeklyRollover:
        return QDateTime(date.addDays(1 - date.dayOfWeek()), QTime(0, 0));
    case MonthlyRollover:
        return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0));
    }
    return QDateTime(date, QTime(0, 0));
}

QDateTime RollingFileAppender::nextPeriodStart(DatePattern pattern, const QDateTime &time)
{
    const QDateTime start = periodStart(pattern, time);
    switch (pattern) {
    case MinutelyRollover:
        return start.addSecs(60);
    case HourlyRollover:
        return start.addSecs(3600);
    case HalfDailyRollover:
        return start.time().hour() < 12 ? QDateTime(start.date(), QTime(12, 0))
                                        : QDateTime(start.date().addDays(1), QTime(0, 0));
    case DailyRollover:
        return QDateTime(start.date().addDays(1), QTime(0, 0));
    case WeeklyRollover:
        return QDateTime(start.date().addDays(7), QTime(0, 0));
    case MonthlyRollover:
        return QDateTime(start.date().addMonths(1), QTime(0, 0));
    }
    return QDateTime(start.date().addDays(1), QTime(0, 0));
}

QString RollingFileAppender::periodSuffix(DatePattern pattern, const QDateTime &time)
{
    // Suffixes sort by name in time order, which removeOldFiles relies on.
    switch (pattern) {
    case MinutelyRollover:
        return time.toString(QStringLiteral(".yyyy-MM-dd-hh-mm"));
    case HourlyRollover:
        return time.toString(QStringLiteral(".yyyy-MM-dd-hh"));
    case HalfDailyRollover:
        return time.toString(QStringLiteral(".yyyy-MM-dd-")) +
               (time.time().hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    case DailyRollover:
        return time.toString(QStringLiteral(".yyyy-MM-dd"));
    case WeeklyRollover: {
        int year = 0;
        const int week = time.date().weekNumber(&year);
        return QStringLiteral(".%1-W%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    case MonthlyRollover:
        return time.toString(QStringLiteral(".yyyy-MM"));
    }
    return time.toString(QStringLiteral(".yyyy-MM-dd"));
}

void RollingFileAppender::append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                                 const char *function, const char *category, const QString &message)
{
    {
        std::lock_guard<std::mutex> locker(m_rollMutex);
        std::lock_guard<std::mutex> timeLocker(quillet_logger_detail::localTimeMutex());
        if (!m_periodStart.isValid()) {
            // A file left by an earlier run belongs to the period it was last
            // written in, so it rolls over at the first message of a later one.
            const QFileInfo info(fileName());
            const QDateTime reference = info.exists() && info.size() > 0 ? info.lastModified() : timeStamp;
            m_periodStart = periodStart(m_datePattern, reference);
            removeOldFiles();
        }
        if (timeStamp >= nextPeriodStart(m_datePattern, m_periodStart)) {
            rollOver();
            m_periodStart = periodStart(m_datePattern, timeStamp);
        }
    }
    FileAppender::append(timeStamp, level, file, line, function, category, message);
}

void RollingFileAppender::rollOver()
{
    const QString current = fileName();
    if (current.isEmpty())
        return;
    closeFile();
    if (!QFileInfo::exists(current))
        return;
    const QString base = current + periodSuffix(m_datePattern, m_periodStart);
    QString target = base;
    // The clock may have gone back: never overwrite an earlier file.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2").arg(base).arg(n);
    QFile::rename(current, target);
    removeOldFiles();
}

void RollingFileAppender::removeOldFiles()
{
    if (m_logFilesLimit <= 0)
        return;
    const QFileInfo info(fileName());
    QDir dir = info.absoluteDir();
    // Only renamed log files: "<name>." followed by a date.
    const QStringList rolled =
        dir.entryList(QStringList() << info.fileName() + QStringLiteral(".[0-9]*"), QDir::Files, QDir::Name);
    const int keep = m_logFilesLimit - 1; // the current file counts too
    for (int i = 0; i < rolled.size() - keep; ++i)
        dir.remove(rolled.at(i));
}
