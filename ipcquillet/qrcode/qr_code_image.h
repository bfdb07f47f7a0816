#ifndef IPCQUILLET_QR_CODE_IMAGE_H
#define IPCQUILLET_QR_CODE_IMAGE_H
// QR code pictures of the program (device table, label designer, printed
// labels): the text is encoded by libqrencode at the smallest version that
// holds it, error correction H, 8-bit mode, and drawn as 8 x 8 pixels per
// module. Plain functions without state; the GUI thread calls them, but any
// thread may.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstddef>
#include <vector>

// Makes the picture of `text` (encoded in the local 8-bit encoding): light
// modules in `lightColor`, dark ones in `darkColor`, format RGB888, 8N x 8N
// pixels for a code of N x N modules. False, with `out` untouched, for an
// empty text, a text too long for any code, or a failed allocation.
bool createQRCodeImage(const QString &text, const QColor &lightColor, const QColor &darkColor, QImage &out);

// The raster behind createQRCodeImage: 8N x 8N pixels, three bytes each, rows
// of exactly 24N bytes top to bottom, light modules white, dark ones black.
// 0 on success, -1 when the text cannot be encoded or the raster not made
// (then the outputs are untouched).
int encodeQRCodeBitmap(const char *text, std::vector<unsigned char> &raster, int &width, int &height);

#endif
