#ifndef QUILLET_LOGGER_H
#define QUILLET_LOGGER_H
// The process-wide logger: messages carry time, level, source position and an
// optional category, and are handed to the registered appenders.
//
//   LOG_CATEGORY("camwire")            // once, at file scope, after the includes
//   LOG_INFO("(tag) opened %d", n);    // printf style
//   LOG_ERROR() << "(tag) failed" << code; // stream style (QDebug)
//
// A message with a category goes to the appenders registered for that
// category; a message without one, or one whose category has no appender of
// its own, goes to the general appenders. Fatal is a level like the others:
// logging it does not end the process.
#include "quillet_logger_export.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <memory>

class AbstractAppender;

class QUILLET_LOGGER_EXPORT Logger
{
  public:
    enum LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

    Logger();
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // The instance shared by the whole process; never destroyed, so threads
    // still logging during exit stay safe.
    static Logger *globalInstance();

    static QString levelToString(LogLevel level);
    static LogLevel levelFromString(const QString &text);

    // Appenders are not owned: they must outlive their registration (the
    // program keeps them for the life of the process). Registering the same
    // appender twice in one list has no further effect.
    void registerAppender(AbstractAppender *appender);
    void registerCategoryAppender(const QString &category, AbstractAppender *appender);
    // Takes the appender out of the general and every category list.
    void removeAppender(AbstractAppender *appender);

    void write(const QDateTime &timeStamp, LogLevel level, const char *file, int line, const char *function,
               const char *category, const QString &message);
    void write(LogLevel level, const char *file, int line, const char *function, const char *category,
               const QString &message);

  private:
    struct Private;
    std::unique_ptr<Private> d;
};

QUILLET_LOGGER_EXPORT Logger *cuteLoggerInstance();
#define cuteLogger cuteLoggerInstance()

// Collects one message and writes it to the logger. Used through the LOG_*
// macros: `write(fmt, ...)` writes at once; `write()` returns a QDebug whose
// text is written when the statement ends.
class QUILLET_LOGGER_EXPORT MessageLogger
{
  public:
    MessageLogger(Logger *logger, Logger::LogLevel level, const char *file, int line, const char *function,
                  const char *category = nullptr);
    ~MessageLogger();
    MessageLogger(const MessageLogger &) = delete;
    MessageLogger &operator=(const MessageLogger &) = delete;

    void write(const char *format, ...) const Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    void write(const QString &message) const;
    QDebug write();

  private:
    Logger *m_logger;
    Logger::LogLevel m_level;
    const char *m_file;
    int m_line;
    const char *m_function;
    const char *m_category;
    QString m_streamText;
    bool m_streamUsed = false;
};

// File category lookup: the default below answers "no category"; LOG_CATEGORY
// declares a better-matching overload in the including file, which the macros
// then find by ordinary unqualified lookup.
namespace quillet_logger_detail
{
struct CategoryTagDefault {
};
struct CategoryTag : CategoryTagDefault {
};
} // namespace quillet_logger_detail

inline const char *quilletLogFileCategory(quillet_logger_detail::CategoryTagDefault)
{
    return nullptr;
}

#define LOG_CATEGORY(category)                                                                                         \
    static inline const char *quilletLogFileCategory(quillet_logger_detail::CategoryTag)                               \
    {                                                                                                                  \
        return category;                                                                                               \
    }

#define QUILLET_LOG_FILE_CATEGORY quilletLogFileCategory(quillet_logger_detail::CategoryTag{})

#define QUILLET_LOG_AT(level, category)                                                                                \
    MessageLogger(cuteLoggerInstance(), level, __FILE__, __LINE__, Q_FUNC_INFO, category).write

#define LOG_TRACE QUILLET_LOG_AT(Logger::Trace, QUILLET_LOG_FILE_CATEGORY)
#define LOG_DEBUG QUILLET_LOG_AT(Logger::Debug, QUILLET_LOG_FILE_CATEGORY)
#define LOG_INFO QUILLET_LOG_AT(Logger::Info, QUILLET_LOG_FILE_CATEGORY)
#define LOG_WARNING QUILLET_LOG_AT(Logger::Warning, QUILLET_LOG_FILE_CATEGORY)
#define LOG_ERROR QUILLET_LOG_AT(Logger::Error, QUILLET_LOG_FILE_CATEGORY)
#define LOG_FATAL QUILLET_LOG_AT(Logger::Fatal, QUILLET_LOG_FILE_CATEGORY)

// Explicit category, whatever the file's own.
#define LOG_CTRACE(category) QUILLET_LOG_AT(Logger::Trace, category)
#define LOG_CDEBUG(category) QUILLET_LOG_AT(Logger::Debug, category)
#define LOG_CINFO(category) QUILLET_LOG_AT(Logger::Info, category)
#define LOG_CWARNING(category) QUILLET_LOG_AT(Logger::Warning, category)
#define LOG_CERROR(category) QUILLET_LOG_AT(Logger::Error, category)
#define LOG_CFATAL(category) QUILLET_LOG_AT(Logger::Fatal, category)

#endif
