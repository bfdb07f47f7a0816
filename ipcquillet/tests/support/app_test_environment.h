#pragma once
// The program tests' process set-up: an offscreen QApplication made before
// the first test, an application folder of the test program's own
// (PANEWORKS_APP_PATH) and a home and config folder of its own, so that the
// per-user key and the settings files of the machine are never touched.
// Tests run on the main thread, which is the GUI thread.
#include <QString>

namespace apptest
{

// The folder QUIHelper::appPath() reports for this test program.
QString appFolder();
// The HOME given to this test program (its config folder is HOME/.config).
QString homeFolder();
// Writes text into a file (folders made as needed); false on failure.
bool writeFile(const QString &path, const QByteArray &content);
// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// A settings value QSettings would read as `depth` lists, each holding the
// next ("@Variant(" with the NUL bytes written as they are, 9 bytes a level):
// deep enough, it overflows the settings parser.
QByteArray nestedListValue(int depth);

} // namespace apptest
