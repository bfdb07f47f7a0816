/*
 * Turns one planar frame into a QImage that owns its pixels. convert() checks the size and line
 * sizes against the frame kind, prepares the swscale context, scales into a malloc'ed buffer and
 * hands that buffer to the image. The planes are read only during the call, so the image may
 * outlive them.
 */
#include "planes_to_image.h"

#include <cstdlib>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace
{

constexpr size_t kTailBytes = 256;
// Larger than any camera picture; keeps the row arithmetic inside int.
constexpr int kMaxSide = 16384;

} // namespace

PlanesToImage::~PlanesToImage()
{
    sws_freeContext(scaler_);
}

QImage PlanesToImage::convert(const RendererFrame &frame)
{
    const int w = frame.width;
    const int h = frame.height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return QImage();
    // Rounded up for odd widths: 5 pixels need 3 chroma samples, so an NV12 chroma row needs 6
    // bytes.
    const int chromaWidth = (w + 1) / 2;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int planes = 0;
    if (frame.kind == RendererKind::Yuv420p) {
        format = AV_PIX_FMT_YUV420P;
        planes = 3;
        if (frame.linesize[1] < quint32(chromaWidth) || frame.linesize[2] < quint32(chromaWidth))
            return QImage();
    } else if (frame.kind == RendererKind::Nv12) {
        format = AV_PIX_FMT_NV12;
        planes = 2;
        if (frame.linesize[1] < quint32(2 * chromaWidth))
            return QImage();
    } else {
        return QImage();
    }
    if (frame.linesize[0] < quint32(w))
        return QImage();
    const uint8_t *src[4] = {nullptr, nullptr, nullptr, nullptr};
    int srcStride[4] = {0, 0, 0, 0};
    for (int i = 0; i < planes; ++i) {
        if (!frame.plane[i] || frame.linesize[i] > quint32(INT32_MAX))
            return QImage();
        src[i] = frame.plane[i];
        srcStride[i] = int(frame.linesize[i]);
    }
    // Returns the same context while size and format stay the same, otherwise frees it and makes a
    // new one, so scaler_ must take the result.
    scaler_ =
        sws_getCachedContext(scaler_, w, h, format, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return QImage();
    // swscale's vector paths write whole blocks past the last pixel of a
    // row, so the buffer gets a tail that no row of the image uses.
    const qsizetype stride = qsizetype(w) * 4;
    auto *buffer = static_cast<uchar *>(std::malloc(size_t(stride) * size_t(h) + kTailBytes));
    if (!buffer)
        return QImage();
    uint8_t *dst[4] = {buffer, nullptr, nullptr, nullptr};
    int dstStride[4] = {int(stride), 0, 0, 0};
    if (sws_scale(scaler_, src, srcStride, 0, h, dst, dstStride) <= 0) {
        std::free(buffer);
        return QImage();
    }
    // The image does not copy the buffer; the cleanup function frees it when the last image
    // sharing it goes.
    return QImage(
        buffer, w, h, int(stride), QImage::Format_RGB32, [](void *p) { std::free(p); }, buffer);
}
