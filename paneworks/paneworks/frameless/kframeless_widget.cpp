// Frameless widget: forwards to the shared frameless mechanism.
#include "kframeless_widget.h"

#include "kframeless_core.h"

KFramelessWidget::KFramelessWidget(QWidget *parent) : QWidget(parent), core_(new KFramelessCore(this))
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setResizeable(true);
}

KFramelessWidget::~KFramelessWidget()
{
    // The title bar may be one of our children, destroyed after this part of
    // the object is gone: its destroyed() must no longer reach us.
    if (QWidget *titleBar = core_->titleBar()) {
        disconnect(titleBar, nullptr, this, nullptr);
    }
}

void KFramelessWidget::setResizeable(bool resizeable)
{
    core_->setResizeable(resizeable);
}

bool KFramelessWidget::isResizeable() const
{
    return core_->isResizeable();
}

void KFramelessWidget::setResizeableAreaWidth(int width)
{
    core_->setResizeableAreaWidth(width);
}

void KFramelessWidget::setTitleBar(QWidget *titleBar)
{
    // Only the current title bar's end matters; an earlier one is let go so
    // that no destroyed() of it arrives while this object is being torn down.
    if (QWidget *previous = core_->titleBar()) {
        disconnect(previous, &QObject::destroyed, this, &KFramelessWidget::onTitleBarDestroyed);
    }
    core_->setTitleBar(titleBar);
    if (titleBar) {
        connect(titleBar, &QObject::destroyed, this, &KFramelessWidget::onTitleBarDestroyed);
    }
}

void KFramelessWidget::addIgnoreWidget(QWidget *widget)
{
    core_->addIgnoreWidget(widget);
}

QMargins KFramelessWidget::contentsMargins() const
{
    return core_->contentsMargins();
}

void KFramelessWidget::getContentsMargins(int *left, int *top, int *right, int *bottom) const
{
    core_->getContentsMargins(left, top, right, bottom);
}

QRect KFramelessWidget::contentsRect() const
{
    return core_->contentsRect();
}

void KFramelessWidget::setContentsMargins(const QMargins &margins)
{
    core_->setContentsMargins(margins);
}

void KFramelessWidget::setContentsMargins(int left, int top, int right, int bottom)
{
    core_->setContentsMargins(QMargins(left, top, right, bottom));
}

int KFramelessWidget::hitTest(const QPoint &globalPos) const
{
    return core_->hitTest(globalPos);
}

void KFramelessWidget::showFullScreen()
{
    core_->prepareFullScreen();
    QWidget::showFullScreen();
}

bool KFramelessWidget::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // X11 events carry no hit-test or non-client messages: presses are
    // handled in the frameless mechanism's event filter instead.
    return QWidget::nativeEvent(eventType, message, result);
}

void KFramelessWidget::onTitleBarDestroyed()
{
    core_->titleBarDestroyed(sender());
}
