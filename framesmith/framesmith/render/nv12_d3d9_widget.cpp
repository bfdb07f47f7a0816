/*
 * Draws either the whole picture or a zoom rectangle, both cut to even coordinates to fit the
 * half-size chroma plane. The zoom setters only store their values; the source rectangle changes
 * when updateTextures next reads a picture.
 */
#include "nv12_d3d9_widget.h"

#include <cmath>

#include "framesmith_log.h"

namespace
{

// Rounds down to an even number, also below zero: 7.9 gives 6 and -1 gives -2, where an integer
// cast alone would round towards zero.
int evenFloor(double value)
{
    return static_cast<int>(std::floor(value / 2.0)) * 2;
}

} // namespace

Nv12D3D9Widget::Nv12D3D9Widget(QWidget *parent) : SurfaceGlWidget(parent) {}

void Nv12D3D9Widget::updateFrame(int width, int height, quint8 *data, bool codecChanged)
{
    if (takeSize(width, height))
        updateTextures(data, true);
    else
        updateTextures(data, codecChanged);
}

void Nv12D3D9Widget::updateTextures(quint8 *data, bool codecChanged)
{
    if (!data)
        return;
    if (!readSurface(data, 0)) {
        FS_LOG_DEBUG(QStringLiteral("(nvd3d9wgt) d3d9 read back surface err"));
        update();
        return;
    }
    if (codecChanged)
        dropPresentation();
    // Halving and doubling drops an odd last column or row: 5 x 3 is drawn as 4 x 2.
    if (digitalZoom_)
        setSourceRect(zoomRect_);
    else
        setSourceRect(QRect(0, 0, width_ / 2 * 2, height_ / 2 * 2));
    update();
}

void Nv12D3D9Widget::renderFrame(const RendererFrame &frame)
{
    updateFrame(frame.width, frame.height, frame.plane[0], frame.codecChanged);
}

void Nv12D3D9Widget::clear()
{
    width_ = 0;
    height_ = 0;
    forgetPicture();
    dropPresentation();
    update();
}

void Nv12D3D9Widget::setDigitalZoom(bool enable)
{
    digitalZoom_ = enable;
}

void Nv12D3D9Widget::setDigitalZoomRect(const QRectF &rect)
{
    const int left = evenFloor(rect.left());
    const int top = evenFloor(rect.top());
    const int right = evenFloor(rect.right());
    const int bottom = evenFloor(rect.bottom());
    // The size comes from the rounded edges, so it is even too: edges 3.5 and 9 become 2 and 8, a
    // width of 6.
    zoomRect_ = QRect(QPoint(left, top), QSize(right - left, bottom - top));
}
