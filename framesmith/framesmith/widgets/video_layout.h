#ifndef FRAMESMITH_VIDEO_LAYOUT_H
#define FRAMESMITH_VIDEO_LAYOUT_H
// The geometry rules of a video widget as plain functions: where the
// picture goes for a scale mode and border, where the banner goes at each
// edge, and where an OSD item is anchored. Pure functions, any thread.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "framesmith_global.h"
#include "video_widget_types.h"

namespace framesmith
{

// The picture rectangle for a picture of the given size in the area; the
// corners end on odd coordinates.
FRAMESMITH_EXPORT QRect pictureRect(const QRect &area, const QSize &picture, int borderWidth, ScaleMode mode);

// The banner's rectangle in a widget of the given size; false for a
// position without a rule (the banner then stays where it is).
FRAMESMITH_EXPORT bool bannerRect(const QSize &widget, int borderWidth, int bannerSize, int position, QRect *rect);

// Anchor point and alignment of one OSD item in the OSD area. Positions
// without a rule keep the previous item's anchor (pass it in).
struct OsdAnchor {
    QPoint point;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};
FRAMESMITH_EXPORT OsdAnchor osdAnchor(const QRect &area, const QSize &itemImage, int position, const QPoint &itemPoint,
                                      const OsdAnchor &previous);

} // namespace framesmith

#endif
