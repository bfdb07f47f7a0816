/*
 * Computes rectangles and anchor points from sizes and a mode or position number, keeping no state
 * between calls. Two functions treat an unknown position as "leave it as it was": bannerRect
 * returns false without touching its output, and osdAnchor returns the previous anchor.
 */
#include "video_layout.h"

namespace framesmith
{

// Auto only shrinks a picture that does not fit, Aspect also enlarges, and other modes fill the
// space and ignore the ratio. Example for Auto: area (0, 0, 640, 480), border 2, picture 1920x1080
// gives 638x358; the centre (319, 239) leads to (0, 60), which moves to (1, 61).
QRect pictureRect(const QRect &area, const QSize &picture, int borderWidth, ScaleMode mode)
{
    const QSize available(area.width() - borderWidth, area.height() - borderWidth);
    QSize size = picture;
    switch (mode) {
    case ScaleMode_Auto:
        if (size.width() > available.width() || size.height() > available.height())
            size.scale(available, Qt::KeepAspectRatio);
        break;
    case ScaleMode_Aspect:
        size.scale(available, Qt::KeepAspectRatio);
        break;
    default:
        size = available;
        break;
    }
    const QPoint centre = area.center();
    int x = centre.x() - size.width() / 2;
    int y = centre.y() - size.height() / 2;
    if (x % 2 == 0)
        ++x;
    if (y % 2 == 0)
        ++y;
    return QRect(x, y, size.width(), size.height());
}

bool bannerRect(const QSize &widget, int borderWidth, int bannerSize, int position, QRect *rect)
{
    // Half the border lies on each side. A 640x480 widget with border 4 and banner size 25 at
    // position 1 gives (2, 453, 636, 25).
    const int b = borderWidth / 2;
    const int s = bannerSize;
    const int w = widget.width();
    const int h = widget.height();
    switch (position) {
    case 0:
        *rect = QRect(b, b, w - 2 * b, s);
        return true;
    case 1:
        *rect = QRect(b, h - b - s, w - 2 * b, s);
        return true;
    case 2:
        *rect = QRect(b, b, s, h - 2 * b);
        return true;
    case 3:
        *rect = QRect(w - b - s, b, s, h - 2 * b);
        return true;
    default:
        return false;
    }
}

OsdAnchor osdAnchor(const QRect &area, const QSize &itemImage, int position, const QPoint &itemPoint,
                    const OsdAnchor &previous)
{
    // The right and bottom anchors use the area's width and height, not its
    // right and bottom edges: the inset is counted once only.
    const int ax = area.x();
    const int ay = area.y();
    const int aw = area.width();
    const int ah = area.height();
    const int iw = itemImage.width();
    const int ih = itemImage.height();
    OsdAnchor anchor;
    switch (position) {
    case 0:
        anchor.point = QPoint(ax, ay);
        anchor.alignment = Qt::AlignLeft | Qt::AlignTop;
        break;
    case 1:
        anchor.point = QPoint(ax, ah - ih);
        anchor.alignment = Qt::AlignLeft | Qt::AlignBottom;
        break;
    case 2:
        anchor.point = QPoint(aw - iw, ay);
        anchor.alignment = Qt::AlignRight | Qt::AlignTop;
        break;
    case 3:
        anchor.point = QPoint(aw - iw, ah - ih);
        anchor.alignment = Qt::AlignRight | Qt::AlignBottom;
        break;
    case 4:
        anchor.point = QPoint(aw / 2 - iw / 2, ah / 2 - ih / 2);
        anchor.alignment = Qt::AlignCenter;
        break;
    case 255:
        // The caller sets the point, but the alignment still comes from the previous item.
        anchor.point = itemPoint;
        anchor.alignment = previous.alignment;
        break;
    default:
        anchor = previous;
        break;
    }
    return anchor;
}

} // namespace framesmith
