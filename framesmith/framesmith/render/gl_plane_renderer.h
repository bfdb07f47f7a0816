#ifndef FRAMESMITH_GL_PLANE_RENDERER_H
#define FRAMESMITH_GL_PLANE_RENDERER_H
// What the OpenGL picture renderers share: the GL widget with resolved GL
// functions, the background clear, the viewport on resize, and the result of
// setting up the context and the shader program. A renderer whose set-up
// failed draws only the background and says so once through
// sig_renderFailed, status() and the video widget's renderer interface; its
// owner switches to another render mode (connect it queued, and never delete
// the renderer in the handler: it runs inside the GL set-up).
//
// GUI thread only.

#include <QGLWidget>
#include <QOpenGLFunctions>
#include <QString>

#include "framesmith_global.h"
#include "video_renderer.h"

class QOpenGLShaderProgram;

class FRAMESMITH_EXPORT GlPlaneRenderer : public QGLWidget, public VideoRenderer, protected QOpenGLFunctions
{
    Q_OBJECT

  public:
    enum class Status { Pending, Ready, Failed };

    explicit GlPlaneRenderer(QWidget *parent = nullptr);

    Status status() const { return status_; }
    QString failureReason() const { return failureReason_; }
    QWidget *rendererWidget() override { return this; }

  signals:
    void sig_renderFailed(const QString &reason);

  protected:
    void resizeGL(int w, int h) override;
    void showEvent(QShowEvent *event) override;

    // Resolves the GL functions; false (and Failed) without a usable context.
    bool beginInitialize();
    // Adds both shaders, binds the attribute names to the given locations
    // (when not null) and links; false (and Failed, with the compile or link
    // log) when any step fails.
    bool buildProgram(QOpenGLShaderProgram &program, const QString &vertexSource, const QString &fragmentSource,
                      const char *attribute0 = nullptr, const char *attribute1 = nullptr);
    void markReady();
    void markFailed(const QString &reason);
    void clearToBackground();
    bool isReady() const { return status_ == Status::Ready; }

  private:
    Status status_ = Status::Pending;
    bool functionsResolved_ = false;
    QString failureReason_;
};

#endif
