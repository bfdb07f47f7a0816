// Lock files beside a document, and record locks on it as the kernel lists
// them in /proc/locks.
#include "file_lock_probe.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace paneworks
{

namespace
{

bool hasOfficeLockFile(const QFileInfo &info)
{
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    // LibreOffice writes ".~lock.<name>#"; the other office suites write
    // "~$<name>" (long names lose their first two characters).
    const QString candidates[] = {folder + QStringLiteral(".~lock.") + name + QLatin1Char('#'),
                                  folder + QStringLiteral("~$") + name, folder + QStringLiteral("~$") + name.mid(2)};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return true;
        }
    }
    return false;
}

// One line of /proc/locks: whether it is a record lock on the file (device,
// inode) that a process other than ownPid holds.
bool recordLockHeldByOther(const char *locksLine, unsigned long long device, unsigned long long inode, long ownPid)
{
    // "<n>: POSIX  ADVISORY  WRITE <pid> <major>:<minor>:<inode> <start> <end>";
    // a waiter's line has "->" after the number and holds nothing.
    char kind[16] = {};
    char mode[16] = {};
    char access[16] = {};
    long pid = 0;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long long lockInode = 0;
    const char *fields = std::strchr(locksLine, ':');
    if (!fields || std::strstr(locksLine, "->")) {
        return false;
    }
    if (std::sscanf(fields + 1, " %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor,
                    &lockInode) != 7) {
        return false;
    }
    if (makedev(major, minor) != device || lockInode != inode) {
        return false;
    }
    // The process's own POSIX locks are no other program's; open-file-
    // description locks name no process and count as another's, as a
    // conflicting-lock test would see them.
    if (std::strcmp(kind, "POSIX") == 0) {
        return pid != ownPid;
    }
    return std::strcmp(kind, "OFDLCK") == 0;
}

bool hasForeignRecordLock(const QString &path)
{
    // Opening and closing the file here would drop every POSIX lock this
    // process holds on it (an SQLite database's among them): the kernel's
    // list of locks is read instead.
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    FILE *locks = std::fopen("/proc/locks", "re");
    if (!locks) {
        return false;
    }
    const long ownPid = static_cast<long>(::getpid());
    char line[256];
    bool held = false;
    while (!held && std::fgets(line, sizeof line, locks)) {
        held = recordLockHeldByOther(line, st.st_dev, st.st_ino, ownPid);
    }
    std::fclose(locks);
    return held;
}

} // namespace

bool fileHeldByAnotherProgram(const QString &fileName)
{
    const QFileInfo info(fileName);
    return hasOfficeLockFile(info) || hasForeignRecordLock(info.absoluteFilePath());
}

} // namespace paneworks
