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
// A file manager that does not answer must not hold the window for long.
constexpr int kFileManagerTimeoutMs = 3000;

bool askFileManager(const QString &filePath, const QDBusConnection &bus)
{
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList(QUrl::fromLocalFile(filePath).toString()) << QString();
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kFileManagerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

bool showInFolder(const QString &filePath, const QDBusConnection &bus, const FolderOpener &openFolder)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !info.exists()) {
        LOG_WARNING("(shfld) %s does not exist", qUtf8Printable(filePath));
        return false;
    }
    if (askFileManager(info.absoluteFilePath(), bus)) {
        return true;
    }
    return openFolder && openFolder(info.absolutePath());
}

bool showInFolder(const QString &filePath)
{
    return showInFolder(filePath, QDBusConnection::sessionBus(),
                        [](const QString &folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}
