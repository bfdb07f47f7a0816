// Lock files beside a document and fcntl record locks on it.
#include "file_lock_probe.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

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

bool hasForeignRecordLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace

bool fileHeldByAnotherProgram(const QString &fileName)
{
    const QFileInfo info(fileName);
    return hasOfficeLockFile(info) || hasForeignRecordLock(info.absoluteFilePath());
}

} // namespace paneworks
