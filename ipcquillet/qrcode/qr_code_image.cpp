/*
 * Turns text into a QR code picture in two steps. encodeQRCodeBitmap has libqrencode lay out the
 * modules and paints them as a packed black and white RGB raster; createQRCodeImage then copies
 * that raster into a QImage, swapping white and black for the caller's two colours. Both leave
 * their outputs untouched on failure.
 */
#include "qr_code_image.h"

#include <cstring>
#include <new>

#include <qrencode.h>

namespace
{

constexpr int kPixelsPerModule = 8;

} // namespace

int encodeQRCodeBitmap(const char *text, std::vector<unsigned char> &raster, int &width, int &height)
{
    if (text == nullptr)
        return -1;
    // Smallest version that holds the text, error correction H, 8-bit mode,
    // case-sensitive.
    QRcode *code = QRcode_encodeString(text, 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (code == nullptr)
        return -1;
    const int modules = code->width;
    // A 21-module symbol gives a side of 168 pixels, 504 bytes a row and 84672 bytes in all.
    const int side = modules * kPixelsPerModule;
    const std::size_t rowBytes = std::size_t(side) * 3;
    std::vector<unsigned char> pixels;
    try {
        // Starts all white, so the loop below paints dark modules only.
        pixels.assign(rowBytes * std::size_t(side), 255);
    } catch (const std::bad_alloc &) {
        // The symbol belongs to the C library and has no destructor, so each way out from here
        // must free it.
        QRcode_free(code);
        return -1;
    }
    for (int r = 0; r < modules; ++r) {
        for (int c = 0; c < modules; ++c) {
            // libqrencode keeps the module's colour in the lowest bit, 1 for dark; the other bits
            // carry layout details and must be masked off.
            if ((code->data[r * modules + c] & 1) == 0)
                continue;
            // Module r=2, c=3 covers pixel rows 16 to 23, and 24 bytes from byte 72 in each.
            for (int y = r * kPixelsPerModule; y < (r + 1) * kPixelsPerModule; ++y)
                std::memset(&pixels[std::size_t(y) * rowBytes + std::size_t(c) * kPixelsPerModule * 3], 0,
                            kPixelsPerModule * 3);
        }
    }
    QRcode_free(code);
    raster.swap(pixels);
    width = side;
    height = side;
    return 0;
}

bool createQRCodeImage(const QString &text, const QColor &lightColor, const QColor &darkColor, QImage &out)
{
    if (text.isEmpty())
        return false;
    const QByteArray bytes = text.toLocal8Bit();
    std::vector<unsigned char> raster;
    int width = 0;
    int height = 0;
    if (encodeQRCodeBitmap(bytes.constData(), raster, width, height) != 0)
        return false;
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return false;
    const unsigned char light[3] = {static_cast<unsigned char>(lightColor.red()),
                                    static_cast<unsigned char>(lightColor.green()),
                                    static_cast<unsigned char>(lightColor.blue())};
    const unsigned char dark[3] = {static_cast<unsigned char>(darkColor.red()),
                                   static_cast<unsigned char>(darkColor.green()),
                                   static_cast<unsigned char>(darkColor.blue())};
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const unsigned char *source = &raster[std::size_t(y) * rowBytes];
        // QImage sets its own row stride, so the target row is looked up rather than computed from
        // rowBytes.
        unsigned char *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const unsigned char *pixel = source + std::size_t(x) * 3;
            const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
            std::memcpy(line + std::size_t(x) * 3, white ? light : dark, 3);
        }
    }
    out = image;
    return true;
}
