/*
 * Builds bar pictures as planar and interleaved YUV 4:2:0 in memory and computes the RGB colour a
 * renderer should show for each bar. makePicture writes the same samples into separate U and V
 * planes and into a UV plane, so one picture feeds both kinds of renderer. The two expected
 * functions repeat the conversions on the CPU, and colourMismatch compares their result with a
 * grabbed pixel.
 */
#include "yuv_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rendertest
{

const std::vector<Yuv> &barColours()
{
    // The order matters: tests take index 1 as red and index 2 as green.
    static const std::vector<Yuv> colours = {{200, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    return colours;
}

Picture makePicture(int width, int height, const std::vector<Yuv> &colours, int padding)
{
    Picture p;
    p.width = width;
    p.height = height;
    const int cw = width / 2;
    const int ch = height / 2;
    p.linesizeY = width + padding;
    p.linesizeU = p.linesizeV = cw + padding;
    p.linesizeUV = cw * 2 + padding;
    // The 0xEE filler stays in the padding, so reading it as picture shows up. At least one row is
    // allocated even for height 0.
    p.y = QByteArray(p.linesizeY * std::max(height, 1), char(0xEE));
    p.u = QByteArray(p.linesizeU * std::max(ch, 1), char(0xEE));
    p.v = QByteArray(p.linesizeV * std::max(ch, 1), char(0xEE));
    p.uv = QByteArray(p.linesizeUV * std::max(ch, 1), char(0xEE));
    const int bars = static_cast<int>(colours.size());
    // Needs at least one colour. With four bars at width 64, column 15 gives 60 / 64 = 0 and
    // column 16 gives bar 1.
    auto colourAt = [&](int x) { return colours[std::min(bars - 1, x * bars / std::max(width, 1))]; };
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            p.y[row * p.linesizeY + x] = char(colourAt(x).y);
    for (int row = 0; row < ch; ++row)
        for (int x = 0; x < cw; ++x) {
            const Yuv c = colourAt(2 * x);
            p.u[row * p.linesizeU + x] = char(c.u);
            p.v[row * p.linesizeV + x] = char(c.v);
            p.uv[row * p.linesizeUV + 2 * x] = char(c.u);
            p.uv[row * p.linesizeUV + 2 * x + 1] = char(c.v);
        }
    return p;
}

namespace
{

int channel(double value)
{
    // Clamps first, since saturated colours leave the 0 to 1 range.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace

QColor expectedPlanar(const Yuv &c)
{
    // Luma is only shifted, not stretched: red (81, 90, 240) becomes about (193, 15, 0).
    const double y = c.y / 255.0 - 0.0625;
    const double u = c.u / 255.0 - 0.5;
    const double v = c.v / 255.0 - 0.5;
    return QColor(channel(y + 1.13983 * v), channel(y - 0.39465 * u - 0.58060 * v), channel(y + 2.03211 * u));
}

QColor expectedLimitedRange(const Yuv &c)
{
    // Here luma 16 is black and gets stretched, so the same red becomes (254, 0, 0).
    const double y = (c.y - 16) / 255.0;
    const double u = (c.u - 128) / 255.0;
    const double v = (c.v - 128) / 255.0;
    return QColor(channel(1.164383 * y + 1.596027 * v), channel(1.164383 * y - 0.391762 * u - 0.812968 * v),
                  channel(1.164383 * y + 2.017232 * u));
}

std::string colourMismatch(const QImage &image, int x, int y, const QColor &want, int tolerance)
{
    // A probe outside the image is reported as a mismatch, never read.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return QStringLiteral("(%1,%2) outside %3x%4")
            .arg(x)
            .arg(y)
            .arg(image.width())
            .arg(image.height())
            .toStdString();
    const QColor got = image.pixelColor(x, y);
    if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
        std::abs(got.blue() - want.blue()) <= tolerance)
        return {};
    return QStringLiteral("(%1,%2) is %3 want %4").arg(x).arg(y).arg(got.name(), want.name()).toStdString();
}

} // namespace rendertest
