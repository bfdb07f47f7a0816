// Frameless mechanism: hit test over the shared band logic, press handling
// through the window system, margin bookkeeping.
#include "kframeless_core.h"

#include "plat_frameless.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QtMath>

// The host becomes the QObject parent and so owns this object. The filter sits on the host alone;
// eventFilter() passes over other objects.
KFramelessCore::KFramelessCore(QWidget *host) : QObject(host), host_(host)
{
    host_->installEventFilter(this);
    host_->setAttribute(Qt::WA_Hover, true);
}

void KFramelessCore::setResizeable(bool resizeable)
{
    // Qt hides a widget when its window flags change, so the visibility is read first and restored
    // at the end.
    const bool wasVisible = host_->isVisible();
    resizeable_ = resizeable;
    // X11 has no caption or thick-frame style to switch: the maximise hint
    // is what the window manager reads.
    host_->setWindowFlag(Qt::WindowMaximizeButtonHint, resizeable);
    host_->setVisible(wasVisible);
}

void KFramelessCore::setResizeableAreaWidth(int width)
{
    // At least one pixel is kept: 0 and negative widths become 1. Switching the bands off is the
    // job of setResizeable(false).
    resizeableAreaWidth_ = width < 1 ? 1 : width;
}

void KFramelessCore::setTitleBar(QWidget *titleBar)
{
    titleBar_ = titleBar;
}

// An ignored widget counts as part of the caption, so a press on it drags the window. hitTest()
// compares it with the innermost child under the point, so children of an ignored widget must be
// added themselves. Null and duplicates are dropped.
void KFramelessCore::addIgnoreWidget(QWidget *widget)
{
    if (widget && !ignoreWidgets_.contains(widget)) {
        ignoreWidgets_.append(widget);
    }
}

void KFramelessCore::titleBarDestroyed(QObject *sender)
{
    // Compared by address only, because the sender is already being destroyed. A signal from an
    // earlier title bar leaves the current one in place.
    if (sender && sender == titleBar_) {
        titleBar_ = nullptr;
    }
}

QMargins KFramelessCore::contentsMargins() const
{
    return host_->QWidget::contentsMargins() - frameMargins_;
}

void KFramelessCore::getContentsMargins(int *left, int *top, int *right, int *bottom) const
{
    QMargins m = host_->QWidget::contentsMargins();
    if (left && top && right && bottom && host_->isMaximized()) {
        m -= frameMargins_;
    }
    if (left) {
        *left = m.left();
    }
    if (top) {
        *top = m.top();
    }
    if (right) {
        *right = m.right();
    }
    if (bottom) {
        *bottom = m.bottom();
    }
}

QRect KFramelessCore::contentsRect() const
{
    return host_->QWidget::contentsRect().translated(-frameMargins_.left(), -frameMargins_.top());
}

// The widget gets the sum of user and frame margins, while the user's part is remembered alone so
// that prepareFullScreen() can restore it.
void KFramelessCore::setContentsMargins(const QMargins &margins)
{
    host_->QWidget::setContentsMargins(margins + frameMargins_);
    userMargins_ = margins;
}

// Must run before the switch to full screen, while isMaximized() still describes the old state. It
// puts back the bare user margins and clears the frame part.
void KFramelessCore::prepareFullScreen()
{
    if (host_->isMaximized()) {
        host_->QWidget::setContentsMargins(userMargins_);
        frameMargins_ = QMargins();
    }
}

// Tests the edge bands first, then the title bar. A point on the bar is caption if no child lies
// there or the child is in the ignore list; other children keep their presses.
int KFramelessCore::hitTest(const QPoint &globalPos) const
{
    // Bands are counted in physical pixels, as the window system counts them.
    const qreal dpr = host_->devicePixelRatioF();
    const QRect frame = host_->frameGeometry();
    // QRect::right() is the last pixel inside, so 1 is added before scaling to get the edge just
    // past the window. With left 100, width 400 and a ratio of 1.5 the bounds are 150 and 750.
    const plat::FramelessRect window{qFloor(frame.left() * dpr), qFloor(frame.top() * dpr),
                                     qFloor((frame.right() + 1) * dpr), qFloor((frame.bottom() + 1) * dpr)};
    // Equal minimum and maximum mean a fixed size, so each direction is passed as adjustable only
    // where the two differ.
    const int hit = plat::frameless_edge_hit(
        qFloor(globalPos.x() * dpr), qFloor(globalPos.y() * dpr), window, resizeableAreaWidth_, resizeable_,
        host_->maximumWidth() != host_->minimumWidth(), host_->maximumHeight() != host_->minimumHeight());
    if (hit != plat::kHitNowhere) {
        return hit;
    }
    if (!titleBar_) {
        return plat::kHitNowhere;
    }
    const QPoint inTitle = titleBar_->mapFromGlobal(globalPos);
    if (!titleBar_->rect().contains(inTitle)) {
        return plat::kHitNowhere;
    }
    QWidget *child = titleBar_->childAt(inTitle);
    if (!child || ignoreWidgets_.contains(child)) {
        return plat::kHitCaption;
    }
    return plat::kHitNowhere;
}

// Presses that hit a band or the caption are consumed, as are the moves and release of a drag
// followed here. Everything else goes on to the host.
bool KFramelessCore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != host_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || host_->isMaximized() || host_->isFullScreen()) {
            break;
        }
        const int hit = hitTest(mouse->globalPos());
        if (hit == plat::kHitNowhere) {
            break;
        }
        follow_.press(host_, hit, mouse->globalPos());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (follow_.active() && (mouse->buttons() & Qt::LeftButton)) {
            follow_.follow(host_, mouse->globalPos());
            return true;
        }
        // The cursor is chosen only with no button held, so a drag begun elsewhere in the host
        // doesn't change it at the edges.
        if (mouse->buttons() == Qt::NoButton) {
            updateCursor(mouse->globalPos());
        }
        break;
    }
    case QEvent::HoverMove:
        // While the window follows the pointer, the cursor picked at the press is kept.
        if (!follow_.active()) {
            updateCursor(QCursor::pos());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (follow_.release()) {
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KFramelessCore::updateCursor(const QPoint &globalPos)
{
    // Without resizing the cursor is left as it is, including one set by the application.
    if (!resizeable_) {
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hitTest(globalPos)) {
    case plat::kHitLeft:
    case plat::kHitRight:
        shape = Qt::SizeHorCursor;
        break;
    case plat::kHitTop:
    case plat::kHitBottom:
        shape = Qt::SizeVerCursor;
        break;
    case plat::kHitTopLeft:
    case plat::kHitBottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case plat::kHitTopRight:
    case plat::kHitBottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
    default:
        break;
    }
    if (shape == Qt::ArrowCursor) {
        // Unsetting gives up the host's own cursor instead of forcing an arrow on it.
        host_->unsetCursor();
    } else {
        host_->setCursor(shape);
    }
}
