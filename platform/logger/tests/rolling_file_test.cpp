/*
 * Drives the file appenders with made-up message times instead of the real clock, then compares
 * the folder listing and file contents with what should be left on disk. The RollingFile fixture
 * logs into a folder that does not exist yet, with daily rollover and a limit of seven files; its
 * tests cover changes of day, files left by an earlier run, the files limit, a clock that goes
 * back and a size limit. Two separate tests cover a path that cannot be opened and the period
 * calculations.
 */
#include "RollingFileAppender.h"
#include "capture_appender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A file that cannot be opened reads as an empty string, so a missing file looks the same as an
// empty one. Tests that care about the difference check files() or look for expected text too.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A local time in January 2026, so day must be 1 to 31. The default hour lies well inside the day,
// away from the midnight boundary.
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, 0));
}

class RollingFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder is named but not made, which leaves its creation to the appender.
        logDir = dir.path() + QStringLiteral("/log");
        path = logDir + QStringLiteral("/quilletlog");
        appender.setFileName(path);
        appender.setDatePattern(RollingFileAppender::DailyRollover);
        // The limit counts the current file as well: 7 means the file being written and six
        // renamed ones.
        appender.setLogFilesLimit(7);
        appender.setDetailsLevel(Logger::Info);
        appender.setFormat(QStringLiteral("%{message}\n"));
        appender.setCategoryFormat(QStringLiteral(
            "[%{time}{yyyy-MM-dd HH:mm:ss.zzz}] [%{type:-5}][%{category:-6}] (%{line:-4}) %{message}\n"));
    }

    // The source line is fixed at 12 and the time comes from the caller, so the prefix is fully
    // predictable. For a four-letter category such as "main" it is 49 characters long, which the
    // size limit test depends on.
    void log(const QDateTime &time, const QString &message, const char *category = "main")
    {
        appender.write(time, Logger::Info, __FILE__, 12, Q_FUNC_INFO, category, message);
    }

    // Sorted by name, so the lists can be compared directly; the bare file name comes before its
    // suffixed forms.
    QStringList files() const { return QDir(logDir).entryList(QDir::Files, QDir::Name); }

    // Declared before the appender, so it is destroyed after it and the folder outlives the object
    // writing there.
    QTemporaryDir dir;
    QString logDir;
    QString path;
    RollingFileAppender appender;
};

TEST_F(RollingFile, CreatesFolderAndWritesLines)
{
    log(at(1), QStringLiteral("(apit) a"));
    log(at(1, 23), QStringLiteral("(apit) b"), nullptr);
    // Debug is below the Info threshold set in SetUp, so this line must not show up in the file.
    appender.write(at(1), Logger::Debug, __FILE__, 1, Q_FUNC_INFO, "main", QStringLiteral("hidden"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("quilletlog")});
    // The appender still has its file in use here, so the comparison also needs each write to have
    // reached the file by the time it returns.
    EXPECT_EQ(readAll(path), QStringLiteral("[2026-01-01 10:00:00.000] [Info ][main  ] (12  ) (apit) a\n"
                                            "(apit) b\n"));
}

TEST_F(RollingFile, RollsOverDailyAndKeepsSevenFiles)
{
    // Hour 0 is the first instant of a new day and must already cause the rollover, while hour 23
    // must still land in the same file.
    for (int day = 1; day <= 10; ++day) {
        log(at(day, 0), QStringLiteral("first %1").arg(day));
        log(at(day, 23), QStringLiteral("last %1").arg(day));
    }
    // Ten days give nine renamed files, 01 to 09. With the current file counted, seven leaves room
    // for 04 to 09, so 01 to 03 are gone.
    const QStringList expected{QStringLiteral("quilletlog"),
                               QStringLiteral("quilletlog.2026-01-04"),
                               QStringLiteral("quilletlog.2026-01-05"),
                               QStringLiteral("quilletlog.2026-01-06"),
                               QStringLiteral("quilletlog.2026-01-07"),
                               QStringLiteral("quilletlog.2026-01-08"),
                               QStringLiteral("quilletlog.2026-01-09")};
    EXPECT_EQ(files(), expected);
    EXPECT_TRUE(readAll(path).contains(QStringLiteral("first 10")));
    EXPECT_TRUE(readAll(path).contains(QStringLiteral("last 10")));
    const QString day9 = readAll(logDir + QStringLiteral("/quilletlog.2026-01-09"));
    EXPECT_TRUE(day9.contains(QStringLiteral("first 9")) && day9.contains(QStringLiteral("last 9")));
    // Searching for " 10" works because the messages are logged at hours 0 and 23; the default
    // hour of at() would put " 10:00" in every timestamp.
    EXPECT_FALSE(day9.contains(QStringLiteral(" 10")));
}

