/*
 * Keeps one creator per renderer kind and the failure state that renderers share.
 */
#include "video_renderer.h"

#include <atomic>

namespace
{

std::atomic<VideoRendererCreator> &creatorSlot(RendererKind kind)
{
    // A function-local static, so it is ready even when static objects of other source files
    // register first.
    static std::atomic<VideoRendererCreator> creators[4] = {{nullptr}, {nullptr}, {nullptr}, {nullptr}};
    return creators[static_cast<int>(kind) & 3];
}

} // namespace

VideoRenderer::~VideoRenderer() = default;

void VideoRenderer::setDigitalZoom(bool) {}

void VideoRenderer::setDigitalZoomRect(const QRectF &) {}

void VideoRenderer::setFailureHandler(FailureHandler handler)
{
    failureHandler_ = std::move(handler);
    // A failure reported before the handler was set is passed on now, so it is not lost.
    if (failed_ && failureHandler_)
        failureHandler_(failureReason_);
}

void VideoRenderer::reportFailure(const QString &reason)
{
    if (failed_)
        return;
    // Set before the handler runs, so a repeated report from inside it is ignored.
    failed_ = true;
    failureReason_ = reason;
    if (failureHandler_)
        failureHandler_(reason);
}

VideoRendererCreator registerVideoRendererCreator(RendererKind kind, VideoRendererCreator creator)
{
    return creatorSlot(kind).exchange(creator);
}

VideoRenderer *createVideoRenderer(RendererKind kind, QWidget *parent)
{
    const VideoRendererCreator creator = creatorSlot(kind).load();
    return creator ? creator(parent) : nullptr;
}
