// The log file holds device data: it and a folder made for it are readable by
// their owner only, whatever the process's umask, across rollovers too.
#include "RollingFileAppender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// The permission bits of `path`; -1 when it does not exist.
int modeOf(const QString &path)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

class LogFilePermissions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The most permissive umask: any restriction must come from the appender.
        savedUmask = ::umask(0);
        logDir = dir.path() + QStringLiteral("/app/log");
        path = logDir + QStringLiteral("/quilletlog");
        appender.setFileName(path);
        appender.setDatePattern(RollingFileAppender::DailyRollover);
        appender.setFormat(QStringLiteral("%{message}\n"));
    }
    void TearDown() override { ::umask(savedUmask); }

    void log(int day)
    {
        appender.write(QDateTime(QDate(2026, 1, day), QTime(10, 0)), Logger::Info, __FILE__, 1, Q_FUNC_INFO, nullptr,
                       QStringLiteral("line"));
    }

    mode_t savedUmask = 0;
    QTemporaryDir dir;
    QString logDir;
    QString path;
    RollingFileAppender appender;
};

TEST_F(LogFilePermissions, NewFolderAndFileAreTheOwnersOnly)
{
    log(1);
    EXPECT_EQ(modeOf(logDir), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    // The parent folders are not the log's: they get the usual mode.
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/app")), 0777);
}

TEST_F(LogFilePermissions, RolloverKeepsBothFilesTheOwnersOnly)
{
    log(1);
    log(2);
    EXPECT_EQ(modeOf(path + QStringLiteral(".2026-01-01")), 0600);
    EXPECT_EQ(modeOf(path), 0600);
}

TEST_F(LogFilePermissions, ExistingReadableFileIsClosedToOthers)
{
    ASSERT_TRUE(QDir().mkpath(logDir));
    ASSERT_EQ(::chmod(QFile::encodeName(logDir).constData(), 0755), 0);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\n");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    log(1);
    EXPECT_EQ(modeOf(path), 0600);
    // A folder that was there already is left as it is (it may be shared).
    EXPECT_EQ(modeOf(logDir), 0755);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("earlier line\nline\n"));
}

} // namespace
