// Press handling shared by FramelessDialog and FramelessMainWindow.
#include "frameless_window_logic.h"

#include "plat_frameless.h"
#include "system_drag.h"

#include <QMouseEvent>
#include <QWidget>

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
        if (mouse->button() != Qt::LeftButton || window->windowState() != Qt::WindowNoState) {
            return false;
        }
        const QPoint pos = window->mapFromGlobal(mouse->globalPos());
        int hit = hitTest(window, titleBar, padding, resizeEnable, pos);
        if (hit == plat::kHitCaption && !moveEnable) {
            hit = plat::kHitNowhere;
        }
        if (hit == plat::kHitNowhere) {
            return false;
        }
        if (!paneworks::startSystemDrag(window, hit)) {
            followHit_ = hit;
            pressGlobal_ = mouse->globalPos();
            pressGeometry_ = window->geometry();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (followHit_ == plat::kHitNowhere || !(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        const QPoint delta = mouse->globalPos() - pressGlobal_;
        if (followHit_ == plat::kHitCaption) {
            window->move(pressGeometry_.topLeft() + delta);
            return true;
        }
        const int edges = plat::frameless_hit_edges(followHit_);
        QRect r = pressGeometry_;
        if (edges & plat::kEdgeLeft) {
            r.setLeft(qMin(r.left() + delta.x(), r.right() + 1 - window->minimumWidth()));
        }
        if (edges & plat::kEdgeRight) {
            r.setRight(r.right() + delta.x());
        }
        if (edges & plat::kEdgeTop) {
            r.setTop(qMin(r.top() + delta.y(), r.bottom() + 1 - window->minimumHeight()));
        }
        if (edges & plat::kEdgeBottom) {
            r.setBottom(r.bottom() + delta.y());
        }
        window->setGeometry(r);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (followHit_ != plat::kHitNowhere) {
            followHit_ = plat::kHitNowhere;
            return true;
        }
        return false;
    default:
        return false;
    }
}
