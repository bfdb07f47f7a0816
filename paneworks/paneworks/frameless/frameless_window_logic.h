#pragma once
// What FramelessDialog and FramelessMainWindow share on Linux: the press that
// stands in for the native hit test (padding bands, then the title bar's
// empty area) and the pointer-following fallback. GUI thread only. Not
// exported.
#include "pointer_follow.h"

#include <QPoint>

class QEvent;
class QWidget;

class FramelessWindowLogic
{
  public:
    // True when the event was a press, move or release this logic used.
    bool handleMouse(QWidget *window, QWidget *titleBar, int padding, bool moveEnable, bool resizeEnable,
                     QEvent *event);
    // The hit code of a point in the window's own coordinates.
    static int hitTest(QWidget *window, QWidget *titleBar, int padding, bool resizeEnable, const QPoint &pos);

  private:
    paneworks::PointerFollow follow_;
};
