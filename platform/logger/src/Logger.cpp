/*
 * Routes each message, in the calling thread, to the registered appenders. A category with
 * appenders of its own uses those instead of the general list, not in addition to it. Writers
 * share the lock and may run in parallel, leaving each appender to serialise its own output, while
 * registration and removal take the lock exclusively.
 */
#include "Logger.h"

#include "AbstractAppender.h"
#include "local_time_lock.h"

#include <QHash>
#include <QList>
#include <shared_mutex>

struct Logger::Private {
    std::shared_mutex lock;
    // Nothing here deletes the appenders; whoever registers one must remove it before destroying
    // it.
    QList<AbstractAppender *> appenders;
    QHash<QString, QList<AbstractAppender *>> categoryAppenders;
};

Logger::Logger() : d(new Private) {}

Logger::~Logger() = default;

Logger *Logger::globalInstance()
{
    // Deliberately leaked: static destruction must not pull the logger away
    // from threads that are still writing.
    static Logger *instance = new Logger;
    return instance;
}

std::mutex &quillet_logger_detail::localTimeMutex()
{
    // Never destroyed, so threads still logging during static destruction can lock it.
    static std::mutex *mutex = new std::mutex;
    return *mutex;
}

Logger *cuteLoggerInstance()
{
    return Logger::globalInstance();
}

QString Logger::levelToString(LogLevel level)
{
    switch (level) {
    case Trace:
        return QStringLiteral("Trace");
    case Debug:
        return QStringLiteral("Debug");
    case Info:
        return QStringLiteral("Info");
    case Warning:
        return QStringLiteral("Warning");
    case Error:
        return QStringLiteral("Error");
    case Fatal:
        return QStringLiteral("Fatal");
    }
    // Reached only for a value outside the enum, which yields a null string.
    return QString();
}

Logger::LogLevel Logger::levelFromString(const QString &text)
{
    // Case and surrounding blanks are ignored, so " WARNING " gives Warning; unrecognised text
    // ends up as Debug.
    const QString s = text.trimmed().toLower();
    if (s == QLatin1String("trace"))
        return Trace;
    if (s == QLatin1String("debug"))
        return Debug;
    if (s == QLatin1String("info"))
        return Info;
    if (s == QLatin1String("warning"))
        return Warning;
    if (s == QLatin1String("error"))
        return Error;
    if (s == QLatin1String("fatal"))
        return Fatal;
    return Debug;
}

void Logger::registerAppender(AbstractAppender *appender)
{
    if (!appender)
        return;
    std::unique_lock<std::shared_mutex> locker(d->lock);
    // A second registration is ignored, as it would write every message twice.
    if (!d->appenders.contains(appender))
        d->appenders.append(appender);
}

void Logger::registerCategoryAppender(const QString &category, AbstractAppender *appender)
{
    if (!appender)
        return;
    std::unique_lock<std::shared_mutex> locker(d->lock);
    QList<AbstractAppender *> &list = d->categoryAppenders[category];
    if (!list.contains(appender))
        list.append(appender);
}

void Logger::removeAppender(AbstractAppender *appender)
{
    // Waits for writes in progress, so once this returns the logger no longer uses the appender.
    // Calling it from within an append() that this logger is running would deadlock.
    std::unique_lock<std::shared_mutex> locker(d->lock);
    d->appenders.removeAll(appender);
    for (auto it = d->categoryAppenders.begin(); it != d->categoryAppenders.end();) {
        it->removeAll(appender);
        // An emptied category must be erased: write() would still find its empty list and drop the
        // messages instead of falling back to the general appenders.
        if (it->isEmpty())
            it = d->categoryAppenders.erase(it);
        else
            ++it;
    }
}

void Logger::write(const QDateTime &timeStamp, LogLevel level, const char *file, int line, const char *function,
                   const char *category, const QString &message)
{
    std::shared_lock<std::shared_mutex> locker(d->lock);
    const QList<AbstractAppender *> *targets = &d->appenders;
    if (category && *category) {
        auto it = d->categoryAppenders.constFind(QString::fromUtf8(category));
        if (it != d->categoryAppenders.constEnd())
            targets = &it.value();
    }
    for (AbstractAppender *appender : *targets)
        appender->write(timeStamp, level, file, line, function, category, message);
}

void Logger::write(LogLevel level, const char *file, int line, const char *function, const char *category,
                   const QString &message)
{
    QDateTime now;
    {
        // Released before write(), because formatting the time locks the same mutex again.
        std::lock_guard<std::mutex> locker(quillet_logger_detail::localTimeMutex());
        now = QDateTime::currentDateTime();
    }
    write(now, level, file, line, function, category, message);
}
