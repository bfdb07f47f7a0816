#pragma once
// Hands a move or resize that starts with a press to the window manager.
// GUI thread only. Not exported.
class QWidget;

namespace paneworks
{
// hit: a plat::FramelessHit code (caption or an edge band). False when the
// window system cannot take it over (no window yet, no window manager
// support, offscreen): the caller then follows the pointer itself.
bool startSystemDrag(QWidget *window, int hit);
} // namespace paneworks
