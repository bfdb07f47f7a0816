/*
 * Writes each formatted line to stderr in the local 8-bit encoding, passing the length explicitly
 * so that embedded zero bytes do not cut it, and flushes after every message.
 */
#include "ConsoleAppender.h"

#include <cstdio>

ConsoleAppender::ConsoleAppender() = default;

ConsoleAppender::~ConsoleAppender() = default;

void ConsoleAppender::append(const QDateTime &timeStamp, Logger::LogLevel level, const char *file, int line,
                             const char *function, const char *category, const QString &message)
{
    const QByteArray text = formattedString(timeStamp, level, file, line, function, category, message).toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}
