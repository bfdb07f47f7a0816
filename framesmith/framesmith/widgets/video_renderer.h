#ifndef FRAMESMITH_VIDEO_RENDERER_H
#define FRAMESMITH_VIDEO_RENDERER_H
// What a video widget needs of the renderer children it puts over its
// picture rectangle (the OpenGL planar renderers and the stand-ins of the
// hardware-surface renderers): a QWidget that takes one borrowed frame at a
// time, can be cleared, and says when it cannot draw at all.
//
// The renderer classes live in their own folder and register a creator per
// kind (registerVideoRendererCreator, normally from a static object of the
// renderer's source file); the widget makes its children only through
// createVideoRenderer. A kind without a creator, or a renderer that reports
// a failure, makes the widget draw the frames itself (painter mode) and log
// why, so a widget never stays black.
//
// Threads: GUI thread only. The frame's plane pointers belong to the stream
// thread's decoder, which waits in its blocking hand-over until
// renderFrame() returns; a renderer that paints later must keep them only
// until the next renderFrame() or clear() (the decoder keeps the picture
// until then, as the stream thread hands over one picture at a time).

#include <functional>

#include <QRectF>
#include <QString>

#include "framesmith_global.h"

class QWidget;

enum class RendererKind {
    Yuv420p = 0, // "yuvWidget": three planes, software decoding
    Nv12 = 1,    // "nv12Widget": Y plane and interleaved UV plane
    D3d9 = 2,    // "nv12D3D9Widget": one hardware surface per frame
    D3d11 = 3    // "nv12D3D11Widget": a hardware texture array and its slice
};

// One frame as the stream thread hands it over. Which fields are used
// depends on the kind: Yuv420p planes 0..2, Nv12 planes 0..1, D3d9
// plane 0 = the surface, D3d11 plane 0 = the texture and index = the slice.
struct RendererFrame {
    RendererKind kind = RendererKind::Yuv420p;
    int width = 0;
    int height = 0;
    quint8 *plane[3] = {nullptr, nullptr, nullptr};
    quint32 linesize[3] = {0, 0, 0};
    int index = 0;
    bool codecChanged = false;
};

class FRAMESMITH_EXPORT VideoRenderer
{
  public:
    using FailureHandler = std::function<void(const QString &reason)>;

    VideoRenderer() = default;
    VideoRenderer(const VideoRenderer &) = delete;
    VideoRenderer &operator=(const VideoRenderer &) = delete;
    virtual ~VideoRenderer();

    // The renderer as a widget (the object itself).
    virtual QWidget *rendererWidget() = 0;
    // Draws the frame (now or at the next paint).
    virtual void renderFrame(const RendererFrame &frame) = 0;
    // Forgets the frame; the next paint shows the background.
    virtual void clear() = 0;
    // Only the hardware-surface renderers crop; others ignore these.
    virtual void setDigitalZoom(bool enable);
    virtual void setDigitalZoomRect(const QRectF &rect);

    // Set once the renderer found it cannot draw (no context, shaders that
    // do not build, ...). The owner is told through the handler; the handler
    // may run inside a paint or GL callback of the renderer, so it must not
    // delete the renderer at once.
    bool hasFailed() const { return failed_; }
    QString failureReason() const { return failureReason_; }
    void setFailureHandler(FailureHandler handler);

  protected:
    // Called by the renderer itself; only the first report counts.
    void reportFailure(const QString &reason);

  private:
    bool failed_ = false;
    QString failureReason_;
    FailureHandler failureHandler_;
};

using VideoRendererCreator = VideoRenderer *(*)(QWidget *parent);

// Returns the creator that was registered before (null if none). Any thread
// before the first widget exists; the GUI thread afterwards.
FRAMESMITH_EXPORT VideoRendererCreator registerVideoRendererCreator(RendererKind kind, VideoRendererCreator creator);
// Null when no creator is registered for the kind or it made nothing.
FRAMESMITH_EXPORT VideoRenderer *createVideoRenderer(RendererKind kind, QWidget *parent);

#endif
