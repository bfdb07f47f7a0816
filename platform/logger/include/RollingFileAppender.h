#ifndef QUILLET_ROLLING_FILE_APPENDER_H
#define QUILLET_ROLLING_FILE_APPENDER_H
// File appender that starts a new file each period. At the first message of a
// new period the current file "<name>" is renamed "<name><suffix>", the suffix
// naming the period it covered (daily: ".yyyy-MM-dd"), and a fresh "<name>" is
// begun. With a files limit, the oldest renamed files are removed so that at
// most that many log files (the current one included) remain.
//
// The period of a message is taken from its time stamp, so the rollover
// follows the logged times rather than a clock of its own.
//
// With a size limit the current file also rolls over within its period once
// it has reached the limit: it becomes "<name><suffix>.1", ".2" and so on,
// and counts towards the files limit like any renamed file, so that the log
// takes at most about (files limit) x (size limit) bytes however much is
// written in one period.
#include "FileAppender.h"

class QUILLET_LOGGER_EXPORT RollingFileAppender : public FileAppender
{
  public:
    enum DatePattern {
        MinutelyRollover = 0,
        HourlyRollover,
        HalfDailyRollover,
        DailyRollover,
        WeeklyRollover,
        MonthlyRollover
    };

    explicit RollingFileAppender(const QString &fileName = QString());
    ~RollingFileAppender() override;

    DatePattern datePattern() const;
    void setDatePattern(DatePattern pattern);

    // 0 (default): no limit.
    int logFilesLimit() const;
    void setLogFilesLimit(int limit);

    // Bytes a file may reach before the next message starts a new one; 0
    // (default): no limit.
    qint64 maxFileSize() const;
    void setMaxFileSize(qint64 bytes);

    // The suffix given to a file that covered the period holding `time`.
    static QString periodSuffix(DatePattern pattern, const QDateTime &time);
    static QDateTime periodStart(DatePattern pattern, const QDateTime &time);
    static QDateTime nextPeriodStart(DatePattern pattern, const QDateTime &time);

  protected:
    void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
                const char *category, const QString &message) override;

  private:
    void rollOver();
    void removeOldFiles();

    mutable std::mutex m_rollMutex;
    DatePattern m_datePattern = DailyRollover;
    int m_logFilesLimit = 0;
    qint64 m_maxFileSize = 0;
    QDateTime m_periodStart; // of the current file; invalid until first write
};

#endif
