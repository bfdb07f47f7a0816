// File helpers against a real temporary folder: names, the open-file test
// (lock files, record locks held by another process, and this process's own
// SQLite locks left in place), copies, removal,
// sizes, listings, run logs and a file dialog answered through the seam.
#include "gui_test_environment.h"
#include "quihelper.h"
#include "quimodal_seam.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Creates the parent folders as well and replaces an existing file. The content is on disk when
// this returns, because the QFile closes on leaving. ASSERT_TRUE needs a void function and leaves
// just this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(QUIHelperFiles, FolderAndFileNames)
{
    // The path is cut at the last "/". Without one it comes back whole, and a backslash does not
    // count as a separator. "/b" has nothing before its slash, hence the empty folder.
    const struct {
        QString path, folder;
    } cases[] = {
        {QStringLiteral("C:/a/b.txt"), QStringLiteral("C:/a")},
        {QStringLiteral("C:/a/"), QStringLiteral("C:/a")},
        {QStringLiteral("b.txt"), QStringLiteral("b.txt")},
        {QStringLiteral("/b"), QString()},
        {QStringLiteral("C:\\a\\b.txt"), QStringLiteral("C:\\a\\b.txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(QUIHelper::folderName(c.path), c.folder);
    }
    EXPECT_EQ(QUIHelper::getFileNameWithExtension(QStringLiteral("/x/y/plan.xlsx")), QStringLiteral("plan.xlsx"));
}

TEST(QUIHelperFiles, OpenedByLockFilesBesideIt)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("cameras.xlsx"));
    EXPECT_TRUE(QUIHelper::isFileOpened(book)) << "a missing file counts as opened";
    writeFile(book, "data");
    EXPECT_FALSE(QUIHelper::isFileOpened(book));
    EXPECT_TRUE(QFile::exists(book)) << "the file keeps its name";

    // Three naming patterns for "cameras.xlsx": the whole name between ".~lock." and "#", the
    // whole name after "~$", and "~$" in place of the first two letters.
    const QString locks[] = {dir.filePath(QStringLiteral(".~lock.cameras.xlsx#")),
                             dir.filePath(QStringLiteral("~$cameras.xlsx")),
                             dir.filePath(QStringLiteral("~$meras.xlsx"))};
    // Each lock file is put there alone and removed again, so every pattern is shown to be
    // recognised by itself and to stop counting once it is gone.
    for (const QString &lock : locks) {
        SCOPED_TRACE(lock.toStdString());
        writeFile(lock, "user");
        EXPECT_TRUE(QUIHelper::isFileOpened(book));
        QFile::remove(lock);
        EXPECT_FALSE(QUIHelper::isFileOpened(book));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cameras.xlsx")})
        << "nothing was moved or left behind";
}

TEST(QUIHelperFiles, OpenedWhileAnotherProcessHoldsARecordLock)
{
    // Both kinds of record lock another program may hold.
    const struct {
        const char *what;
        int command;
    } kinds[] = {{"POSIX lock", F_SETLK}, {"open-file-description lock", F_OFD_SETLK}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.what);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("plan.xlsx"));
        writeFile(book, "data");
        // Encoded before the fork, so that the child has little to do but system calls.
        const QByteArray nativePath = QFile::encodeName(book);
        // The child reports through this pipe once it has tried to lock. The parent's read blocks
        // until then, so the probe cannot run before the lock is in place.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // A separate process is needed because a POSIX record lock does not conflict with other
        // requests from the process that holds it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opened in the child, so that the lock and its descriptor belong to that process
            // alone. The child then sleeps in pause() and keeps the lock until it is killed.
            const int fd = ::open(nativePath.constData(), O_RDWR);
            // Zeroed on purpose: start 0 and length 0 mean the whole file, and F_OFD_SETLK demands
            // that l_pid is 0.
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char ok = (fd >= 0 && ::fcntl(fd, kind.command, &lock) == 0) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            _exit(0);
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, '1');
        EXPECT_TRUE(QUIHelper::isFileOpened(book));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // Asked only after waitpid(), since the lock lasts until the killed child has really
        // ended.
        EXPECT_FALSE(QUIHelper::isFileOpened(book)) << "the lock ended with its process";
    }
}

