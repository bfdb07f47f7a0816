#ifndef FRAMESMITH_NV12_D3D11_WIDGET_H
#define FRAMESMITH_NV12_D3D11_WIDGET_H
// The renderer of the Direct3D 11 render mode: shows pictures a hardware
// decoder left as slices of a texture array, stretched over the whole
// widget. On this system the slice is read back through the
// hardware-surface reader and drawn with OpenGL.
//
// GUI thread only; the video widget calls the slots directly.

#include "surface_gl_widget.h"

class FRAMESMITH_EXPORT Nv12D3D11Widget : public SurfaceGlWidget
{
    Q_OBJECT

  public:
    explicit Nv12D3D11Widget(QWidget *parent = nullptr);

    int arrayIndex() const { return index_; }

    void renderFrame(const RendererFrame &frame) override;

  public slots:
    void updateFrame(int width, int height, quint8 *data, int index, bool codecChanged);
    void updateTextures(quint8 *data, int index, bool codecChanged);
    void clear() override;

  private:
    int index_ = 0;
};

#endif
