#include "RollingFileAppender.h"

#include "local_time_lock.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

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

qint64 RollingFileAppender::maxFileSize() const
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    return m_maxFileSize;
}

void RollingFileAppender::setMaxFileSize(qint64 bytes)
{
    std::lock_guard<std::mutex> locker(m_rollMutex);
    m_maxFileSize = bytes < 0 ? 0 : bytes;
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
        } else if (m_maxFileSize > 0) {
            // Full within its period: the file keeps the period's suffix with
            // a number after it. A file left by an earlier run counts too.
            openFile();
            if (openFileSize() >= m_maxFileSize)
                rollOver();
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
    // Never overwrite an earlier file (the clock may have gone back, or the
    // period already has full files), and number past the highest file of the
    // period still there, so that a later file never sorts before an earlier.
    const QFileInfo baseInfo(base);
    qlonglong highest = QFileInfo::exists(base) ? 0 : -1;
    const QStringList numbered =
        baseInfo.absoluteDir().entryList(QStringList() << baseInfo.fileName() + QStringLiteral(".*"), QDir::Files);
    for (const QString &name : numbered) {
        bool ok = false;
        const qlonglong n = name.mid(baseInfo.fileName().size() + 1).toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    const QString target = highest < 0 ? base : QStringLiteral("%1.%2").arg(base).arg(highest + 1);
    QFile::rename(current, target);
    removeOldFiles();
}

void RollingFileAppender::removeOldFiles()
{
    if (m_logFilesLimit <= 0)
        return;
    const QFileInfo info(fileName());
    QDir dir = info.absoluteDir();
    // Only renamed log files: "<name>." followed by a date, and a number when
    // several files share it. Oldest first: by date, then by number, so that
    // ".10" comes after ".9".
    QStringList rolled =
        dir.entryList(QStringList() << info.fileName() + QStringLiteral(".[0-9]*"), QDir::Files, QDir::Name);
    const int prefix = info.fileName().size() + 1;
    const auto key = [prefix](const QString &name) {
        const QString suffix = name.mid(prefix);
        const int dot = suffix.indexOf(QLatin1Char('.'));
        bool numbered = false;
        const qlonglong number = dot < 0 ? 0 : suffix.mid(dot + 1).toLongLong(&numbered);
        return std::make_pair(dot < 0 ? suffix : suffix.left(dot), numbered ? number : 0);
    };
    std::stable_sort(rolled.begin(), rolled.end(),
                     [&key](const QString &a, const QString &b) { return key(a) < key(b); });
    const int keep = m_logFilesLimit - 1; // the current file counts too
    for (int i = 0; i < rolled.size() - keep; ++i)
        dir.remove(rolled.at(i));
}
