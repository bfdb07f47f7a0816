#pragma once
// Shows a file in the desktop's file manager with the file selected; where no
// file manager answers for that on the session bus, opens the folder that
// holds it.
//
// Threads: GUI thread (the bus call waits at most a few seconds for the
// file manager's answer).
#include <functional>

class QDBusConnection;
class QString;

// Opens a folder in the desktop's own way; false when nothing opened it.
using FolderOpener = std::function<bool(const QString &folder)>;

// False when the path names no existing file or nothing could be opened.
bool showInFolder(const QString &filePath);
// The same on the given bus, with the given fallback.
bool showInFolder(const QString &filePath, const QDBusConnection &bus, const FolderOpener &openFolder);
