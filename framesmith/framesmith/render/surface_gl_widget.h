#ifndef FRAMESMITH_SURFACE_GL_WIDGET_H
#define FRAMESMITH_SURFACE_GL_WIDGET_H
// What the two hardware-surface renderers share on this system: a picture
// read back from the decoder's surface as NV12, drawn with OpenGL over the
// whole widget (BT.601 limited range to full-range RGB, clamped), from a
// source rectangle of the picture. The "presentation objects" are the GL
// textures: dropped by clear, a size change or a codec change, and made
// anew at the next draw (presentationBuilds counts how often).
//
// GUI thread only.

#include <QOpenGLShaderProgram>
#include <QRect>

#include "gl_plane_renderer.h"
#include "hardware_surface_reader.h"

class FRAMESMITH_EXPORT SurfaceGlWidget : public GlPlaneRenderer
{
    Q_OBJECT

  public:
    explicit SurfaceGlWidget(QWidget *parent = nullptr);
    ~SurfaceGlWidget() override;

    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }
    bool hasPresentation() const { return presentationValid_; }
    int presentationBuilds() const { return presentationBuilds_; }
    // The part of the picture drawn at the last paint, in picture pixels.
    QRect sourceRect() const { return sourceRect_; }

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    // Stores a new size; true when it differs from the stored one.
    bool takeSize(int width, int height);
    // Reads the surface into the picture; false (and nothing to draw) when
    // it cannot be read.
    bool readSurface(quint8 *surface, int index);
    void dropPresentation();
    void forgetPicture();
    void setSourceRect(const QRect &rect);

    int width_ = 0;
    int height_ = 0;

  private:
    void buildPresentation();

    framesmith::Nv12Readback picture_;
    bool hasPicture_ = false;
    QRect sourceRect_;
    bool presentationValid_ = false;
    int presentationBuilds_ = 0;
    QOpenGLShaderProgram program_;
    GLuint textureY_ = 0;
    GLuint textureUV_ = 0;
};

#endif
