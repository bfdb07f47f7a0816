// Pointer-following moves and resizes of frameless windows.
#include "pointer_follow.h"

#include "plat_frameless.h"
#include "system_drag.h"

#include <QWidget>

namespace paneworks
{

// Works from the geometry at the press and the total pointer distance, so sizes cut off at a limit
// leave no error behind when the pointer returns.
QRect followedGeometry(int hit, const QRect &pressGeometry, const QPoint &delta, const QSize &minimum,
                       const QSize &maximum)
{
    QRect r = pressGeometry;
    if (hit == plat::kHitCaption) {
        r.translate(delta);
        return r;
    }
    // A corner sets two edges, hence separate tests and not an else chain.
    const int edges = plat::frameless_hit_edges(hit);
    if (edges & plat::kEdgeLeft) {
        // The width is bounded first and the left edge derived from it, which keeps the right edge
        // still. With left 100, width 400, minimum 200 and a delta of 250, the width becomes 200
        // and the left edge 300.
        const int width = qBound(minimum.width(), r.width() - delta.x(), maximum.width());
        r.setLeft(r.right() + 1 - width);
    }
    if (edges & plat::kEdgeRight) {
        r.setWidth(qBound(minimum.width(), r.width() + delta.x(), maximum.width()));
    }
    if (edges & plat::kEdgeTop) {
        const int height = qBound(minimum.height(), r.height() - delta.y(), maximum.height());
        r.setTop(r.bottom() + 1 - height);
    }
    if (edges & plat::kEdgeBottom) {
        r.setHeight(qBound(minimum.height(), r.height() + delta.y(), maximum.height()));
    }
    return r;
}

void PointerFollow::press(QWidget *window, int hit, const QPoint &global)
{
    // Cleared first, so a drag taken by the window manager leaves nothing active here and follow()
    // does nothing.
    hit_ = plat::kHitNowhere;
    if (hit == plat::kHitNowhere || startSystemDrag(window, hit)) {
        return;
    }
    hit_ = hit;
    pressGlobal_ = global;
    pressGeometry_ = window->geometry();
}

void PointerFollow::follow(QWidget *window, const QPoint &global) const
{
    if (hit_ == plat::kHitNowhere) {
        return;
    }
    const QRect r =
        followedGeometry(hit_, pressGeometry_, global - pressGlobal_, window->minimumSize(), window->maximumSize());
    if (hit_ == plat::kHitCaption) {
        // A caption drag only moves, leaving the size alone.
        window->move(r.topLeft());
    } else {
        window->setGeometry(r);
    }
}

bool PointerFollow::release()
{
    const bool wasActive = active();
    hit_ = plat::kHitNowhere;
    return wasActive;
}

} // namespace paneworks
