#ifndef FRAMESMITH_PLANE_COPY_H
#define FRAMESMITH_PLANE_COPY_H
// One picture plane copied out of a decoder's buffer with its row padding
// removed, so a renderer can paint after the decoder has moved on. Any
// thread; the renderers use it in the GUI thread.

#include <QByteArray>

#include "framesmith_global.h"

namespace framesmith
{

struct PlaneCopy {
    QByteArray bytes; // rows * rowBytes, rows packed
    int rowBytes = 0;
    int rows = 0;

    bool isEmpty() const { return bytes.isEmpty(); }
    const uchar *data() const { return reinterpret_cast<const uchar *>(bytes.constData()); }
};

// Copies `rows` rows of `rowBytes` bytes, `lineSize` bytes apart. Gives an
// empty copy when the source is null, a size is not positive or the line
// size is shorter than a row (the rows would overlap: a bad frame).
FRAMESMITH_EXPORT PlaneCopy copyPlane(const quint8 *source, quint32 lineSize, int rowBytes, int rows);

} // namespace framesmith

#endif
