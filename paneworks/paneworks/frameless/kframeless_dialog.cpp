// Frameless dialog: forwards to the shared frameless mechanism.
#include "kframeless_dialog.h"

#include "kframeless_core.h"

KFramelessDialog::KFramelessDialog(QWidget *parent) : QDialog(parent), core_(new KFramelessCore(this))
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
}

KFramelessDialog::~KFramelessDialog()
{
    // The title bar may be one of our children, destroyed after this part of
    // the object is gone: its destroyed() must no longer reach us.
    if (QWidget *titleBar = core_->titleBar()) {
        disconnect(titleBar, nullptr, this, nullptr);
    }
}

void KFramelessDialog::setResizeable(bool resizeable)
{
    core_->setResizeable(resizeable);
}

bool KFramelessDialog::isResizeable() const
{
    return core_->isResizeable();
}

void KFramelessDialog::setResizeableAreaWidth(int width)
{
    core_->setResizeableAreaWidth(width);
}

void KFramelessDialog::setTitleBar(QWidget *titleBar)
{
    // Only the current title bar's end matters; an earlier one is let go so
    // that no destroyed() of it arrives while this object is being torn down.
    if (QWidget *previous = core_->titleBar()) {
        disconnect(previous, &QObject::destroyed, this, &KFramelessDialog::onTitleBarDestroyed);
    }
    core_->setTitleBar(titleBar);
    if (titleBar) {
        connect(titleBar, &QObject::destroyed, this, &KFramelessDialog::onTitleBarDestroyed);
    }
}

void KFramelessDialog::addIgnoreWidget(QWidget *widget)
{
    core_->addIgnoreWidget(widget);
}

QMargins KFramelessDialog::contentsMargins() const
{
    return core_->contentsMargins();
}

void KFramelessDialog::getContentsMargins(int *left, int *top, int *right, int *bottom) const
{
    core_->getContentsMargins(left, top, right, bottom);
}

QRect KFramelessDialog::contentsRect() const
{
    return core_->contentsRect();
}

void KFramelessDialog::setContentsMargins(const QMargins &margins)
{
    core_->setContentsMargins(margins);
}

void KFramelessDialog::setContentsMargins(int left, int top, int right, int bottom)
{
    core_->setContentsMargins(QMargins(left, top, right, bottom));
}

int KFramelessDialog::hitTest(const QPoint &globalPos) const
{
    return core_->hitTest(globalPos);
}

void KFramelessDialog::showFullScreen()
{
    core_->prepareFullScreen();
    QWidget::showFullScreen();
}

bool KFramelessDialog::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // X11 events carry no hit-test or non-client messages: presses are
    // handled in the frameless mechanism's event filter instead.
    return QWidget::nativeEvent(eventType, message, result);
}

void KFramelessDialog::onTitleBarDestroyed()
{
    core_->titleBarDestroyed(sender());
}
