// Linux part of QUIHelper's miscellaneous helpers: the per-user XDG autostart
// entry, the clock through timedatectl, the video driver from sysfs.
#include "quihelper.h"

#include "drm_video_driver_linux.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{

bool isDecimal(const QString &part)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(part).hasMatch();
}

// A desktop-entry string value: backslash, newline, tab and carriage return escaped.
QString escapeValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The program as one quoted Exec argument: inside the double quotes '"', '`',
// '$' and '\' take a backslash, and '%' doubles so it is no field code; the
// whole value is then escaped as any string value.
QString quotedExec(const QString &path)
{
    QString arg;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            arg += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            arg += QLatin1Char('%');
        }
        arg += c;
    }
    return escapeValue(QLatin1Char('"') + arg + QLatin1Char('"'));
}

// The entry's file name comes from the caller: one plain path piece only.
bool isEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void runClockTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("timedatectl"), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(30000)) {
        return;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

} // namespace

void QUIHelper::runWithSystem(const QString &name, const QString &path, bool autoRun)
{
    if (!isEntryName(name)) {
        return;
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    if (!QDir().mkpath(folder)) {
        return;
    }
    // Switching off keeps the entry and hides it, as the start value stays and goes empty.
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=%1\n").arg(escapeValue(name));
    entry += QStringLiteral("Exec=%1\n").arg(quotedExec(path));
    entry += QStringLiteral("Hidden=%1\n").arg(autoRun ? QStringLiteral("false") : QStringLiteral("true"));
    entry += QStringLiteral("X-GNOME-Autostart-enabled=%1\n")
                 .arg(autoRun ? QStringLiteral("true") : QStringLiteral("false"));

    QSaveFile file(folder + QLatin1Char('/') + name + QStringLiteral(".desktop"));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(entry.toUtf8());
    file.commit();
}

void QUIHelper::setSystemDateTime(const QString &year, const QString &month, const QString &day, const QString &hour,
                                  const QString &min, const QString &sec)
{
    for (const QString &part : {year, month, day, hour, min, sec}) {
        if (!isDecimal(part)) {
            return;
        }
    }
    // One argument list, no shell: the parts reach the tool as one time text.
    const QString when = QStringLiteral("%1-%2-%3 %4:%5:%6").arg(year, month, day, hour, min, sec);
    runClockTool({QStringLiteral("set-time"), when});
}

bool QUIHelper::findVideoDriver(QString &name)
{
    return DrmVideoDriver::find(QString(), name);
}
