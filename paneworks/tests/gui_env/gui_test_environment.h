#pragma once
// A QApplication for widget tests (offscreen unless the test run sets a
// platform), an application folder of the test's own (PANEWORKS_APP_PATH),
// and helpers to send pointer events with chosen global positions. The tests
// run on the main thread, which is the GUI thread.
#include <QPoint>
#include <QString>

class QWidget;

namespace guitest
{

// The folder appPath() reports for this test program.
QString appFolder();

// Press, move (with the left button held) and release at global positions,
// sent to `receiver` with local positions mapped from the globals.
void pressAt(QWidget *receiver, const QPoint &global, Qt::MouseButton button = Qt::LeftButton);
void dragTo(QWidget *receiver, const QPoint &global, Qt::MouseButtons buttons = Qt::LeftButton);
void releaseAt(QWidget *receiver, const QPoint &global, Qt::MouseButton button = Qt::LeftButton);

} // namespace guitest