// The process that holds a record lock conflicting with a whole-file write
// lock on `path`, as another process sees it; 0 when there is none.
pid_t lockHolderSeenFromAnotherProcess(const QByteArray &path)
{
    int channel[2];
    if (pipe(channel) != 0) {
        // -1 stands for a failed enquiry, kept apart from 0, which means that nobody holds a lock.
        return -1;
    }
    // F_GETLK does not report locks of the calling process, so a child has to ask. It also keeps
    // the caller's locks intact: closing any descriptor of a file drops all POSIX record locks the
    // closing process has on it.
    const pid_t child = fork();
    if (child == 0) {
        pid_t holder = -1;
        const int fd = ::open(path.constData(), O_RDONLY);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0) {
            // F_GETLK overwrites the request with the lock in the way, or sets just the type to
            // F_UNLCK when there is none.
            holder = probe.l_type == F_UNLCK ? 0 : probe.l_pid;
        }
        (void)!::write(channel[1], &holder, sizeof holder);
        _exit(0);
    }
    pid_t holder = -1;
    // The order of the tests matters: after a failed fork nobody writes, and the read would block
    // for ever because this process still holds the writing end.
    if (child < 0 || ::read(channel[0], &holder, sizeof holder) != sizeof holder) {
        holder = -1;
    }
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    ::close(channel[0]);
    ::close(channel[1]);
    return holder;
}

// SQLite guards the database with POSIX record locks, which vanish as soon as their process closes
// any descriptor of that file. A probe that simply opened and closed it would silently unlock the
// database, so the lock is looked at from outside before and after the probe.
TEST(QUIHelperFiles, ProbingLeavesThisProcesssDatabaseLocksInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devices.db"));
    const QByteArray nativePath = QFile::encodeName(path);
    const QString connection = QStringLiteral("lock-probe");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("create table device (sn text)")));
        // Takes the exclusive lock at once and keeps it until the commit below, so it is held
        // throughout the probe.
        ASSERT_TRUE(query.exec(QStringLiteral("begin exclusive")));
        ASSERT_TRUE(query.exec(QStringLiteral("insert into device values ('A1')")));
        ASSERT_EQ(lockHolderSeenFromAnotherProcess(nativePath), ::getpid()) << "SQLite holds its lock";

        EXPECT_FALSE(QUIHelper::isFileOpened(path)) << "this process's own lock is no other program's";
        EXPECT_EQ(lockHolderSeenFromAnotherProcess(nativePath), ::getpid()) << "the probe kept the lock";

        EXPECT_TRUE(query.exec(QStringLiteral("commit")));
        query.finish();
        db.close();
    }
    // Called after the inner block, when the database and query objects are gone; Qt warns about a
    // connection removed while still in use.
    QSqlDatabase::removeDatabase(connection);
}

TEST(QUIHelperFiles, CopyOntoReadOnlyTargetKeepsItsContentAndMakesItWritable)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    const QString target = dir.filePath(QStringLiteral("target.db"));
    writeFile(source, "new");
    writeFile(target, "old");
    // Read-only for the owner and closed to everybody else, so the write permission found later
    // can only come from copyFile().
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    // True although nothing is copied: the existing target counts as success.
    EXPECT_TRUE(QUIHelper::copyFile(source, target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the owner can still read it";
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::WriteOwner);

    // The counterpart: with no target there, the content is really copied.
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    EXPECT_TRUE(QUIHelper::copyFile(source, fresh));
    QFile copy(fresh);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("new"));
}

TEST(QUIHelperFiles, DeleteDirectoryEmptiesButKeepsHiddenEntriesAndLinkTargets)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("keep.txt")), "keep");
    const QString top = dir.filePath(QStringLiteral("top"));
    writeFile(top + QStringLiteral("/a.txt"), "a");
    writeFile(top + QStringLiteral("/sub/deeper/b.txt"), "b");
    // The hidden file is left alone, and so its folder has to stay too, as a folder that is not
    // empty cannot be removed.
    writeFile(top + QStringLiteral("/hidden/.secret"), "s");
    ASSERT_TRUE(QFile::link(outside.path(), top + QStringLiteral("/link")));

    QUIHelper::deleteDirectory(top);
    EXPECT_TRUE(QDir(top).exists());
    EXPECT_TRUE(QFile::exists(top + QStringLiteral("/hidden/.secret")));
    EXPECT_FALSE(QFile::exists(top + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QDir(top + QStringLiteral("/sub")).exists());
    // exists() follows links, so false could also mean a lost target. The next check rules that
    // out: the file behind the link is still there.
    EXPECT_FALSE(QFileInfo::exists(top + QStringLiteral("/link")));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))))
        << "a link to a folder is removed, not followed";
    // A folder that does not exist has to be accepted quietly.
    QUIHelper::deleteDirectory(dir.filePath(QStringLiteral("missing")));
}

