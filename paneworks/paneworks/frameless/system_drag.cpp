// Window-manager moves and resizes through QWindow.
#include "system_drag.h"

#include "plat_frameless.h"

#include <QWidget>
#include <QWindow>

namespace paneworks
{

bool startSystemDrag(QWidget *window, int hit)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle || hit == plat::kHitNowhere) {
        return false;
    }
    if (hit == plat::kHitCaption) {
        return handle->startSystemMove();
    }
    return handle->startSystemResize(Qt::Edges(plat::frameless_hit_edges(hit)));
}

} // namespace paneworks
