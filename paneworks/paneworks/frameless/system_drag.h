#pragma once
// Hands a move or resize that starts with a press to the window manager.
// GUI thread only. Not exported.
#include <Qt>

class QWidget;

namespace paneworks
{
// The window edges a plat::FramelessHit code names, in Qt's numbering; none
// for the caption and for codes that name no edge.
Qt::Edges qtEdgesForHit(int hit);

// hit: a plat::FramelessHit code (caption or an edge band). False when the
// window system cannot take it over (no window yet, no window manager
// support, offscreen): the caller then follows the pointer itself.
bool startSystemDrag(QWidget *window, int hit);
} // namespace paneworks