TEST(QUIHelperFiles, SizesAndListings)
{
    QTemporaryDir dir;
    EXPECT_EQ(QUIHelper::getDirFileSize(dir.path()), 0u);
    EXPECT_EQ(QUIHelper::getDirFileSize(dir.filePath(QStringLiteral("missing"))), 0u);
    writeFile(dir.filePath(QStringLiteral("b.txt")), "12345");
    writeFile(dir.filePath(QStringLiteral("a.txt")), "12");
    writeFile(dir.filePath(QStringLiteral("s/c.txt")), "123");
    // 5 + 2 + 3 bytes: subfolders are counted too.
    EXPECT_EQ(QUIHelper::getDirFileSize(dir.path()), 10u);

    // The list starts with an entry to show that results are appended. Files come sorted by name,
    // a before b although b was written first, and the subfolder's file follows those of the
    // folder itself.
    QStringList files{QStringLiteral("already")};
    QUIHelper::traverseFiles(dir.path(), files);
    const QString root = QDir(dir.path()).absolutePath();
    EXPECT_EQ(files, (QStringList{QStringLiteral("already"), root + QStringLiteral("/a.txt"),
                                  root + QStringLiteral("/b.txt"), root + QStringLiteral("/s/c.txt")}));
}

TEST(QUIHelperFiles, RunLogsAppendToTheMonthFile)
{
    const QString folder = QStringLiteral("log");
    // The log folder has to exist beforehand, because the writers do not create it, as the last
    // check of this test shows.
    QDir(QUIHelper::appPath()).mkpath(folder);
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    const QString infoFile =
        QStringLiteral("%1/log/%2_runinfo_%3.txt").arg(QUIHelper::appPath(), QUIHelper::appName(), month);
    // Lines are appended, so a file left by an earlier run in the same month would upset the line
    // count below.
    QFile::remove(infoFile);
    QUIHelper::writeInfo(QStringLiteral("not written"), false, folder);
    EXPECT_FALSE(QFile::exists(infoFile));
    QUIHelper::writeInfo(QStringLiteral("started"), true, folder);
    QUIHelper::writeInfo(QStringLiteral("again"), true, folder);
    QUIHelper::writeError(QStringLiteral("failed"), true, folder);
    QFile file(infoFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines ending in "\r\n" split into three parts, the last one empty. The error text is not
    // among them, as it goes to a file of its own.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("  started\r"));
    // The date and time take 10 + 1 + 8 = 19 characters, so the two spaces before the text start
    // at index 19.
    EXPECT_EQ(lines[0].indexOf("  started"), 19) << "yyyy-MM-dd HH:mm:ss first";
    EXPECT_TRUE(lines[1].endsWith("  again\r"));
    // Neither the group nor others may read the log.
    EXPECT_EQ(QFile::permissions(infoFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(QFile::exists(
        QStringLiteral("%1/log/%2_runerror_%3.txt").arg(QUIHelper::appPath(), QUIHelper::appName(), month)));

    QUIHelper::writeInfo(QStringLiteral("no folder"), true, QStringLiteral("nosuchfolder"));
    EXPECT_FALSE(QDir(QUIHelper::appPath() + QStringLiteral("/nosuchfolder")).exists());
}

TEST(QUIHelperFiles, OpenDialogAnsweredThroughTheSeam)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("fw.rom")), "rom");
    // These texts are shared by the whole process: the first labels the accept button, and the
    // empty ones leave Qt's labels in place. The last line of the test sets them back.
    QUIHelper::initOpenFileDialog(QStringLiteral("Open it"), QString(), QString(), QString(), QString());
    QString title;
    QString accept;
    // Plays the user: it inspects the dialog, picks the file and returns the dialog's result code.
    // It refers to local variables, so it must not stay installed beyond this test.
    QUIModalSeam::setAnswerer([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        EXPECT_NE(files, nullptr);
        title = dialog->windowTitle();
        accept = files->labelText(QFileDialog::Accept);
        EXPECT_FALSE(files->labelText(QFileDialog::Reject).isEmpty()) << "unset texts keep Qt's own";
        EXPECT_EQ(dialog->size(), QSize(700, 500));
        files->selectFile(dir.filePath(QStringLiteral("fw.rom")));
        return int(QDialog::Accepted);
    });
    const QString chosen = QUIHelper::getOpenFileName(QStringLiteral("Firmware"), QStringLiteral("ROM (*.rom)"),
                                                      dir.path(), nullptr, 700, 500);
    EXPECT_EQ(title, QStringLiteral("Firmware"));
    EXPECT_EQ(accept, QStringLiteral("Open it"));
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("fw.rom"));

    // A cancelled dialog has to give an empty path, not the folder it started in.
    QUIModalSeam::setAnswerer([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_TRUE(QUIHelper::getExistingDirectory(dir.path()).isEmpty());
    QUIModalSeam::setAnswerer(nullptr);
    QUIHelper::initOpenFileDialog(QString(), QString(), QString(), QString(), QString());
}

} // namespace
