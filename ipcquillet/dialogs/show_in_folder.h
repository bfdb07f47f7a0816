#pragma once
// Shows a file in the desktop's file manager with the file selected; where no
// file manager answers for that, opens the folder that holds it.
//
// Threads: GUI thread (the fallback asks the desktop to open a URL).

class QString;

// False when the path names no existing file or nothing could be opened.
bool showInFolder(const QString &filePath);
