/*
 * Routes surface reads through one process-wide function pointer that can be swapped atomically
 * while other threads load it. readHardwareSurface checks the arguments, calls the installed
 * reader and accepts the planes only when they are large enough for the picture; a refusal comes
 * back as false.
 */
#include "hardware_surface_reader.h"

#include <atomic>
#include <mutex>

#include <QFileInfo>

#include "framesmith_log.h"

namespace framesmith
{

namespace
{

bool defaultReader(quint8 *, int, int, int, Nv12Readback *)
{
    static std::once_flag said;
    std::call_once(said, [] {
        if (QFileInfo::exists(QStringLiteral("/dev/dri/renderD128")))
            FS_LOG_INFO(QStringLiteral("(hwsurf) hardware surfaces are not read back: the frame hand-over carries "
                                       "no display; hardware frames are skipped"));
        else
            FS_LOG_INFO(QStringLiteral("(hwsurf) no render node (/dev/dri/renderD128): hardware frames are "
                                       "skipped"));
    });
    return false;
}

std::atomic<HardwareSurfaceReader> currentReader{&defaultReader};

} // namespace

void setHardwareSurfaceReader(HardwareSurfaceReader reader)
{
    // The stored pointer is never null, so readHardwareSurface can call it unchecked.
    currentReader.store(reader ? reader : &defaultReader);
}

bool readHardwareSurface(quint8 *surface, int index, int width, int height, Nv12Readback *out)
{
    if (!surface || !out || width <= 0 || height <= 0)
        return false;
    if (!currentReader.load()(surface, index, width, height, out))
        return false;
    // Widened to 64 bits before multiplying so that a large size cannot overflow int; a 5 x 3
    // picture needs 15 luma bytes and 2 * 2 * 1 = 4 chroma bytes.
    const qint64 lumaBytes = static_cast<qint64>(width) * height;
    const qint64 chromaBytes = static_cast<qint64>(width / 2) * 2 * (height / 2);
    // A reader that filled too little would make the upload read past it.
    return out->y.size() >= lumaBytes && out->uv.size() >= chromaBytes;
}

} // namespace framesmith
