/*
 * Builds the text of a log line by scanning a format string once from left to right, copying
 * literal text and replacing each "%{name}" or "%{name:width}". Messages with a category use the
 * category format, the others the plain one. Both formats are guarded by a shared mutex and copied
 * before the scan, so a change made by another thread applies to later lines and never to half of
 * one.
 */
#include "AbstractStringAppender.h"

#include "local_time_lock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace
{

const QString kDefaultFormat =
    QStringLiteral("%{time}{yyyy-MM-ddTHH:mm:ss.zzz} [%{type:-7}] <%{function}> %{message}\n");

// Positive widths pad on the left, negative ones on the right, and longer values are never cut:
// width -7 turns "Info" into "Info" plus three blanks and leaves "Warning" as it is.
QString padded(const QString &value, int width)
{
    if (width > 0)
        return value.rightJustified(width, QLatin1Char(' '));
    if (width < 0)
        return value.leftJustified(-width, QLatin1Char(' '));
    return value;
}

} // namespace

AbstractStringAppender::AbstractStringAppender() : m_format(kDefaultFormat) {}

AbstractStringAppender::~AbstractStringAppender() = default;

QString AbstractStringAppender::format() const
{
    std::shared_lock<std::shared_mutex> locker(m_formatLock);
    return m_format;
}

void AbstractStringAppender::setFormat(const QString &format)
{
    std::unique_lock<std::shared_mutex> locker(m_formatLock);
    m_format = format;
}

QString AbstractStringAppender::categoryFormat() const
{
    std::shared_lock<std::shared_mutex> locker(m_formatLock);
    // The flag decides, not the text: until setCategoryFormat() is called the plain format
    // applies, and afterwards even an empty category format is honoured.
    return m_categoryFormatSet ? m_categoryFormat : m_format;
}

void AbstractStringAppender::setCategoryFormat(const QString &format)
{
    std::unique_lock<std::shared_mutex> locker(m_formatLock);
    m_categoryFormat = format;
    m_categoryFormatSet = true;
}

QString AbstractStringAppender::stripFunctionName(const char *function)
{
    // "int Foo::bar(int) const" -> "Foo::bar"
    QString name = QString::fromUtf8(function ? function : "");
    // The parameter list has to go first, because it and a trailing "const" may contain blanks
    // that would mislead the search for the last blank. "char *Foo::name(int) const" becomes "char
    // *Foo::name", then "*Foo::name", then "Foo::name".
    const int paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name.truncate(paren);
    const int space = name.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        name.remove(0, space + 1);
    while (name.startsWith(QLatin1Char('*')) || name.startsWith(QLatin1Char('&')))
        name.remove(0, 1);
    return name;
}

QString AbstractStringAppender::formattedString(const QDateTime &timeStamp, Logger::LogLevel level, const char *file,
                                                int line, const char *function, const char *category,
                                                const QString &message) const
{
    // Null and empty both count as no category, matching the test in Logger::write().
    const bool hasCategory = category && *category;
    const QString format = hasCategory ? categoryFormat() : this->format();

    QString out;
    out.reserve(format.size() + message.size() + 64);
    const int n = format.size();
    int i = 0;
    while (i < n) {
        const int start = format.indexOf(QLatin1String("%{"), i);
        if (start < 0) {
            out += format.midRef(i);
            break;
        }
        out += format.midRef(i, start - i);
        const int close = format.indexOf(QLatin1Char('}'), start + 2);
        // An unclosed "%{" is copied literally together with everything after it.
        if (close < 0) {
            out += format.midRef(start);
            break;
        }
        QString name = format.mid(start + 2, close - start - 2);
        // "%{type:-7}" gives the name "type" and width -7; a width that is not a number counts as
        // 0, meaning no padding.
        int width = 0;
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            width = name.midRef(colon + 1).toInt(&ok);
            if (!ok)
                width = 0;
            name.truncate(colon);
        }
        i = close + 1;

        QString value;
        if (name == QLatin1String("time")) {
            // An optional "{format}" right after the placeholder.
            QString timeFormat;
            if (i < n && format.at(i) == QLatin1Char('{')) {
                const int timeClose = format.indexOf(QLatin1Char('}'), i + 1);
                if (timeClose >= 0) {
                    timeFormat = format.mid(i + 1, timeClose - i - 1);
                    i = timeClose + 1;
                }
            }
            // Held only to the end of this branch. The mutex is not recursive, so a caller must
            // release it before calling formattedString().
            std::lock_guard<std::mutex> locker(quillet_logger_detail::localTimeMutex());
            value = timeFormat.isEmpty() ? timeStamp.toString(Qt::ISODateWithMs) : timeStamp.toString(timeFormat);
        } else if (name == QLatin1String("type")) {
            value = Logger::levelToString(level);
        } else if (name == QLatin1String("category")) {
            value = QString::fromUtf8(hasCategory ? category : "");
        } else if (name == QLatin1String("line")) {
            value = QString::number(line);
        } else if (name == QLatin1String("file")) {
            value = QFileInfo(QString::fromUtf8(file ? file : "")).fileName();
        } else if (name == QLatin1String("function")) {
            value = stripFunctionName(function);
        } else if (name == QLatin1String("message")) {
            value = message;
        } else if (name == QLatin1String("threadid")) {
            // This is the thread doing the formatting, which is the logging thread as long as
            // appenders are called synchronously, as Logger::write() does.
            value = QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16);
        } else if (name == QLatin1String("pid")) {
            value = QString::number(QCoreApplication::applicationPid());
        } else {
            // Unknown placeholders stay as written.
            value = format.mid(start, close + 1 - start);
            // Keeps "%{foo:20}" exactly as written instead of padding it.
            width = 0;
        }
        // Values go straight to the output and are not scanned again, so a "%{" inside a message
        // stays plain text.
        out += padded(value, width);
    }
    return out;
}
