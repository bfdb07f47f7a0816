#pragma once
// The drag a frameless window follows itself where the window manager
// declines it (no window manager, offscreen): a move by the caption or a
// resize at an edge band, measured from the press's global position and the
// window's geometry at the press. A resize keeps the size within the
// window's minimum and maximum, so an edge that stops leaves the opposite
// edge where it was. Shared by both frameless families. GUI thread only.
// Not exported.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace paneworks
{

// The geometry of a window pressed at `hit` (a plat::FramelessHit code) with
// `pressGeometry`, after the pointer moved by `delta`.
QRect followedGeometry(int hit, const QRect &pressGeometry, const QPoint &delta, const QSize &minimum,
                       const QSize &maximum);

class PointerFollow
{
  public:
    // Offers the drag at `hit` to the window manager; where it declines,
    // the window follows the pointer from here until release().
    void press(QWidget *window, int hit, const QPoint &global);
    bool active() const { return hit_ != 0; } // 0: plat::kHitNowhere
    // Moves or resizes the window for the pointer at `global`.
    void follow(QWidget *window, const QPoint &global) const;
    // Ends the drag; true when the window was following one.
    bool release();

  private:
    int hit_ = 0;
    QPoint pressGlobal_;
    QRect pressGeometry_;
};

} // namespace paneworks
