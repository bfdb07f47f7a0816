// Window-manager moves and resizes through QWindow.
#include "system_drag.h"

#include "plat_frameless.h"

#include <QWidget>
#include <QWindow>

namespace paneworks
{

Qt::Edges qtEdgesForHit(int hit)
{
    // The platform layer numbers its edges its own way (left 1, top 2); Qt
    // numbers them top 1, left 2: each flag is translated by name.
    const int edges = plat::frameless_hit_edges(hit);
    Qt::Edges result;
    result.setFlag(Qt::LeftEdge, edges & plat::kEdgeLeft);
    result.setFlag(Qt::TopEdge, edges & plat::kEdgeTop);
    result.setFlag(Qt::RightEdge, edges & plat::kEdgeRight);
    result.setFlag(Qt::BottomEdge, edges & plat::kEdgeBottom);
    return result;
}

bool startSystemDrag(QWidget *window, int hit)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle || hit == plat::kHitNowhere) {
        return false;
    }
    if (hit == plat::kHitCaption) {
        return handle->startSystemMove();
    }
    const Qt::Edges edges = qtEdgesForHit(hit);
    return edges && handle->startSystemResize(edges);
}

} // namespace paneworks
