#include "settings_file_check.h"

#include "Logger.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

LOG_CATEGORY("main")

namespace
{
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int octalDigit(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Reads the digits of an escape from `i` on; true when the character it
// stands for can be NUL. The character is 16 bits wide, so a long escape
// wraps; and however many digits the reader takes, the escape's value is one
// of the prefixes' values, so any prefix that is 0 counts.
bool escapeCanBeNul(const QByteArray &text, int &i, int base)
{
    quint16 value = 0;
    bool zeroSeen = false;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexDigit(text.at(i)) : octalDigit(text.at(i));
        if (digit < 0) {
            break;
        }
        value = static_cast<quint16>(value * base + digit);
        zeroSeen = zeroSeen || value == 0;
        ++digits;
    }
    // "\x" without digits stands for nothing else.
    return digits == 0 || zeroSeen;
}
} // namespace

int settingsTextNulCount(const QByteArray &text)
{
    int count = 0;
    int i = 0;
    while (i < text.size()) {
        const char c = text.at(i++);
        if (c == '\0') {
            ++count;
            continue;
        }
        if (c != '\\' || i >= text.size()) {
            continue;
        }
        const char escaped = text.at(i);
        if (escaped == 'x' || escaped == 'X') {
            ++i;
            count += escapeCanBeNul(text, i, 16) ? 1 : 0;
        } else if (octalDigit(escaped) >= 0) {
            count += escapeCanBeNul(text, i, 8) ? 1 : 0;
        } else {
            count += escaped == '\0' ? 1 : 0;
            ++i;
        }
    }
    return count;
}

QString settingsFileRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return QString();
    }
    // A pipe or a device would hold the reader up, or never end.
    if (!info.isFile()) {
        return QStringLiteral("not a regular file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // QSettings reads nothing from it either.
        return QString();
    }
    const qint64 size = file.size();
    if (size > kMaxSettingsFileBytes) {
        return QStringLiteral("larger than %1 bytes").arg(kMaxSettingsFileBytes);
    }
    if (settingsTextNulCount(file.read(size)) > kMaxSettingsFileNulBytes) {
        return QStringLiteral("binary values nested too deep");
    }
    return QString();
}

bool acceptOrSetAsideSettingsFile(const QString &path)
{
    const QString reason = settingsFileRefusal(path);
    if (reason.isEmpty()) {
        return true;
    }
    if (!QFileInfo(path).isFile()) {
        // A folder or a device in the file's place is not the program's to move.
        LOG_WARNING("(apit) settings file %s not used: %s", qUtf8Printable(path), qUtf8Printable(reason));
        return false;
    }
    const QString aside =
        path + QStringLiteral(".refused-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        LOG_WARNING("(apit) settings file %s not read (%s) and cannot be moved aside", qUtf8Printable(path),
                    qUtf8Printable(reason));
        return false;
    }
    LOG_WARNING("(apit) settings file %s not read (%s): moved to %s", qUtf8Printable(path), qUtf8Printable(reason),
                qUtf8Printable(aside));
    return true;
}
