#ifndef FRAMESMITH_NV12_D3D9_WIDGET_H
#define FRAMESMITH_NV12_D3D9_WIDGET_H
// The renderer of the Direct3D 9 render mode: shows pictures a hardware
// decoder left as surfaces, stretched over the widget, optionally only the
// digital-zoom rectangle. On this system the surface is read back through
// the hardware-surface reader and drawn with OpenGL; an odd picture size is
// drawn without its last column or row, as the surface stretch does.
//
// GUI thread only; the video widget calls the slots directly.

#include <QRectF>

#include "surface_gl_widget.h"

class FRAMESMITH_EXPORT Nv12D3D9Widget : public SurfaceGlWidget
{
    Q_OBJECT

  public:
    explicit Nv12D3D9Widget(QWidget *parent = nullptr);

    bool digitalZoom() const { return digitalZoom_; }
    QRect zoomRect() const { return zoomRect_; }

    void renderFrame(const RendererFrame &frame) override;

  public slots:
    void updateFrame(int width, int height, quint8 *data, bool codecChanged);
    void updateTextures(quint8 *data, bool codecChanged);
    void clear() override;
    void setDigitalZoom(bool enable) override;
    void setDigitalZoomRect(const QRectF &rect) override;

  private:
    bool digitalZoom_ = false;
    QRect zoomRect_;
};

#endif
