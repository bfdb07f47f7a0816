#ifndef FRAMESMITH_NV12_WIDGET_H
#define FRAMESMITH_NV12_WIDGET_H
// OpenGL renderer of NV12 pictures (a full-size Y plane and a half-size plane
// of interleaved U and V samples), stretched over the whole widget and
// converted to RGB in the fragment shader. Serves streams whose hardware
// decoder copies pictures back into memory.
//
// GUI thread only: the video widget calls updateFrame/clear directly while
// the stream thread waits in its blocking hand-over; the planes are copied
// there, because the paint comes later, after the decoder has moved on.

#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>

#include "gl_plane_renderer.h"
#include "plane_copy.h"

class FRAMESMITH_EXPORT Nv12Widget : public GlPlaneRenderer
{
    Q_OBJECT

  public:
    explicit Nv12Widget(QWidget *parent = nullptr);
    ~Nv12Widget() override;

    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }

    void renderFrame(const RendererFrame &frame) override;

  public slots:
    void updateFrame(int width, int height, quint8 *dataY, quint8 *dataUV, uint linesizeY, uint linesizeUV);
    void clear() override;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

  private:
    int width_ = 0;
    int height_ = 0;
    framesmith::PlaneCopy planeY_;
    framesmith::PlaneCopy planeUV_;
    QString vertexSource_;
    QString fragmentSource_;
    QOpenGLBuffer vertexBuffer_{QOpenGLBuffer::VertexBuffer};
    QOpenGLShaderProgram program_;
    GLuint textureY_ = 0;
    GLuint textureUV_ = 0;
};

#endif
