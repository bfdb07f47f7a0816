// Frameless main window: window-state bookkeeping and Linux press handling.
#include "frameless_main_window.h"

#include <QEvent>

// Filtering its own events gives the window a look at mouse input before the normal handlers run.
// The frameless flag is added to the flags already set, not put in their place.
FramelessMainWindow::FramelessMainWindow(QWidget *parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    installEventFilter(this);
}

int FramelessMainWindow::hitTest(const QPoint &pos) const
{
    return FramelessWindowLogic::hitTest(const_cast<FramelessMainWindow *>(this), titleBar, padding, resizeEnable, pos);
}

void FramelessMainWindow::setPadding(int value)
{
    padding = value;
}

void FramelessMainWindow::setMoveEnable(bool value)
{
    moveEnable = value;
}

void FramelessMainWindow::setResizeEnable(bool value)
{
    resizeEnable = value;
}

// Passing null is allowed and leaves the window without a title bar; no filter is installed then.
void FramelessMainWindow::setTitleBar(QWidget *bar)
{
    titleBar = bar;
    if (bar) {
        bar->installEventFilter(this);
    }
}

void FramelessMainWindow::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QMainWindow::showEvent(event);
}

// Any state other than normal, be it maximised, minimised or full screen, switches moving and
// resizing off and emits true. Going back to normal switches both on, whatever the setters stored
// before.
void FramelessMainWindow::doWindowStateChange(QEvent *)
{
    const bool normal = windowState() == Qt::WindowNoState;
    moveEnable = normal;
    resizeEnable = normal;
    emit windowStateChange(!normal);
}

void FramelessMainWindow::doResizeEvent(QEvent *) {}

bool FramelessMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::WindowStateChange) {
            doWindowStateChange(event);
        } else if (logic.handleMouse(this, titleBar, padding, moveEnable, resizeEnable, event)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool FramelessMainWindow::nativeEvent(const QByteArray &, void *, long *)
{
    // X11 sends no hit-test, non-client or power messages; presses are
    // handled in the event filter and the session manager handles suspend.
    return false;
}
