/*
 * Carries the source position, level and category of one log statement to the logger. The printf
 * and QString forms write at once, while the stream form collects text that the destructor sends
 * as a single message.
 */
#include "Logger.h"

#include <cstdarg>

MessageLogger::MessageLogger(Logger *logger, Logger::LogLevel level, const char *file, int line, const char *function,
                             const char *category)
    : m_logger(logger), m_level(level), m_file(file), m_line(line), m_function(function), m_category(category)
{
}

MessageLogger::~MessageLogger()
{
    // Tests the flag rather than the text, so a stream given no items still logs an empty message.
    if (!m_streamUsed)
        return;
    // QDebug leaves a separating blank after the last item.
    if (m_streamText.endsWith(QLatin1Char(' ')))
        m_streamText.chop(1);
    m_logger->write(m_level, m_file, m_line, m_function, m_category, m_streamText);
}

void MessageLogger::write(const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    const QString message = format ? QString::vasprintf(format, args) : QString();
    va_end(args);
    m_logger->write(m_level, m_file, m_line, m_function, m_category, message);
}

void MessageLogger::write(const QString &message) const
{
    m_logger->write(m_level, m_file, m_line, m_function, m_category, message);
}

QDebug MessageLogger::write()
{
    m_streamUsed = true;
    // The returned QDebug writes into this object's string, so it must not outlive the
    // MessageLogger.
    return QDebug(&m_streamText);
}
