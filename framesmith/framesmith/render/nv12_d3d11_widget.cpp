/*
 * Feeds slices of a texture array to the shared surface drawing: a frame's size is stored, its
 * slice is read into memory, the whole picture becomes the source rectangle and a repaint is
 * queued.
 */
#include "nv12_d3d11_widget.h"

Nv12D3D11Widget::Nv12D3D11Widget(QWidget *parent) : SurfaceGlWidget(parent) {}

void Nv12D3D11Widget::updateFrame(int width, int height, quint8 *data, int index, bool codecChanged)
{
    // The size has to be stored before updateTextures runs, because readSurface asks for width_ x
    // height_ bytes. A changed size forces new textures whatever codecChanged says.
    if (takeSize(width, height))
        updateTextures(data, index, true);
    else
        updateTextures(data, index, codecChanged);
}

void Nv12D3D11Widget::updateTextures(quint8 *data, int index, bool codecChanged)
{
    if (codecChanged || !hasPresentation())
        dropPresentation();
    index_ = index;
    // A slice that cannot be read leaves nothing to draw: the background.
    if (readSurface(data, index))
        setSourceRect(QRect(0, 0, width_, height_));
    update();
}

void Nv12D3D11Widget::renderFrame(const RendererFrame &frame)
{
    updateFrame(frame.width, frame.height, frame.plane[0], frame.index, frame.codecChanged);
}

void Nv12D3D11Widget::clear()
{
    width_ = 0;
    height_ = 0;
    forgetPicture();
    dropPresentation();
    update();
}
