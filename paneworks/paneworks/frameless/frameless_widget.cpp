// Event-filter moves and resizes of a frameless widget.
#include "frameless_widget.h"

#include "plat_frameless.h"
#include "system_drag.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

namespace
{

// Indexed by band number. The order (left, right, top, bottom, then the corners top-left,
// top-right, bottom-left, bottom-right) must stay the same here, in kBandHits, in updateBands()
// and in the branches of onHoverMove(), since one index is used for all of them.
const Qt::CursorShape kBandCursors[8] = {Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,
                                         Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                         Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};

const int kBandHits[8] = {plat::kHitLeft,    plat::kHitRight,    plat::kHitTop,        plat::kHitBottom,
                          plat::kHitTopLeft, plat::kHitTopRight, plat::kHitBottomLeft, plat::kHitBottomRight};

} // namespace

FramelessWidget::FramelessWidget(QObject *parent) : QObject(parent)
{
    // A parent that is a widget becomes the controlled widget at once, so a later setWidget() call
    // on such an object has no effect.
    if (parent && parent->isWidgetType()) {
        setWidget(static_cast<QWidget *>(parent));
    }
}

// Binds to the first non-null widget and keeps it: null and later calls are ignored, so the filter
// is installed on one widget at most.
void FramelessWidget::setWidget(QWidget *w)
{
    if (widget || !w) {
        return;
    }
    widget = w;
    widget->setAttribute(Qt::WA_MouseTracking, true);
    // Drags and cursor changes are driven by HoverMove, which Qt sends only to widgets with this
    // attribute.
    widget->setAttribute(Qt::WA_Hover, true);
    widget->installEventFilter(this);
    flags = widget->windowFlags();
    // The widget may already have its final size, so the bands can't wait for the next Resize
    // event.
    updateBands();
}

// With no title bar set the widget can't be moved, only resized. The pointer is not watched: the
// bar must stay alive while set here.
void FramelessWidget::setTitleBar(QWidget *bar)
{
    titleBar = bar;
}

void FramelessWidget::setPadding(int value)
{
    padding = value;
    updateBands();
}

void FramelessWidget::setMoveEnable(bool enable)
{
    moveEnable = enable;
}

void FramelessWidget::setResizeEnable(bool enable)
{
    resizeEnable = enable;
}

// Affects moves only, and true is not enough to start one: onHoverMove() also wants a press
// recorded on the title bar. Resizes depend on pressedArea instead.
void FramelessWidget::setMousePressed(bool pressed)
{
    mousePressed = pressed;
}

// Rebuilds the eight bands from the current size and padding. The sides stop short of the corners,
// so no point lies in two bands while the widget is at least two paddings wide and high. For
// 400x300 and padding 8 the left band is x 0 to 7, y 8 to 291, and the right one starts at x 392.
void FramelessWidget::updateBands()
{
    if (!widget) {
        return;
    }
    const int w = widget->width();
    const int h = widget->height();
    const int p = padding;
    pressedRect[0] = QRect(0, p, p, h - p * 2);
    pressedRect[1] = QRect(w - p, p, p, h - p * 2);
    pressedRect[2] = QRect(p, 0, w - p * 2, p);
    pressedRect[3] = QRect(p, h - p, w - p * 2, p);
    pressedRect[4] = QRect(0, 0, p, p);
    pressedRect[5] = QRect(w - p, 0, p, p);
    pressedRect[6] = QRect(0, h - p, p, p);
    pressedRect[7] = QRect(w - p, h - p, p, p);
}

bool FramelessWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (widget && watched == widget) {
        switch (event->type()) {
        case QEvent::Resize:
            updateBands();
            break;
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            onPress(mouse->pos(), mouse->button());
            break;
        }
        case QEvent::HoverMove:
            onHoverMove(static_cast<QHoverEvent *>(event)->pos());
            break;
        case QEvent::MouseButtonRelease:
            onRelease();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the widget still receives the events used here.
    return QObject::eventFilter(watched, event);
}

