// Registers the renderers of this folder with the video widget when the
// library is loaded, one creator per render kind.
#include "nv12_d3d11_widget.h"
#include "nv12_d3d9_widget.h"
#include "nv12_widget.h"
#include "video_renderer.h"
#include "yuv_widget.h"

namespace
{

// Builds a renderer as a child of the given parent, so Qt deletes it with that parent. The type
// must be both a QWidget with an object name and a VideoRenderer; the returned pointer is the
// interface part of the same object.
template <typename Renderer> VideoRenderer *create(QWidget *parent, const char *name)
{
    auto *renderer = new Renderer(parent);
    renderer->setObjectName(QLatin1String(name));
    return renderer;
}

VideoRenderer *createYuv(QWidget *parent)
{
    return create<YuvWidget>(parent, "yuvWidget");
}

VideoRenderer *createNv12(QWidget *parent)
{
    return create<Nv12Widget>(parent, "nv12Widget");
}

VideoRenderer *createD3d9(QWidget *parent)
{
    return create<Nv12D3D9Widget>(parent, "nv12D3D9Widget");
}

VideoRenderer *createD3d11(QWidget *parent)
{
    return create<Nv12D3D11Widget>(parent, "nv12D3D11Widget");
}

// The lambda runs while the library's static objects are initialised, before any widget exists. It
// passes on function addresses only; a renderer is built when its creator is called.
const bool registered = [] {
    registerVideoRendererCreator(RendererKind::Yuv420p, &createYuv);
    registerVideoRendererCreator(RendererKind::Nv12, &createNv12);
    registerVideoRendererCreator(RendererKind::D3d9, &createD3d9);
    registerVideoRendererCreator(RendererKind::D3d11, &createD3d11);
    return true;
}();

} // namespace
