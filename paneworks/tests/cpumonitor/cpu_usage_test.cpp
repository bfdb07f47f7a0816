// CPU usage monitor: procfs parsers on sample text, the fractions computed
// from sample files in a temporary root, and a repeated start.
#include "cpu_usage.h"
#include "proc_cpu_times_linux.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A failed ASSERT leaves only this helper, not the calling test. The folder is created first
// because "self/stat" lies in a subfolder, and Truncate lets a test replace an earlier sample.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Only user and idle are non-zero, so the total is simply their sum and the expected fractions can
// be worked out by hand.
QByteArray statWithCpu(quint64 user, quint64 idle)
{
    // user nice system idle iowait irq softirq steal guest guest_nice
    return QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\ncpu0 %1 0 0 %2 0 0 0 0 0 0\nintr 1 2 3\n")
        .arg(user)
        .arg(idle)
        .toLatin1();
}

// The process name contains a space, so splitting the whole line at blanks would shift the fields.
// The user and system ticks, fields 14 and 15, are 250 and 50, which gives the 300 expected below.
const QByteArray kSelfStat = "4242 (ipc quillet) S 1 4242 4242 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 9 0 "
                             "123 456 789 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";

} // namespace

// The full line adds its first eight fields, 10 + 20 + 30 + 400 + 5 + 6 + 7 + 8 = 486. The last
// two, 90 and 100, are guest times that Linux already counts in user and nice. Idle includes
// iowait: 400 + 5 = 405.
TEST(ProcCpuTimes, SystemLine)
{
    struct Row {
        const char *name;
        QByteArray text;
        bool ok;
        quint64 total, idle;
    } rows[] = {
        {"full line", "cpu  10 20 30 400 5 6 7 8 90 100\ncpu0 1 1 1 1 1 1 1 1 1 1\n", true, 486, 405},
        {"old kernel, four fields", "cpu 1 2 3 4\n", true, 10, 4},
        {"cpu line not first", "intr 5\ncpu  1 1 1 1 1 1 1 1\n", true, 8, 2},
        {"per-processor lines only", "cpu0 1 2 3 4 5 6 7 8\n", false, 0, 0},
        {"too short", "cpu 1 2 3\n", false, 0, 0},
        {"not a number", "cpu 1 2 x 4 5\n", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        quint64 total = 0;
        quint64 idle = 0;
        ASSERT_EQ(ProcCpuTimes::parseSystemTimes(row.text, total, idle), row.ok);
        // The outputs are compared only after a success; what they hold after a failure is left
        // open.
        if (row.ok) {
            EXPECT_EQ(total, row.total);
            EXPECT_EQ(idle, row.idle);
        }
    }
}

// The name may itself contain parentheses, so "(a) (b))" has to be read up to its last closing
// one; the times are then 11 + 22 = 33. The line that is cut short ends after the user time.
TEST(ProcCpuTimes, ProcessLine)
{
    struct Row {
        const char *name;
        QByteArray text;
        bool ok;
        quint64 cpu;
    } rows[] = {
        {"name with a space", kSelfStat, true, 300},
        {"name with parentheses", "7 (a) (b)) R 1 7 7 0 -1 0 0 0 0 0 11 22 0 0 20 0 1 0 5\n", true, 33},
        {"cut short", "7 (a) R 1 7 7 0 -1 0 0 0 0 0 11\n", false, 0},
        {"no name", "7 a R 1 7 7 0 -1 0 0 0 0 0 11 22\n", false, 0},
        {"not a number", "7 (a) R 1 7 7 0 -1 0 0 0 0 0 x 22 0\n", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        quint64 cpu = 0;
        ASSERT_EQ(ProcCpuTimes::parseProcessTimes(row.text, cpu), row.ok);
        if (row.ok) {
            EXPECT_EQ(cpu, row.cpu);
        }
    }
}

// Needs a mounted procfs. The process time is not compared with a minimum, as a process that has
// just started may still have zero ticks.
TEST(ProcCpuTimes, RealProcfsReads)
{
    quint64 total = 0;
    quint64 idle = 0;
    quint64 cpu = 0;
    EXPECT_TRUE(ProcCpuTimes::readSystemTimes(QStringLiteral("/proc"), total, idle));
    EXPECT_GT(total, idle);
    EXPECT_TRUE(ProcCpuTimes::readProcessTimes(QStringLiteral("/proc"), cpu));
}

TEST(CpuUsage, FirstTickIsZeroThenTheBusyFraction)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeText(root.filePath(QStringLiteral("stat")), statWithCpu(100, 900));
    writeText(root.filePath(QStringLiteral("self/stat")), kSelfStat);

    CpuUsage usage(root.path(), nullptr);
    QSignalSpy spy(&usage, &CpuUsage::sig_reportCpuUsage);
    // The slot is invoked by name, so the test decides when a tick happens and needs neither a
    // timer nor an event loop.
    auto tick = [&] { ASSERT_TRUE(QMetaObject::invokeMethod(&usage, "handleTimerTimeout")); };

    // There is no earlier sample to subtract yet, so both fractions have to be 0.
    tick();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(spy.at(0).at(1).toDouble(), 0.0);

    // One of four processors busy: 100 busy ticks out of 400.
    writeText(root.filePath(QStringLiteral("stat")), statWithCpu(200, 1200));
    // User time rises from 100 to 200 and idle time from 900 to 1200, so the total grows by 400.
    tick();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_DOUBLE_EQ(spy.at(1).at(0).toDouble(), 0.25);

    // Nothing happened in between: 0, no division by zero.
    tick();
    EXPECT_EQ(spy.at(2).at(0).toDouble(), 0.0);

    // Counters that went backwards give 0, never a huge fraction.
    writeText(root.filePath(QStringLiteral("stat")), statWithCpu(50, 100));
    // The total falls from 1400 to 150; an unsigned subtraction would wrap around here.
    tick();
    EXPECT_EQ(spy.at(3).at(0).toDouble(), 0.0);

    // An unreadable file gives 0 for that tick.
    QFile::remove(root.filePath(QStringLiteral("stat")));
    tick();
    EXPECT_EQ(spy.at(4).at(0).toDouble(), 0.0);
}

TEST(CpuUsage, RepeatedStartRunsTheSlotOncePerTick)
{
    CpuUsage usage;
    QSignalSpy spy(&usage, &CpuUsage::sig_reportCpuUsage);
    EXPECT_TRUE(usage.start(20));
    // A second connection of the timer to the slot would make one timeout report twice, and the
    // count below would be 2.
    EXPECT_TRUE(usage.start(20));
    // Every slot run of one timeout happens before the event loop regains control.
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    usage.stop();

    spy.clear();
    usage.start(20);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1) << "a restart after stop keeps one connection too";
    usage.stop();
}

TEST(CpuUsage, OneSharedInstance)
{
    CpuUsage *first = CpuUsage::Instance();
    ASSERT_NE(first, nullptr);
    // Both the repeated call and the static holder have to lead to the same object.
    EXPECT_EQ(CpuUsage::Instance(), first);
    EXPECT_EQ(CpuUsage::self.data(), first);
}
