#include "FileAppender.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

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
    const QFileInfo info(m_fileName);
    QDir().mkpath(info.absolutePath());
    m_file.setFileName(m_fileName);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_openFailureReported = false;
        return true;
    }
    // Said once per failing run, not once per message.
    if (!m_openFailureReported) {
        m_openFailureReported = true;
        std::fprintf(stderr, "cannot open log file %s: %s\n", qPrintable(m_fileName), qPrintable(m_file.errorString()));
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

void FileAppender::append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                          const char *function, const char *category, const QString &message)
{
    if (!openFile())
        return;
    writeToFile(formattedString(timeStamp, level, file, line, function, category, message));
}
