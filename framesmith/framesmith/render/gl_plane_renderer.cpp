/*
 * Takes an OpenGL widget from pending to ready or failed and reports the outcome.
 * beginInitialize() has to come first, as it resolves the GL functions; buildProgram() then links
 * shaders, and markReady() ends the setup. Failures from any step, or from being shown without a
 * context, meet in markFailed().
 */
#include "gl_plane_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QPalette>
#include <QShowEvent>

#include "framesmith_log.h"

GlPlaneRenderer::GlPlaneRenderer(QWidget *parent) : QGLWidget(parent) {}

void GlPlaneRenderer::resizeGL(int w, int h)
{
    // Before setup has succeeded the GL functions may be unresolved.
    if (isReady())
        glViewport(0, 0, w, h);
    QGLWidget::resizeGL(w, h);
}

void GlPlaneRenderer::showEvent(QShowEvent *event)
{
    QGLWidget::showEvent(event);
    // Without a context Qt never calls initializeGL, so the failure is
    // found here.
    if (status_ == Status::Pending && !isValid())
        markFailed(QStringLiteral("no OpenGL context"));
}

bool GlPlaneRenderer::beginInitialize()
{
    if (!isValid() || !QOpenGLContext::currentContext()) {
        markFailed(QStringLiteral("no OpenGL context"));
        return false;
    }
    initializeOpenGLFunctions();
    functionsResolved_ = true;
    return true;
}

bool GlPlaneRenderer::buildProgram(QOpenGLShaderProgram &program, const QString &vertexSource,
                                   const QString &fragmentSource, const char *attribute0, const char *attribute1)
{
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)) {
        markFailed(QStringLiteral("vertex shader: ") + program.log());
        return false;
    }
    if (!program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource)) {
        markFailed(QStringLiteral("fragment shader: ") + program.log());
        return false;
    }
    // Attribute locations take effect only at link time, so they are bound before link().
    if (attribute0)
        program.bindAttributeLocation(attribute0, 0);
    if (attribute1)
        program.bindAttributeLocation(attribute1, 1);
    if (!program.link()) {
        markFailed(QStringLiteral("shader link: ") + program.log());
        return false;
    }
    return true;
}

// Overwrites a failed status too, so call it only when every step has succeeded.
void GlPlaneRenderer::markReady()
{
    status_ = Status::Ready;
}

void GlPlaneRenderer::markFailed(const QString &reason)
{
    // Only the first failure is kept and reported. The status changes before the notifications
    // below, so a nested call returns here.
    if (status_ == Status::Failed)
        return;
    status_ = Status::Failed;
    failureReason_ = reason;
    FS_LOG_ERROR(QStringLiteral("(glrndr) %1 renderer failed: %2").arg(objectName(), reason));
    reportFailure(reason);
    emit sig_renderFailed(reason);
}

void GlPlaneRenderer::clearToBackground()
{
    const QColor colour = palette().color(QPalette::Window);
    // Does nothing before beginInitialize() has succeeded or without a current context.
    if (functionsResolved_ && QOpenGLContext::currentContext()) {
        glClearColor(static_cast<GLfloat>(colour.redF()), static_cast<GLfloat>(colour.greenF()),
                     static_cast<GLfloat>(colour.blueF()), static_cast<GLfloat>(colour.alphaF()));
        glClear(GL_COLOR_BUFFER_BIT);
    }
}