TEST_F(RollingFile, SkippedDaysNameTheFileByItsOwnDay)
{
    log(at(2), QStringLiteral("a"));
    // The renamed file takes the day its lines belong to, the 2nd, and not the 19th, the day
    // before the new message.
    log(at(20), QStringLiteral("b"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("quilletlog"), QStringLiteral("quilletlog.2026-01-02")}));
}

TEST_F(RollingFile, FileOfEarlierRunRollsAtFirstMessage)
{
    QDir().mkpath(logDir);
    {
        // The inner scope closes the file before the appender has to rename it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old run\n");
        // Written out before the time is set, because a later write of buffered data would move
        // the modification time to now.
        old.flush();
        ASSERT_TRUE(old.setFileTime(at(3, 15), QFileDevice::FileModificationTime));
    }
    // The appender has no message of its own to date the old file by; the modification time, the
    // 3rd, supplies the suffix.
    log(at(5), QStringLiteral("new run"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("quilletlog"), QStringLiteral("quilletlog.2026-01-03")}));
    EXPECT_EQ(readAll(logDir + QStringLiteral("/quilletlog.2026-01-03")), QStringLiteral("old run\n"));
}

TEST_F(RollingFile, LimitCleansOldFilesAtStartAndLeavesOtherFiles)
{
    QDir().mkpath(logDir);
    for (int day = 1; day <= 9; ++day) {
        QFile f(path + QStringLiteral(".2025-12-0%1").arg(day));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Shares the log's name and a dot but has no date suffix, so the clean-up must neither delete
    // it nor count it towards the limit.
    QFile other(path + QStringLiteral(".notes"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    log(at(1), QStringLiteral("a"));
    QStringList left = files();
    // Eight is the current file, six dated files (04 to 09) and the notes file, which stands
    // outside the limit of seven.
    EXPECT_EQ(left.size(), 8) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("quilletlog.notes")));
    EXPECT_TRUE(left.contains(QStringLiteral("quilletlog.2025-12-04")));
    EXPECT_FALSE(left.contains(QStringLiteral("quilletlog.2025-12-03")));
}

TEST_F(RollingFile, ClockGoingBackNeverOverwrites)
{
    log(at(1), QStringLiteral("a"));
    log(at(2), QStringLiteral("b"));
    // Rolling here would name a file after the 1st, which is already taken by the file holding
    // "a".
    log(at(1), QStringLiteral("c")); // earlier than the current period: stays in the current file
    log(at(3), QStringLiteral("d"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("quilletlog"), QStringLiteral("quilletlog.2026-01-01"),
                                    QStringLiteral("quilletlog.2026-01-02")}));
    // The file is named after the period it was opened for, the 2nd, even though its last line
    // carries an earlier time.
    EXPECT_EQ(readAll(logDir + QStringLiteral("/quilletlog.2026-01-02")),
              QStringLiteral("[2026-01-02 10:00:00.000] [Info ][main  ] (12  ) b\n"
                             "[2026-01-01 10:00:00.000] [Info ][main  ] (12  ) c\n"));
}

