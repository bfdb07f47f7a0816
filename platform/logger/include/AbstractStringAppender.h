#ifndef QUILLET_ABSTRACT_STRING_APPENDER_H
#define QUILLET_ABSTRACT_STRING_APPENDER_H
// Appender that renders each message as text from a format with placeholders:
//   %{time}            ISO 8601 local time      %{time}{yyyy-MM-dd HH:mm:ss.zzz}
//   %{type}            Trace/Debug/Info/Warning/Error/Fatal
//   %{category}        the message's category (empty without one)
//   %{line} %{file} %{function} %{message} %{threadid} %{pid}
// A width follows a colon: %{type:-5} pads to 5 on the right (left-justified),
// %{line:4} pads to 4 on the left. Text is never cut.
//
// Two formats: the plain one for messages without a category, the category
// format for messages with one (defaults to the plain format until set).
#include "AbstractAppender.h"

#include <shared_mutex>

class QUILLET_LOGGER_EXPORT AbstractStringAppender : public AbstractAppender
{
  public:
    AbstractStringAppender();
    ~AbstractStringAppender() override;

    QString format() const;
    void setFormat(const QString &format);
    QString categoryFormat() const;
    void setCategoryFormat(const QString &format);

    static QString stripFunctionName(const char *function);

  protected:
    QString formattedString(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                            const char *function, const char *category, const QString &message) const;

  private:
    mutable std::shared_mutex m_formatLock;
    QString m_format;
    QString m_categoryFormat;
    bool m_categoryFormatSet = false;
};

#endif
