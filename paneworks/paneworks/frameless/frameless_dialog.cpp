// Frameless dialog: window-state bookkeeping and Linux press handling.
#include "frameless_dialog.h"

#include <QEvent>

// The window filters its own events, so eventFilter sees them before the dialog's normal handlers.
// The existing window flags are kept and the frameless one is added.
FramelessDialog::FramelessDialog(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    installEventFilter(this);
}

int FramelessDialog::hitTest(const QPoint &pos) const
{
    // The cast is needed because this method is const and the shared helper is handed a non-const
    // window.
    return FramelessWindowLogic::hitTest(const_cast<FramelessDialog *>(this), titleBar, padding, resizeEnable, pos);
}

void FramelessDialog::setPadding(int value)
{
    padding = value;
}

void FramelessDialog::setMoveEnable(bool value)
{
    moveEnable = value;
}

void FramelessDialog::setResizeEnable(bool value)
{
    resizeEnable = value;
}

void FramelessDialog::setTitleBar(QWidget *bar)
{
    titleBar = bar;
    if (bar) {
        bar->installEventFilter(this);
    }
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
}

// Both flags are overwritten from the window state, replacing what the setters stored. Maximising
// turns them off and emits true; returning to normal turns them on and emits false.
void FramelessDialog::doWindowStateChange(QEvent *)
{
    const bool normal = windowState() == Qt::WindowNoState;
    moveEnable = normal;
    resizeEnable = normal;
    emit windowStateChange(!normal);
}

void FramelessDialog::doResizeEvent(QEvent *) {}

bool FramelessDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::WindowStateChange) {
            doWindowStateChange(event);
        } else if (logic.handleMouse(this, titleBar, padding, moveEnable, resizeEnable, event)) {
            // A true result from the mouse logic ends the event here, while a state change goes on
            // to the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool FramelessDialog::nativeEvent(const QByteArray &, void *, long *)
{
    // X11 sends no hit-test, non-client or power messages; presses are
    // handled in the event filter and the session manager handles suspend.
    return false;
}