// A size limit bounds the log within one period: a full file is renamed
// with the period's suffix and a number, and the files limit removes the
// oldest, numbers compared as numbers.
TEST_F(RollingFile, SizeLimitRollsWithinThePeriodAndBoundsTheLog)
{
    // Lines of 115 bytes: a file takes 9 of them (1035 bytes) before it is
    // full.
    appender.setMaxFileSize(1000);
    // The limit spans full files of the same day too: one current file and three renamed ones.
    appender.setLogFilesLimit(4);
    // 60 characters, a space and a four-digit number make a 65-character message; with the
    // 49-character prefix and the newline that is 115 bytes. Eight lines are 920 bytes, below
    // 1000, and the ninth brings the file to 1035.
    const QString line = QString(60, QLatin1Char('x'));
    for (int i = 0; i < 150; ++i)
        log(at(1), QStringLiteral("%1 %2").arg(line).arg(i, 4, 10, QLatin1Char('0')));
    // 16 full files (no number, then 1 to 15), the three newest kept.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("quilletlog"), QStringLiteral("quilletlog.2026-01-01.13"),
                           QStringLiteral("quilletlog.2026-01-01.14"), QStringLiteral("quilletlog.2026-01-01.15")}));
    for (const QString &name : files())
        EXPECT_LE(QFileInfo(logDir + QLatin1Char('/') + name).size(), 1035) << name.toStdString();
    // 150 lines fill 16 files of nine, numbers 0 to 143, and leave 144 to 149 in the current file.
    // The last full file, suffix 15, therefore ends with 0143.
    EXPECT_TRUE(readAll(path).contains(QStringLiteral(" 0149\n")));
    EXPECT_TRUE(readAll(logDir + QStringLiteral("/quilletlog.2026-01-01.15")).contains(QStringLiteral(" 0143\n")));

    // The next period's first line rolls the part-filled file after the full
    // ones, never before them.
    log(at(2), QStringLiteral("next day"));
    // The part-filled file takes the next free number, 16, and the limit then drops 13.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("quilletlog"), QStringLiteral("quilletlog.2026-01-01.14"),
                           QStringLiteral("quilletlog.2026-01-01.15"), QStringLiteral("quilletlog.2026-01-01.16")}));
    EXPECT_TRUE(readAll(logDir + QStringLiteral("/quilletlog.2026-01-01.16")).contains(QStringLiteral(" 0149\n")));
}

// A failed open costs the message but must not leave the appender stuck: after setFileName gives a
// usable path, the next write succeeds. The lost message is not kept back and written later.
TEST(FileAppenderOpen, UnopenableFileDropsMessagesAndRecovers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file used as a parent folder makes both creating the folder and opening the log
    // fail, whatever rights the test runs with.
    const QString blocker = dir.path() + QStringLiteral("/notadir");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileAppender appender(blocker + QStringLiteral("/quilletlog"));
    appender.setFormat(QStringLiteral("%{message}\n"));
    appender.write(at(1), Logger::Info, __FILE__, 1, Q_FUNC_INFO, nullptr, QStringLiteral("lost"));
    const QString good = dir.path() + QStringLiteral("/quilletlog");
    appender.setFileName(good);
    appender.write(at(1), Logger::Info, __FILE__, 1, Q_FUNC_INFO, nullptr, QStringLiteral("kept"));
    EXPECT_EQ(readAll(good), QStringLiteral("kept\n"));
}

// One time within a period, the suffix its file gets and the moment the next period starts.
struct PeriodCase {
    RollingFileAppender::DatePattern pattern;
    QDateTime time;
    const char *suffix;
    QDateTime next;
};

TEST(RollingPeriods, SuffixAndNextStart)
{
    // 1 January 2026 is a Thursday, so ISO week 1 contains it and week 2 runs from Monday the 5th
    // to Sunday the 11th. That gives W02 and a next start on the 12th.
    const QDate d(2026, 1, 7); // a Wednesday
    const PeriodCase cases[] = {
        {RollingFileAppender::MinutelyRollover, QDateTime(d, QTime(13, 5, 9)), ".2026-01-07-13-05",
         QDateTime(d, QTime(13, 6))},
        {RollingFileAppender::HourlyRollover, QDateTime(d, QTime(13, 5)), ".2026-01-07-13", QDateTime(d, QTime(14, 0))},
        {RollingFileAppender::HalfDailyRollover, QDateTime(d, QTime(9, 0)), ".2026-01-07-am",
         QDateTime(d, QTime(12, 0))},
        {RollingFileAppender::HalfDailyRollover, QDateTime(d, QTime(13, 0)), ".2026-01-07-pm",
         QDateTime(d.addDays(1), QTime(0, 0))},
        {RollingFileAppender::DailyRollover, QDateTime(d, QTime(23, 59)), ".2026-01-07",
         QDateTime(d.addDays(1), QTime(0, 0))},
        {RollingFileAppender::WeeklyRollover, QDateTime(d, QTime(1, 0)), ".2026-W02",
         QDateTime(QDate(2026, 1, 12), QTime(0, 0))},
        {RollingFileAppender::MonthlyRollover, QDateTime(d, QTime(1, 0)), ".2026-01",
         QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
    };
    for (const PeriodCase &c : cases) {
        // Both functions are static and work from the pattern and time alone, so no appender or
        // file is needed.
        EXPECT_EQ(RollingFileAppender::periodSuffix(c.pattern, c.time).toStdString(), c.suffix);
        EXPECT_EQ(RollingFileAppender::nextPeriodStart(c.pattern, c.time), c.next) << c.suffix;
    }
}

} // namespace
