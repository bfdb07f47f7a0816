/*
 * Draws NV12 pictures from memory in two steps. updateFrame copies both planes and queues a
 * repaint; paintGL later uploads the copies into two textures and draws one rectangle over the
 * viewport. The program, vertex buffer and texture names are made once in initializeGL, and until
 * that has succeeded paintGL shows only the background.
 */
#include "nv12_widget.h"

#include "shader_sources.h"

namespace
{

// Only mipmap level 0 is uploaded, and GL's default minifying filter needs the full chain, so
// without the linear filter the texture would be incomplete and not sample the picture.
void setLinearClamp(QOpenGLFunctions *gl)
{
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

Nv12Widget::Nv12Widget(QWidget *parent)
    : GlPlaneRenderer(parent), vertexSource_(framesmith::nv12VertexShaderSource()),
      fragmentSource_(framesmith::nv12FragmentShaderSource(framesmith::useOpenGles()))
{
}

Nv12Widget::~Nv12Widget()
{
    // Texture and buffer names belong to this widget's context, which must be current when they
    // are deleted.
    makeCurrent();
    vertexBuffer_.destroy();
    // The textures are generated just before markReady, so Ready also means that both names exist.
    if (isReady()) {
        glDeleteTextures(1, &textureY_);
        glDeleteTextures(1, &textureUV_);
    }
    doneCurrent();
}

void Nv12Widget::updateFrame(int width, int height, quint8 *dataY, quint8 *dataUV, uint linesizeY, uint linesizeUV)
{
    width_ = width;
    height_ = height;
    planeY_ = framesmith::copyPlane(dataY, linesizeY, width, height);
    // A chroma row holds whole U,V pairs: width 5 gives 4 bytes, or two pairs, and the odd column
    // has no sample of its own.
    planeUV_ = framesmith::copyPlane(dataUV, linesizeUV, (width / 2) * 2, height / 2);
    update();
}

void Nv12Widget::renderFrame(const RendererFrame &frame)
{
    updateFrame(frame.width, frame.height, frame.plane[0], frame.plane[1], frame.linesize[0], frame.linesize[1]);
}

void Nv12Widget::clear()
{
    width_ = 0;
    height_ = 0;
    planeY_ = {};
    planeUV_ = {};
    update();
}

void Nv12Widget::initializeGL()
{
    if (!beginInitialize())
        return;
    glDisable(GL_DEPTH_TEST);
    // Four corner positions clockwise from the top left, then their texture coordinates. The top
    // corners get t = 0 because the first uploaded row lies there, which keeps the picture
    // upright.
    static const GLfloat points[] = {-1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f,
                                     0.0f,  0.0f, 1.0f, 0.0f, 1.0f, 1.0f,  0.0f,  1.0f};
    vertexBuffer_.create();
    vertexBuffer_.bind();
    vertexBuffer_.allocate(points, sizeof(points));
    if (!buildProgram(program_, vertexSource_, fragmentSource_))
        return;
    program_.bind();
    glGenTextures(1, &textureY_);
    glGenTextures(1, &textureUV_);
    markReady();
    clearToBackground();
}

void Nv12Widget::resizeGL(int w, int h)
{
    GlPlaneRenderer::resizeGL(w, h);
}

void Nv12Widget::paintGL()
{
    const int chromaWidth = width_ / 2;
    const int chromaHeight = height_ / 2;
    // A picture too small for a chroma sample has no complete UV plane.
    if (!isReady() || planeY_.isEmpty() || planeUV_.isEmpty() || width_ <= 0 || height_ <= 0) {
        clearToBackground();
        return;
    }
    program_.bind();
    vertexBuffer_.bind();
    program_.enableAttributeArray("vertexIn");
    program_.enableAttributeArray("textureIn");
    program_.setAttributeBuffer("vertexIn", GL_FLOAT, 0, 2, 2 * sizeof(GLfloat));
    // Skips the 8 position floats (32 bytes) that precede the texture coordinates in the buffer.
    program_.setAttributeBuffer("textureIn", GL_FLOAT, 8 * sizeof(GLfloat), 2, 2 * sizeof(GLfloat));

    // The copies are packed rows: byte alignment, row length = width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Y goes to unit 1 and UV to unit 0; the sampler uniforms set below must name the same units.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textureY_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, planeY_.data());
    setLinearClamp(this);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureUV_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG, chromaWidth, chromaHeight, 0, GL_RG, GL_UNSIGNED_BYTE, planeUV_.data());
    setLinearClamp(this);
    // Puts back GL's default alignment, since this setting is context state that outlives the
    // paint.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    program_.setUniformValue("textureY", 1);
    program_.setUniformValue("textureUV", 0);
    glDrawArrays(GL_QUADS, 0, 4);
    program_.disableAttributeArray("vertexIn");
    program_.disableAttributeArray("textureIn");
    program_.release();
}
