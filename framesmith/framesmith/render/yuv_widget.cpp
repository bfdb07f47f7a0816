/*
 * Draws planar YUV pictures with one single-channel texture per plane, which the fragment shader
 * samples together. updateFrame copies the planes and requests a paint; paintGL later uploads
 * those copies and draws a four-vertex strip, so the caller's buffers are not needed at paint
 * time. initializeGL has to succeed first: until it marks the widget ready, paintGL shows the
 * background. clear empties the copies, which leads to the same background.
 */
#include "yuv_widget.h"

#include "shader_sources.h"

namespace
{

// Positions and texture coordinates of the strip covering the viewport.
const GLfloat kVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
// Pairs with kVertices by index and flips vertically: the top left corner (-1, 1) gets (0, 0), so
// the first row of a plane lands at the top of the viewport.
const GLfloat kTextureCoordinates[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
constexpr GLint kClamp = 0x2900; // GL_CLAMP

} // namespace

YuvWidget::YuvWidget(QWidget *parent)
    : GlPlaneRenderer(parent), vertexSource_(framesmith::yuvVertexShaderSource()),
      fragmentSource_(framesmith::yuvFragmentShaderSource(framesmith::useOpenGles()))
{
}

YuvWidget::~YuvWidget()
{
    // Deleting textures needs this widget's context to be current, which is not given in a
    // destructor.
    makeCurrent();
    if (isReady()) {
        const GLuint textures[] = {textureY_, textureU_, textureV_};
        glDeleteTextures(3, textures);
    }
    doneCurrent();
}

void YuvWidget::updateFrame(int width, int height, quint8 *dataY, quint8 *dataU, quint8 *dataV, uint linesizeY,
                            uint linesizeU, uint linesizeV)
{
    width_ = width;
    height_ = height;
    planeY_ = framesmith::copyPlane(dataY, linesizeY, width, height);
    // Chroma has half the size in both directions, rounded down: 640x360 gives 320x180, and 5x3
    // gives 2x1.
    planeU_ = framesmith::copyPlane(dataU, linesizeU, width / 2, height / 2);
    planeV_ = framesmith::copyPlane(dataV, linesizeV, width / 2, height / 2);
    update();
}

void YuvWidget::renderFrame(const RendererFrame &frame)
{
    updateFrame(frame.width, frame.height, frame.plane[0], frame.plane[1], frame.plane[2], frame.linesize[0],
                frame.linesize[1], frame.linesize[2]);
}

void YuvWidget::clear()
{
    width_ = 0;
    height_ = 0;
    planeY_ = {};
    planeU_ = {};
    planeV_ = {};
    update();
}

void YuvWidget::initializeGL()
{
    if (!beginInitialize())
        return;
    glDisable(GL_DEPTH_TEST);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTextureCoordinates);
    glEnableVertexAttribArray(1);
    if (!buildProgram(program_, vertexSource_, fragmentSource_, "vertexIn", "textureIn"))
        return;
    program_.bind();
    locationY_ = program_.uniformLocation("textureY");
    locationU_ = program_.uniformLocation("textureU");
    locationV_ = program_.uniformLocation("textureV");
    // Reached after the program was built, so a failed build leaves no textures behind and the
    // destructor can go by isReady alone.
    GLuint textures[3] = {0, 0, 0};
    glGenTextures(3, textures);
    for (GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClamp);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClamp);
    }
    textureY_ = textures[0];
    textureU_ = textures[1];
    textureV_ = textures[2];
    markReady();
    clearToBackground();
}

void YuvWidget::resizeGL(int w, int h)
{
    GlPlaneRenderer::resizeGL(w, h);
}

void YuvWidget::uploadPlane(GLenum unit, GLuint texture, const framesmith::PlaneCopy &plane)
{
    // The unit is selected first because the bind applies to the active unit.
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    // One byte becomes one red texel, so rowBytes serves as the texture width. The storage is
    // specified anew at each upload, so a changed picture size needs no extra step.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, plane.rowBytes, plane.rows, 0, GL_RED, GL_UNSIGNED_BYTE, plane.data());
}

void YuvWidget::paintGL()
{
    // A picture too small for a chroma sample has no complete set of planes.
    if (!isReady() || planeY_.isEmpty() || planeU_.isEmpty() || planeV_.isEmpty() || width_ <= 0 || height_ <= 0) {
        clearToBackground();
        return;
    }
    program_.bind();
    // Qt may have used the attribute arrays between paints (QPainter on a GL
    // widget); they are set again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTextureCoordinates);
    glEnableVertexAttribArray(1);
    // The copies are packed rows: byte alignment, row length = width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadPlane(GL_TEXTURE0, textureY_, planeY_);
    // A sampler takes the number of the texture unit, here 0 for GL_TEXTURE0, not the texture's
    // name.
    program_.setUniformValue(locationY_, 0);
    uploadPlane(GL_TEXTURE1, textureU_, planeU_);
    program_.setUniformValue(locationU_, 1);
    uploadPlane(GL_TEXTURE2, textureV_, planeV_);
    program_.setUniformValue(locationV_, 2);
    // Puts back the GL default of 4, so that other uploads in this context do not inherit byte
    // alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glActiveTexture(GL_TEXTURE0);
}
