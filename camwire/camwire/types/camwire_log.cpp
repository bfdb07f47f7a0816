/*
 * Takes the library's log calls and passes them to the application logger or, without one, to Qt's
 * message handler. A formatted call is first turned into a QString and then takes the same path as
 * a plain one: the tap sees it, the repeat limiter decides which lines go on, and those are
 * emitted. The tap and the clock are atomics shared by the whole process, so they can be exchanged
 * while other threads are logging. A separate helper makes raw bytes printable for use in a
 * message.
 */
#include "camwire_log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "log_repeat_limiter.h"
#include "tick/plat_tick.h"

#ifdef CAMWIRE_HAVE_LOGGER
#include "Logger.h"
#else
#include <QMessageLogger>
#endif

namespace camwire
{
namespace
{

std::atomic<LogTap> g_tap{nullptr};
std::atomic<LogClock> g_clock{nullptr};

// Leaked on purpose: library threads may log until the process ends.
LogRepeatLimiter &limiter()
{
    static auto *instance = new LogRepeatLimiter();
    return *instance;
}

uint64_t nowMs()
{
    // The pointer is loaded once and that copy is both tested and called, so a clock removed by
    // another thread in between cannot lead to a null call.
    if (LogClock clock = g_clock.load())
        return clock();
    return plat::tickMs();
}

constexpr const char *kCategory = "camwire";

#ifdef CAMWIRE_HAVE_LOGGER
void emitLine(LogLevel level, const char *file, int line, const char *function, const QString &message)
{
    // Indexed by the number of the level without a range test, so the order here must follow
    // LogLevel.
    static const Logger::LogLevel kLevels[] = {Logger::Trace,   Logger::Debug, Logger::Info,
                                               Logger::Warning, Logger::Error, Logger::Fatal};
    cuteLoggerInstance()->write(kLevels[static_cast<int>(level)], file, line, function, kCategory, message);
}
#else
// Without the application logger the lines go to Qt's message handler.
void emitLine(LogLevel level, const char *file, int line, const char *function, const QString &message)
{
    QMessageLogger logger(file, line, function, kCategory);
    // The text is passed as an argument to "%s" and never as the format, so a percent sign in a
    // message is printed as it stands.
    const QByteArray text = message.toUtf8();
    switch (level) {
    case LogLevel::Trace:
    case LogLevel::Debug:
        logger.debug("%s", text.constData());
        break;
    case LogLevel::Info:
        logger.info("%s", text.constData());
        break;
    case LogLevel::Warning:
        logger.warning("%s", text.constData());
        break;
    case LogLevel::Error:
    case LogLevel::Fatal:
        // Fatal lines are logged as errors: a library never ends the process.
        logger.critical("%s", text.constData());
        break;
    }
}
#endif

} // namespace

void setLogTap(LogTap tap)
{
    g_tap.store(tap);
}

void setLogClock(LogClock clock)
{
    g_clock.store(clock);
    // Dropped after the new clock is in place, since times taken from two different clocks cannot
    // be compared.
    limiter().clear();
}

void logWrite(LogLevel level, const char *file, int line, const char *function, const QString &message)
{
    // Comes before the limiter, so the tap also gets repeated lines that may not be emitted.
    if (LogTap tap = g_tap.load())
        tap(level, message);
    std::vector<LogRepeatLimiter::Line> lines;
    limiter().filter(LogRepeatLimiter::Line{level, file, line, function, message}, nowMs(), lines);
    for (const LogRepeatLimiter::Line &l : lines)
        emitLine(l.level, l.file, l.line, l.function, l.message);
}

void logWritef(LogLevel level, const char *file, int line, const char *function, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QString message = QString::vasprintf(format, args);
    va_end(args);
    logWrite(level, file, line, function, message);
}

QString escapeForLog(const char *text, std::size_t length, std::size_t maxChars)
{
    if (text == nullptr)
        return QStringLiteral("(null)");
    static const char hex[] = "0123456789abcdef";
    QString out;
    const std::size_t n = strnlen(text, length);
    for (std::size_t i = 0; i < n; ++i) {
        // Tested before a character is added, and an escape adds up to four, so the result can
        // pass maxChars. With maxChars 5, "abcd", a byte 0x01 and "z" give abcd\x01 and then the
        // dots, 11 characters in all.
        if (static_cast<std::size_t>(out.size()) >= maxChars) {
            out += QStringLiteral("...");
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        default:
            // Each byte stands alone, so a multi-byte UTF-8 character becomes several escapes;
            // byte 0x9f gives 9 and f, written \x9f.
            if (c < 0x20 || c >= 0x7f) {
                out += QStringLiteral("\\x");
                out += QLatin1Char(hex[c >> 4]);
                out += QLatin1Char(hex[c & 0xf]);
            } else {
                out += QLatin1Char(static_cast<char>(c));
            }
        }
    }
    return out;
}

} // namespace camwire
