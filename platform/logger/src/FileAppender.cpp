#include "FileAppender.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

FileAppender::FileAppender(const QString &fileName) : m_fileName(fileName) {}

FileAppender::~FileAppender()
{
    closeFile();
}

QString FileAppender::fileName() const
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    return m_fileName;
}

void FileAppender::setFileName(const QString &fileName)
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    if (fileName == m_fileName)
        return;
    if (m_file.isOpen())
        m_file.close();
    m_fileName = fileName;
}

void FileAppender::closeFile()
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    if (m_file.isOpen())
        m_file.close();
}

bool FileAppender::openFile()
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    if (m_file.isOpen())
        return true;
    if (m_fileName.isEmpty())
        return false;
    // The log holds device data (addresses, serial numbers, user names):
    // only its owner may read it. A folder made here is 0700, the file 0600
    // from the moment it exists; a folder that already exists is left as it is.
    const QFileInfo info(m_fileName);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    m_file.setFileName(m_fileName);
    const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    QString error;
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        // A file left by an earlier version may be readable by others.
        struct stat status {
        };
        if (::fstat(fd, &status) == 0 && (status.st_mode & 0077) != 0)
            ::fchmod(fd, status.st_mode & 0700);
        if (m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
            m_openFailureReported = false;
            return true;
        }
        error = m_file.errorString();
        ::close(fd);
    }
    // Said once per failing run, not once per message.
    if (!m_openFailureReported) {
        m_openFailureReported = true;
        std::fprintf(stderr, "cannot open log file %s: %s\n", qPrintable(m_fileName), qPrintable(error));
    }
    return false;
}

void FileAppender::writeToFile(const QString &text)
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    if (!m_file.isOpen())
        return;
    m_file.write(text.toUtf8());
    m_file.flush();
}

qint64 FileAppender::openFileSize() const
{
    std::lock_guard<std::mutex> locker(m_fileMutex);
    return m_file.isOpen() ? m_file.size() : 0;
}

void FileAppender::append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                          const char *function, const char *category, const QString &message)
{
    if (!openFile())
        return;
    writeToFile(formattedString(timeStamp, level, file, line, function, category, message));
}
