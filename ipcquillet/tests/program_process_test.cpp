// The program's whole run in child processes (the scripted build of the
// program): first start, a refused second start, two starts at once, a first
// instance killed with SIGKILL, a lock file held by someone else, the restart
// on 773 and a crash report. Each test has its own application folder,
// home, runtime and temporary folders, so its instance objects are its own.
#include "app_test_environment.h"
#include "plat_instance_lock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace
{

constexpr int kWaitMs = 60000; // a bound for a stuck child, never a measured time

// start() sends a child into the folders under root_ through its environment. The child takes its
// orders from the script file and adds lines of the form "pid event" to the events file, which the
// tests read back. Successive processes share one script: in the restart test the first ends with
// 773 and the next with 0.
class ProgramRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // Created up front because the child's environment points at them. The runtime folder is
        // then narrowed to its owner, as the XDG rules ask for XDG_RUNTIME_DIR.
        for (const char *dir : {"app", "home/.config", "run", "tmp", "work"}) {
            QDir(root_.path()).mkpath(QLatin1String(dir));
        }
        ::chmod(QFile::encodeName(path("run")).constData(), 0700);
    }
    void TearDown() override
    {
        // Children still running are ended first, since a living instance would make the clean-up
        // run below a refused second start. Waiting after the kill makes sure the process is
        // really gone.
        for (QProcess *p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
            delete p;
        }
        // A restarted program is detached: wait until it has logged its end.
        if (restartPending_) {
            waitForLines(QStringLiteral(" exit "), restartPending_);
        }
        // Leave no instance objects behind: a last clean run detaches a stale segment.
        if (cleanUpRun_) {
            writeScript("exit 0\n");
            QProcess *last = start();
            last->waitForFinished(kWaitMs);
        }
    }

    QString path(const QString &name) const { return root_.path() + QLatin1Char('/') + name; }

    void writeScript(const QByteArray &lines) { ASSERT_TRUE(apptest::writeFile(path("script"), lines)); }

    QProcess *start()
    {
        auto *process = new QProcess;
        processes_.append(process);
        // Built on the test's own environment, with only the variables that decide folders,
        // display and script replaced. The offscreen platform lets the program run without a
        // display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PANEWORKS_APP_PATH"), path("app"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("IPCQUILLET_TEST_SCRIPT"), path("script"));
        env.insert(QStringLiteral("IPCQUILLET_TEST_LOG"), path("events"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path("work"));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(IPCQUILLET_SCRIPTED_PATH), QStringList());
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        // Stored now because QProcess gives 0 as the id once the process has ended, while the
        // event lines are looked up by id afterwards. It follows waitForStarted, before which
        // there may be no id yet.
        pids_.insert(process, process->processId());
        return process;
    }

    QStringList events() const
    {
        // Each event ends with a line break, so without skipping empty parts the list would have
        // one entry too many.
        return QString::fromUtf8(apptest::readFile(path("events"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The event lines of one started process (its id stays known after it ended).
    QStringList eventsOf(QProcess *process) const
    {
        // The start anchor and the space after the number keep ids apart: "^12 " matches neither
        // the lines of process 123 nor those of 112.
        return events().filter(QRegularExpression(QStringLiteral("^%1 ").arg(pids_.value(process))));
    }
    qint64 pidOf(QProcess *process) const { return pids_.value(process); }
    // Counts over all processes, by plain substring. Callers put a space before the word, as in "
    // exit ", to match the event and not part of another text.
    int count(const QString &text) const { return events().filter(text).size(); }

    // Waits until `n` event lines contain `text`; false when the bound passes.
    bool waitForLines(const QString &text, int n) const
    {
        // The condition is tested before the deadline, so lines that are already there count at
        // once. More than n lines also satisfy it; tests that need an exact number count again
        // afterwards.
        QDeadlineTimer deadline(kWaitMs);
        while (count(text) < n) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    void expectCleanExit(QProcess *process)
    {
        // waitForFinished returns false for a process that has already ended, so it may only be
        // called while the process is running. An early end is no failure here.
        if (process->state() != QProcess::NotRunning) {
            ASSERT_TRUE(process->waitForFinished(kWaitMs));
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    QTemporaryDir root_;
    QList<QProcess *> processes_;
    QHash<QProcess *, qint64> pids_;
    int restartPending_ = 0;
    bool cleanUpRun_ = true;
};

// The program starts in Chinese unless setup.ini says otherwise.
const QString kWarned = QString::fromUtf8("warned 警告|IPCQuillet已启动！");

TEST_F(ProgramRun, FirstStartRunsAndWritesItsFilesBack)
{
    writeScript("exit 0\n");
    QProcess *run = start();
    expectCleanExit(run);
    // Comparing the whole list also rules out extra events, such as a warning about another
    // instance.
    EXPECT_EQ(eventsOf(run),
              (QStringList{QStringLiteral("%1 running").arg(pidOf(run)), QStringLiteral("%1 exit 0").arg(pidOf(run))}));
    const QByteArray setup = apptest::readFile(path("app/config/setup.ini"));
    // The folder held no settings before, so these lines are defaults that the program wrote
    // itself.
    EXPECT_TRUE(setup.contains("ConfigVersion=0")) << setup.constData();
    EXPECT_TRUE(setup.contains("AutoCheckUpgrade=1"));
    EXPECT_TRUE(apptest::readFile(path("app/config/printer.ini")).contains("Copies=1"));
    EXPECT_TRUE(QFile::exists(path("app/config/quillet.db")));
    const QByteArray log = apptest::readFile(path("app/log/quilletlog"));
    EXPECT_TRUE(log.contains("(apit) build version ")) << log.constData();
    EXPECT_TRUE(log.contains("(apit) enable bc search  0"));
    EXPECT_FALSE(log.contains("580371"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path("app/log/quilletlog")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    cleanUpRun_ = false;
}

TEST_F(ProgramRun, LogFolderIsOwnerOnlyWhateverTheUmask)
{
    // A new folder, and one an earlier version made readable by others.
    const mode_t umaskBefore = ::umask(022);
    // With a umask of 022, which the child inherits, a plainly created folder gets 0777 without
    // 022, that is 0755. Finding 0700 in both rounds shows that the program sets the mode itself
    // and corrects a folder it finds too open.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "folder left open by an earlier run" : "new folder");
        // Needed in both rounds: the first run leaves a folder that is already narrowed, which
        // would hide what the second is about.
        QDir(path("app/log")).removeRecursively();
        if (existed) {
            ASSERT_TRUE(QDir().mkpath(path("app/log")));
            // Set explicitly, because the mode of a folder made by mkpath depends on the umask,
            // while chmod does not.
            ASSERT_EQ(::chmod(QFile::encodeName(path("app/log")).constData(), 0755), 0);
        }
        writeScript("exit 0\n");
        expectCleanExit(start());
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path("app/log")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ::umask(umaskBefore);
    cleanUpRun_ = false;
}

TEST_F(ProgramRun, CraftedSettingsFilesDoNotStopTheStart)
{
    // Under 1 MiB, and 3 MB: deep enough to overflow the settings parser.
    const QByteArray deep = "[Setup]\nLanguage=en_us\nX=" + apptest::nestedListValue(100000) + "\n";
    ASSERT_TRUE(apptest::writeFile(path("app/config/setup.ini"), deep));
    ASSERT_TRUE(apptest::writeFile(path("app/config/printer.ini"),
                                   "[Printer]\nCopies=5\nX=" + apptest::nestedListValue(300000) + "\n"));
    ASSERT_TRUE(apptest::writeFile(path("app/config/credentials.ini"),
                                   "[Credentials]\nX=" + apptest::nestedListValue(100000) + "\n"));
    writeScript("exit 0\n");
    QProcess *run = start();
    expectCleanExit(run);
    // The exit event shows that the program got through its whole run instead of dying in the
    // parser.
    EXPECT_EQ(eventsOf(run).filter(QStringLiteral(" exit 0")).size(), 1);
    // Exactly two files set aside are expected, although three were prepared.
    const QStringList aside = QDir(path("app/config")).entryList({QStringLiteral("*.refused-*")}, QDir::Files);
    EXPECT_EQ(aside.size(), 2) << qPrintable(aside.join(QLatin1Char(' ')));
    const QByteArray setup = apptest::readFile(path("app/config/setup.ini"));
    EXPECT_TRUE(setup.contains("ConfigVersion=")) << "written afresh at exit";
    // The default language and not the en_us of the refused file, so nothing was taken from it.
    EXPECT_TRUE(setup.contains("Language=zh_cn"));
    const QByteArray log = apptest::readFile(path("app/log/quilletlog"));
    EXPECT_TRUE(log.contains("setup.ini not read")) << log.constData();
    EXPECT_TRUE(log.contains("credentials file not read"));
    cleanUpRun_ = false;
}

TEST_F(ProgramRun, LegacySettingsMovedBeforeReading)
{
    // Placed in the child's working folder, while app/config does not exist yet. The values differ
    // from the defaults seen in other tests: en_us against zh_cn, and 5 copies against 1.
    ASSERT_TRUE(apptest::writeFile(path("work/setup.ini"), "[Setup]\nLanguage=en_us\nConfigVersion=1\nStream=1\n"));
    ASSERT_TRUE(apptest::writeFile(path("work/printer.ini"), "[Printer]\nCopies=5\n"));
    writeScript("exit 0\n");
    expectCleanExit(start());
    EXPECT_FALSE(QFile::exists(path("work/setup.ini")));
    EXPECT_FALSE(QFile::exists(path("work/printer.ini")));
    const QByteArray setup = apptest::readFile(path("app/config/setup.ini"));
    // Had the program read its settings before moving the files, it would have started with
    // defaults and written those at exit. The old values surviving the exit save prove the order.
    EXPECT_TRUE(setup.contains("Language=en_us")) << setup.constData();
    EXPECT_TRUE(setup.contains("Stream=1"));
    EXPECT_TRUE(apptest::readFile(path("app/config/printer.ini")).contains("Copies=5"));
    cleanUpRun_ = false;
}

// Runs statements on a database file through a connection of its own.
QStringList sqlRows(const QString &file, const QStringList &statements, const QString &select)
{
    QStringList rows;
    {
        // The inner block ends the query and the database object before the connection is removed
        // by name, which Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            for (const QString &sql : statements) {
                EXPECT_TRUE(query.exec(sql)) << qPrintable(sql);
            }
            // An empty select means the call only prepares the file. Otherwise the query must give
            // three columns, which are joined with a bar; a file that cannot be opened gives an
            // empty list.
            if (!select.isEmpty() && query.exec(select)) {
                while (query.next()) {
                    rows.append(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() +
                                QLatin1Char('|') + query.value(2).toString());
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return rows;
}

TEST_F(ProgramRun, PasswordsExpireAndOlderClearValuesAreProtected)
{
    const QString file = path("app/config/quillet.db");
    QDir().mkpath(path("app/config"));
    const QString recent = QDateTime::currentDateTime().addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString old = QDateTime::currentDateTime().addDays(-8).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The database is made before the program has ever run, with passwords in the clear. One row
    // is 2 days old and must stay, the other 8 days old and must be gone after the run.
    sqlRows(file,
            {QStringLiteral("CREATE TABLE DevicePassword ( SN VARCHAR(20) PRIMARY KEY, Password VARCHAR(20), "
                            "ModifyTime VARCHAR(30))"),
             QStringLiteral("INSERT INTO DevicePassword VALUES ('RECENT', 'clear-recent', '%1')").arg(recent),
             QStringLiteral("INSERT INTO DevicePassword VALUES ('OLD', 'clear-old', '%1')").arg(old)},
            QString());
    writeScript("exit 0\n");
    expectCleanExit(start());
    const QStringList rows = sqlRows(file, {}, QStringLiteral("SELECT SN, Password, ModifyTime FROM DevicePassword"));
    ASSERT_EQ(rows.size(), 1) << qPrintable(rows.join(QLatin1Char(' ')));
    const QStringList fields = rows.first().split(QLatin1Char('|'));
    EXPECT_EQ(fields.at(0), QStringLiteral("RECENT"));
    EXPECT_TRUE(fields.at(1).startsWith(QStringLiteral("qpw1:"))) << "protected at the exit save";
    EXPECT_EQ(fields.at(2), recent) << "same password: time kept";
    // Searches the bytes of the whole file, because a replaced value can remain in a part of the
    // file that no row uses any more.
    EXPECT_FALSE(apptest::readFile(file).contains("clear-recent"));
    cleanUpRun_ = false;
}

TEST_F(ProgramRun, SecondStartIsRefusedThenKilledFirstDoesNotBlock)
{
    writeScript("wait\nexit 0\nexit 0\n");
    QProcess *first = start();
    // Without this wait the second process could get there first and become the running instance,
    // and the wrong one would be refused.
    ASSERT_TRUE(waitForLines(QStringLiteral(" running"), 1));

    QProcess *second = start();
    expectCleanExit(second);
    // The refused start warns and ends normally with code 0; the exact list shows that it never
    // reached the running state.
    EXPECT_EQ(eventsOf(second), (QStringList{QStringLiteral("%1 %2").arg(pidOf(second)).arg(kWarned),
                                             QStringLiteral("%1 exit 0").arg(pidOf(second))}));
    // The refused start also wrote the settings it read.
    EXPECT_TRUE(QFile::exists(path("app/config/setup.ini")));

    // The first instance dies without cleaning up: its segment stays behind.
    ::kill(static_cast<pid_t>(pidOf(first)), SIGKILL);
    // SIGKILL cannot be caught, so no clean-up code ran. Waiting here makes sure the process is
    // gone before the third start looks for an instance.
    ASSERT_TRUE(first->waitForFinished(kWaitMs));

    QProcess *third = start();
    expectCleanExit(third);
    // A segment without a living owner must not count as an instance, so the third start runs
    // instead of warning.
    EXPECT_EQ(eventsOf(third).filter(QStringLiteral(" running")).size(), 1);
}

TEST_F(ProgramRun, EndSignalEndsLikeANormalExit)
{
    writeScript("wait\nexit 0\n");
    QProcess *running = start();
    // The signal must meet a program that is fully up, so that the test covers the orderly end and
    // not a death during startup.
    ASSERT_TRUE(waitForLines(QStringLiteral(" running"), 1));
    ::kill(static_cast<pid_t>(pidOf(running)), SIGTERM);
    // Checks for a normal exit with code 0. A process that simply died of SIGTERM would be
    // reported as a crash exit.
    expectCleanExit(running);
    EXPECT_EQ(eventsOf(running).filter(QStringLiteral(" exit 0")).size(), 1);
    EXPECT_TRUE(apptest::readFile(path("app/config/setup.ini")).contains("ConfigVersion"));
    EXPECT_TRUE(apptest::readFile(path("app/log/quilletlog")).contains("(apit) end requested by signal 15"));
}

TEST_F(ProgramRun, TwoStartsAtOnceMakeOneInstance)
{
    // Both lines say wait, so whichever process becomes the instance stays alive. Which one wins
    // is left open.
    writeScript("wait\nwait\n");
    QProcess *a = start();
    QProcess *b = start();
    QProcess *refused = nullptr;
    QDeadlineTimer deadline(kWaitMs);
    // The two are polled in turn for 20 ms each. Waiting for one alone could mean sitting out the
    // full bound on the winner, which does not end.
    while (!refused && !deadline.hasExpired()) {
        if (a->waitForFinished(20)) {
            refused = a;
        } else if (b->waitForFinished(20)) {
            refused = b;
        }
    }
    ASSERT_NE(refused, nullptr);
    expectCleanExit(refused);
    // The refused process may be finished before the winner has logged that it runs, so the count
    // below needs this wait first.
    ASSERT_TRUE(waitForLines(QStringLiteral(" running"), 1));
    EXPECT_EQ(count(QStringLiteral(" running")), 1);
    EXPECT_EQ(count(kWarned), 1);
    EXPECT_EQ(eventsOf(refused).filter(kWarned).size(), 1);
}

TEST_F(ProgramRun, LockFileHeldElsewhereRefusesTheStart)
{
    writeScript("exit 0\nexit 0\n");
    // This run only serves to create the lock file, which stays after the exit. Its name is then
    // found by pattern instead of being fixed in the test.
    expectCleanExit(start());
    const QStringList locks = QDir(path("run")).entryList({QStringLiteral("IPC_QUILLET_*.lock")}, QDir::Files);
    ASSERT_EQ(locks.size(), 1);

    plat::InstanceLock held;
    // The test process takes the lock itself. No other instance is running at this point, so the
    // refusal below can only come from the lock.
    ASSERT_EQ(held.acquire(QFile::encodeName(path("run/") + locks.first()).toStdString()),
              plat::InstanceLockResult::Acquired);
    QProcess *refused = start();
    expectCleanExit(refused);
    EXPECT_EQ(eventsOf(refused).filter(kWarned).size(), 1);
    // Released before TearDown, whose clean-up run would otherwise be refused as well.
    held.release();
}

TEST_F(ProgramRun, ExitCode773StartsTheProgramAgain)
{
    writeScript("exit 773\nexit 0\n");
    QProcess *first = start();
    // The process itself ends with code 0 although its event line says 773: that number is the
    // result inside the program which asks for the restart.
    expectCleanExit(first);
    // Set before the assertion, so TearDown still waits for the detached process if the assertion
    // ends the test early.
    restartPending_ = 2;
    ASSERT_TRUE(waitForLines(QStringLiteral(" exit "), 2));
    const QStringList all = events();
    // Four lines in a fixed order: the first process logs its exit before its successor logs that
    // it runs, so the two do not overlap as instances.
    ASSERT_EQ(all.size(), 4) << qPrintable(all.join(QLatin1Char('\n')));
    EXPECT_EQ(all.at(0), QStringLiteral("%1 running").arg(pidOf(first)));
    EXPECT_EQ(all.at(1), QStringLiteral("%1 exit 773").arg(pidOf(first)));
    // The new process is another one, and it is the first instance.
    EXPECT_FALSE(all.at(2).startsWith(QString::number(pidOf(first))));
    EXPECT_TRUE(all.at(2).endsWith(QStringLiteral(" running")));
    EXPECT_TRUE(all.at(3).endsWith(QStringLiteral(" exit 0")));
}

TEST_F(ProgramRun, CrashLeavesAReportAndNoStaleInstance)
{
    writeScript("crash\nexit 0\n");
    QProcess *crashing = start();
    ASSERT_TRUE(crashing->waitForFinished(kWaitMs));
    // Writing the report must not hide the crash: the process still has to end by the signal, not
    // with an exit code.
    EXPECT_EQ(crashing->exitStatus(), QProcess::CrashExit);

    const QStringList dumps = QDir(path("app/crashdir")).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    // The name is made of date and time down to the second, joined by hyphens, with nothing else
    // before the ending.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.dmp$"))
                    .match(dumps.first())
                    .hasMatch())
        << qPrintable(dumps.first());
    const QString dumpPath = path("app/crashdir/") + dumps.first();
    const QByteArray report = apptest::readFile(dumpPath);
    EXPECT_TRUE(report.contains("signal 11 (SEGV)")) << report.left(400).constData();
    EXPECT_TRUE(report.contains("backtrace:"));
    EXPECT_TRUE(report.contains("memory map:"));
    EXPECT_TRUE(report.contains("ipcquillet_scripted")) << "the program's own frames and mappings";
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dumpPath).constData(), &st), 0);
    // A report with a backtrace and memory map is for the owner alone, like the log file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QProcess *next = start();
    expectCleanExit(next);
    // The crashed process could not end in order, yet the next start must run as the first
    // instance and not be refused.
    EXPECT_EQ(eventsOf(next).filter(QStringLiteral(" running")).size(), 1);
    cleanUpRun_ = false;
}

} // namespace
