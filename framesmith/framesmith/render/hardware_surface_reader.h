#ifndef FRAMESMITH_HARDWARE_SURFACE_READER_H
#define FRAMESMITH_HARDWARE_SURFACE_READER_H
// How the hardware-surface renderers get at a picture that a hardware decoder
// left in video memory: a reader turns the handle the stream thread hands
// over (a surface, or a texture and its array slice) into NV12 planes in
// memory. On this system the renderers draw those planes with OpenGL.
//
// The default reader draws nothing: without a render node there are no
// hardware surfaces, and with one the hand-over carries only the surface id,
// not the display it belongs to; it says so once in the log. Tests and a
// decoder that can read its own surfaces install a reader of their own.
//
// Set the reader before renderers draw (any thread); it is called in the GUI
// thread while the stream thread waits in its blocking hand-over.

#include <QByteArray>

#include "framesmith_global.h"

namespace framesmith
{

// A picture read back from a surface: packed rows, width x height luma
// bytes, then (width / 2) x (height / 2) interleaved U,V pairs.
struct Nv12Readback {
    QByteArray y;
    QByteArray uv;
};

// Fills `out` for the picture `surface` (slice `index` of a texture array, 0
// for a plain surface) of the given size; false when it cannot.
using HardwareSurfaceReader = bool (*)(quint8 *surface, int index, int width, int height, Nv12Readback *out);

// nullptr restores the default reader.
FRAMESMITH_EXPORT void setHardwareSurfaceReader(HardwareSurfaceReader reader);
FRAMESMITH_EXPORT bool readHardwareSurface(quint8 *surface, int index, int width, int height, Nv12Readback *out);

} // namespace framesmith

#endif
