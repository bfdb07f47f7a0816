// Press handling shared by FramelessDialog and FramelessMainWindow.
#include "frameless_window_logic.h"

#include "plat_frameless.h"

#include <QMouseEvent>
#include <QWidget>

// Bands win over the title bar, so its outer pixels resize the window when resizing is on. The
// caption is only the bar's empty area: over a child such as a button the result is kHitNowhere
// and the child keeps its clicks.
int FramelessWindowLogic::hitTest(QWidget *window, QWidget *titleBar, int padding, bool resizeEnable, const QPoint &pos)
{
    if (resizeEnable) {
        const int hit = plat::frameless_padding_hit(pos.x(), pos.y(), window->width(), window->height(), padding);
        if (hit != plat::kHitNowhere) {
            return hit;
        }
    }
    if (titleBar) {
        const QPoint inTitle = titleBar->mapFrom(window, pos);
        if (QRect(QPoint(0, 0), titleBar->size()).contains(inTitle) && !titleBar->childAt(inTitle)) {
            return plat::kHitCaption;
        }
    }
    return plat::kHitNowhere;
}

bool FramelessWindowLogic::handleMouse(QWidget *window, QWidget *titleBar, int padding, bool moveEnable,
                                       bool resizeEnable, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A maximised or full-screen window is neither moved nor resized by a press.
        if (mouse->button() != Qt::LeftButton || window->windowState() != Qt::WindowNoState) {
            return false;
        }
        // Mapped from the global position, so the result doesn't depend on which widget the event
        // was delivered to.
        const QPoint pos = window->mapFromGlobal(mouse->globalPos());
        int hit = hitTest(window, titleBar, padding, resizeEnable, pos);
        if (hit == plat::kHitCaption && !moveEnable) {
            hit = plat::kHitNowhere;
        }
        if (hit == plat::kHitNowhere) {
            return false;
        }
        follow_.press(window, hit, mouse->globalPos());
        // The press counts as used whether the window manager took the drag or follow_ now tracks
        // it.
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // follow_ is active only if the window manager declined the press. After a successful
        // handover, moves and the release are reported as unused.
        if (!follow_.active() || !(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        follow_.follow(window, mouse->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease:
        return follow_.release();
    default:
        return false;
    }
}
