/*
 * Keeps a picture read back from a surface and draws part of it. A derived widget stores the size
 * with takeSize, reads with readSurface, chooses the part with setSourceRect and then calls
 * update; GL work waits for paintGL, where the context is current. Dropping the textures therefore
 * only clears a flag, and the next paint that has a picture replaces them.
 */
#include "surface_gl_widget.h"

#include "shader_sources.h"

namespace
{

// Triangle strip order: bottom left, bottom right, top left, top right. The texture coordinates in
// paintGL must follow the same order.
const GLfloat kVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

void setLinearClamp(QOpenGLFunctions *gl)
{
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

SurfaceGlWidget::SurfaceGlWidget(QWidget *parent) : GlPlaneRenderer(parent) {}

SurfaceGlWidget::~SurfaceGlWidget()
{
    makeCurrent();
    // Ready is not enough here, because the textures come into being at the first paint that has a
    // picture.
    if (isReady() && textureY_) {
        const GLuint textures[] = {textureY_, textureUV_};
        glDeleteTextures(2, textures);
    }
    doneCurrent();
}

void SurfaceGlWidget::initializeGL()
{
    if (!beginInitialize())
        return;
    glDisable(GL_DEPTH_TEST);
    // Fixes the attributes at locations 0 and 1, which paintGL uses by number.
    if (!buildProgram(program_, framesmith::surfaceVertexShaderSource(),
                      framesmith::surfaceFragmentShaderSource(framesmith::useOpenGles()), "vertexIn", "textureIn"))
        return;
    markReady();
    clearToBackground();
}

void SurfaceGlWidget::resizeGL(int w, int h)
{
    GlPlaneRenderer::resizeGL(w, h);
}

// Must come before readSurface, which reads with the stored size; a true result tells the caller
// to have the textures rebuilt.
bool SurfaceGlWidget::takeSize(int width, int height)
{
    if (width == width_ && height == height_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

bool SurfaceGlWidget::readSurface(quint8 *surface, int index)
{
    // On failure the old picture is released as well, so a later paint shows the background and
    // not a stale frame.
    hasPicture_ = framesmith::readHardwareSurface(surface, index, width_, height_, &picture_);
    if (!hasPicture_)
        picture_ = {};
    return hasPicture_;
}

void SurfaceGlWidget::dropPresentation()
{
    presentationValid_ = false;
}

void SurfaceGlWidget::forgetPicture()
{
    hasPicture_ = false;
    picture_ = {};
}

void SurfaceGlWidget::setSourceRect(const QRect &rect)
{
    sourceRect_ = rect;
}

void SurfaceGlWidget::buildPresentation()
{
    // The old names are freed only now, since deleting them needs the current context that a paint
    // provides.
    if (textureY_) {
        const GLuint textures[] = {textureY_, textureUV_};
        glDeleteTextures(2, textures);
    }
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    textureY_ = textures[0];
    textureUV_ = textures[1];
    presentationValid_ = true;
    ++presentationBuilds_;
}

void SurfaceGlWidget::paintGL()
{
    // Clips a zoom rectangle that reaches past the picture, so the coordinates stay within 0 to 1;
    // one wholly outside becomes empty and gives the background.
    const QRect source = sourceRect_.intersected(QRect(0, 0, width_, height_));
    // Below 2 pixels either way the chroma plane has no samples, and the half-texel divisions
    // further down would divide by zero.
    if (!isReady() || !hasPicture_ || width_ < 2 || height_ < 2 || source.isEmpty()) {
        clearToBackground();
        return;
    }
    if (!presentationValid_)
        buildPresentation();
    program_.bind();
    const GLfloat left = static_cast<GLfloat>(source.left()) / width_;
    // Uses left plus width because QRect::right() is one pixel less. In a picture 1920 wide, a
    // source at 480 with width 960 runs from 0.25 to 0.75.
    const GLfloat right = static_cast<GLfloat>(source.left() + source.width()) / width_;
    const GLfloat top = static_cast<GLfloat>(source.top()) / height_;
    const GLfloat bottom = static_cast<GLfloat>(source.top() + source.height()) / height_;
    const GLfloat textureCoordinates[] = {left, bottom, right, bottom, left, top, right, top};
    // These are plain memory pointers, valid only while no vertex buffer is bound, and the arrays
    // must live until glDrawArrays has read them.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates);
    glEnableVertexAttribArray(1);

    // The rows are packed; with the default alignment of 4, GL would step 8 bytes for a row of 5.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureY_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, picture_.y.constData());
    setLinearClamp(this);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textureUV_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG, width_ / 2, height_ / 2, 0, GL_RG, GL_UNSIGNED_BYTE, picture_.uv.constData());
    setLinearClamp(this);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    program_.setUniformValue("textureY", 0);
    program_.setUniformValue("textureUV", 1);
    // Half a texel inside the source rectangle in each plane.
    const GLfloat lumaX = 0.5f / width_;
    const GLfloat lumaY = 0.5f / height_;
    const GLfloat chromaX = 0.5f / (width_ / 2);
    const GLfloat chromaY = 0.5f / (height_ / 2);
    program_.setUniformValue("clampY", left + lumaX, top + lumaY, right - lumaX, bottom - lumaY);
    // The limits fall on texel centres. For width 8 and a source from column 2 to 6, left is 0.25:
    // luma starts at 0.3125, the centre of column 2, and chroma at 0.375, the centre of chroma
    // column 1.
    program_.setUniformValue("clampUV", left + chromaX, top + chromaY, right - chromaX, bottom - chromaY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glActiveTexture(GL_TEXTURE0);
    program_.release();
}
