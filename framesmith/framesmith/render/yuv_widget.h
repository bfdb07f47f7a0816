#ifndef FRAMESMITH_YUV_WIDGET_H
#define FRAMESMITH_YUV_WIDGET_H
// OpenGL renderer of planar YUV 4:2:0 pictures (Y, U and V planes),
// stretched over the whole widget and converted to RGB in the fragment
// shader. Serves streams decoded in software.
//
// GUI thread only: the video widget calls updateFrame/clear directly while
// the stream thread waits in its blocking hand-over; the planes are copied
// there, because the paint comes later, after the decoder has moved on.

#include <QOpenGLShaderProgram>

#include "gl_plane_renderer.h"
#include "plane_copy.h"

class FRAMESMITH_EXPORT YuvWidget : public GlPlaneRenderer
{
    Q_OBJECT

  public:
    explicit YuvWidget(QWidget *parent = nullptr);
    ~YuvWidget() override;

    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }

    void renderFrame(const RendererFrame &frame) override;

  public slots:
    void updateFrame(int width, int height, quint8 *dataY, quint8 *dataU, quint8 *dataV, uint linesizeY, uint linesizeU,
                     uint linesizeV);
    void clear() override;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

  private:
    void uploadPlane(GLenum unit, GLuint texture, const framesmith::PlaneCopy &plane);

    int width_ = 0;
    int height_ = 0;
    framesmith::PlaneCopy planeY_;
    framesmith::PlaneCopy planeU_;
    framesmith::PlaneCopy planeV_;
    QString vertexSource_;
    QString fragmentSource_;
    QOpenGLShaderProgram program_;
    GLuint textureY_ = 0;
    GLuint textureU_ = 0;
    GLuint textureV_ = 0;
    int locationY_ = -1;
    int locationU_ = -1;
    int locationV_ = -1;
};

#endif