void FramelessWidget::onPress(const QPoint &pos, Qt::MouseButton button)
{
    mousePoint = pos;
    mouseRect = widget->geometry();
    // The press is in the widget's coordinates and only the bar's size is used, so the bar is
    // expected at the widget's top-left corner.
    if (titleBar && QRect(QPoint(0, 0), titleBar->size()).contains(mousePoint)) {
        titleBarPressed = true;
    }
    int band = -1;
    for (int i = 0; i < 8; ++i) {
        if (pressedRect[i].contains(mousePoint)) {
            pressedArea[i] = true;
            band = i;
            break;
        }
    }
    // Only a press outside the bands arms a move. One on the title bar but inside the top band
    // therefore resizes, although titleBarPressed is set too.
    if (band < 0) {
        mousePressed = true;
    }

    // The window manager moves and resizes more smoothly than hover events
    // can; where it takes the drag over, the filter stands aside.
    if (button != Qt::LeftButton) {
        return;
    }
    int hit = plat::kHitNowhere;
    if (band >= 0 && resizeEnable) {
        hit = kBandHits[band];
    } else if (band < 0 && moveEnable && titleBar && titleBarPressed) {
        hit = plat::kHitCaption;
    }
    if (hit != plat::kHitNowhere && paneworks::startSystemDrag(widget, hit)) {
        // Clears the press just recorded; otherwise later hover events would move or resize the
        // widget alongside the window manager.
        onRelease();
    }
}

// Sets the cursor, then carries out the move or resize armed by onPress(). The point is relative
// to the widget, so what the offset means depends on whether the widget's origin moves with the
// drag.
void FramelessWidget::onHoverMove(const QPoint &point)
{
    const QPoint offset = point - mousePoint;
    if (resizeEnable) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int i = 0; i < 8; ++i) {
            if (pressedRect[i].contains(point)) {
                shape = kBandCursors[i];
                break;
            }
        }
        widget->setCursor(shape);
    }
    if (moveEnable && mousePressed && titleBar && titleBarPressed) {
        // Moving brings the pointer back to the pressed point, so each offset is a fresh step.
        // Pressed at x 50 and now at 57, the widget moves by 7 and the pointer reads 50 again.
        widget->move(widget->pos() + offset);
    }
    if (!resizeEnable) {
        return;
    }
    const int rx = mouseRect.x(), ry = mouseRect.y(), rw = mouseRect.width(), rh = mouseRect.height();
    const int dx = offset.x(), dy = offset.y();
    const int minW = widget->minimumWidth(), minH = widget->minimumHeight();
    // The left and top edges carry the origin along, so their offset is a step added to the
    // current geometry. With x 100, width 400 and dx -10 the result is x 90, width 410. A step
    // that would go below the minimum size is skipped, as the widget would otherwise be pushed
    // along.
    if (pressedArea[0]) {
        const QRect g = widget->geometry();
        if (g.width() - dx >= minW) {
            widget->setGeometry(g.x() + dx, ry, g.width() - dx, rh);
        }
    } else if (pressedArea[1]) {
        // The origin stays put here, so the offset is the whole distance since the press and is
        // added to the pressed width. Adding it to the current width would count it again at each
        // event.
        widget->setGeometry(rx, ry, rw + dx, rh);
    } else if (pressedArea[2]) {
        const QRect g = widget->geometry();
        if (g.height() - dy >= minH) {
            widget->setGeometry(rx, g.y() + dy, rw, g.height() - dy);
        }
    } else if (pressedArea[3]) {
        widget->setGeometry(rx, ry, rw, rh + dy);
    } else if (pressedArea[4]) {
        const QRect g = widget->geometry();
        const int nw = g.width() - dx, nh = g.height() - dy;
        if (nw >= minW) {
            widget->setGeometry(g.x() + dx, g.y(), nw, nh);
        }
        if (nh >= minH) {
            const QPoint p = widget->pos();
            widget->setGeometry(p.x(), p.y() + dy, nw, nh);
        }
    } else if (pressedArea[5]) {
        // Mixed case: the top edge steps from the current geometry while the right edge counts
        // from the pressed width.
        const QRect g = widget->geometry();
        if (g.height() - dy >= minH) {
            widget->setGeometry(g.x(), g.y() + dy, rw + dx, g.height() - dy);
        }
    } else if (pressedArea[6]) {
        const QRect g = widget->geometry();
        const int nw = g.width() - dx, nh = rh + dy;
        if (nw >= minW) {
            widget->setGeometry(g.x() + dx, g.y(), nw, nh);
        }
        if (nh >= minH) {
            const QPoint p = widget->pos();
            widget->setGeometry(p.x(), p.y(), nw, nh);
        }
    } else if (pressedArea[7]) {
        const QRect g = widget->geometry();
        widget->setGeometry(g.x(), g.y(), rw + dx, rh + dy);
    }
}

void FramelessWidget::onRelease()
{
    widget->setCursor(Qt::ArrowCursor);
    mousePressed = false;
    titleBarPressed = false;
    for (bool &area : pressedArea) {
        area = false;
    }
}
