#ifndef QUILLET_FILE_APPENDER_H
#define QUILLET_FILE_APPENDER_H
// Appends formatted lines to one file (UTF-8), flushed after every message.
// The file and its folder are created on first write, readable by their owner
// only (file 0600, folder 0700); when the file cannot be opened, messages are
// dropped and the failure is said once on standard error.
#include "AbstractStringAppender.h"

#include <QFile>

#include <mutex>

class QUILLET_LOGGER_EXPORT FileAppender : public AbstractStringAppender
{
  public:
    explicit FileAppender(const QString &fileName = QString());
    ~FileAppender() override;

    QString fileName() const;
    void setFileName(const QString &fileName);
    // Closes the file; the next message opens it again.
    void closeFile();

  protected:
    void append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line, const char *function,
                const char *category, const QString &message) override;
    // For subclasses, with the appender's write lock held.
    bool openFile();
    void writeToFile(const QString &text);
    // Bytes in the open file, or 0 when none is open.
    qint64 openFileSize() const;

  private:
    mutable std::mutex m_fileMutex;
    QString m_fileName;
    QFile m_file;
    bool m_openFailureReported = false;
};

#endif
