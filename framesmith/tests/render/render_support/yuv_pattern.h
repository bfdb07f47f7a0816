#pragma once
// Test pictures for the renderers: vertical bars of known YUV colours as
// YUV420P or NV12 planes (with optional row padding), the RGB each colour
// must come out as under the two conversions the renderers use, and pixel
// checks on grabbed frames.
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace rendertest
{

struct Yuv {
    int y;
    int u;
    int v;
};

// Four bars, each a quarter of the width: white, red, green, blue.
const std::vector<Yuv> &barColours();

// The planes of a picture; line sizes may exceed the row width, the padding
// filled with 0xEE so that drawing it would show.
struct Picture {
    int width = 0;
    int height = 0;
    QByteArray y, u, v, uv;
    int linesizeY = 0, linesizeU = 0, linesizeV = 0, linesizeUV = 0;
    quint8 *planeY() { return reinterpret_cast<quint8 *>(y.data()); }
    quint8 *planeU() { return reinterpret_cast<quint8 *>(u.data()); }
    quint8 *planeV() { return reinterpret_cast<quint8 *>(v.data()); }
    quint8 *planeUV() { return reinterpret_cast<quint8 *>(uv.data()); }
};

// Bars over the given width (a multiple of 8 keeps chroma inside a bar), or
// one colour when `colours` has one entry. padding adds bytes to each row.
Picture makePicture(int width, int height, const std::vector<Yuv> &colours, int padding = 0);

// Conversion of the OpenGL planar renderers (luma offset 1/16, no range
// scaling) and of the hardware-surface renderers (BT.601 limited range),
// clamped to 0..255 as the framebuffer stores them.
QColor expectedPlanar(const Yuv &yuv);
QColor expectedLimitedRange(const Yuv &yuv);

// "" when the pixel at (x, y) is within `tolerance` of `want` in each
// channel, else a description of the difference.
std::string colourMismatch(const QImage &image, int x, int y, const QColor &want, int tolerance = 3);

} // namespace rendertest
