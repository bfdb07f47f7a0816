// The desktop's file-manager interface on the session bus (ShowItems with the
// file's URL), else the folder opened through the desktop's URL handler.
#include "show_in_folder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "Logger.h"

LOG_CATEGORY("main")

namespace
{
bool askFileManager(const QString &filePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList(QUrl::fromLocalFile(filePath).toString()) << QString();
    // Bounded: a file manager that does not answer must not hold the window.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

bool showInFolder(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists()) {
        LOG_WARNING("(shfld) %s does not exist", qUtf8Printable(filePath));
        return false;
    }
    const QString absolute = info.absoluteFilePath();
    if (askFileManager(absolute)) {
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
