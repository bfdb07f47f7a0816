/*
 * Assembles the GLSL text for three kinds of picture: NV12, planar YUV and NV12 read from hardware
 * surfaces. The vertex shaders pass position and texture coordinates through; the fragment shaders
 * sample the planes, remove the offsets and multiply by a colour matrix. The attribute and uniform
 * names in these strings are a contract with the widgets, which look them up by name.
 */
#include "shader_sources.h"

#include <QCoreApplication>
#include <QStringList>

namespace framesmith
{

namespace
{

// The result is a single line of text, so a preprocessor directive or a // comment in any entry
// would swallow what follows it. Entries must also end where two tokens may touch.
QString joined(const QStringList &lines)
{
    return lines.join(QString());
}

// OpenGL ES gives fragment shaders no default float precision, so the float vectors declared in
// them would not compile without these lines.
QStringList precisionLines(bool openGles)
{
    if (!openGles)
        return {};
    return {QStringLiteral("precision mediump int;"), QStringLiteral("precision mediump float;")};
}

// GLSL fills a matrix by columns: the first three numbers weigh Y, the next three U, the last
// three V. So r = y + 1.13983 v and b = y + 2.03211 u. A luma byte of 235 with neutral chroma
// gives 235/255 - 0.0625, about 0.86 grey, not full white.
const char *const kMatrixLine = "  rgb = mat3(1.0, 1.0, 1.0, 0.0, -0.39465, 2.03211, 1.13983, -0.58060, 0.0) * yuv;";

} // namespace

bool useOpenGles()
{
    return QCoreApplication::testAttribute(Qt::AA_UseOpenGLES);
}

QString nv12VertexShaderSource()
{
    // Both inputs are vec4 although the widget supplies two floats per corner; GL fills in z = 0
    // and w = 1, which makes the position valid as it stands.
    return joined({QStringLiteral("attribute vec4 vertexIn;"), QStringLiteral("attribute vec4 textureIn;"),
                   QStringLiteral("varying vec4 textureOut;"), QStringLiteral("void main(void)"), QStringLiteral("{"),
                   QStringLiteral("  gl_Position = vertexIn;"), QStringLiteral("  textureOut = textureIn;"),
                   QStringLiteral("}")});
}

QString nv12FragmentShaderSource(bool openGles)
{
    QStringList lines = precisionLines(openGles);
    // U is read from red and V from green, which matches the GL_RG upload of the interleaved
    // plane.
    lines << QStringLiteral("varying mediump vec4 textureOut;") << QStringLiteral("uniform sampler2D textureY;")
          << QStringLiteral("uniform sampler2D textureUV;") << QStringLiteral("void main(void)") << QStringLiteral("{")
          << QStringLiteral("  vec3 yuv;") << QStringLiteral("  vec3 rgb;")
          << QStringLiteral("  yuv.x = texture2D(textureY, textureOut.st).r - 0.0625;")
          << QStringLiteral("  yuv.y = texture2D(textureUV, textureOut.st).r - 0.5;")
          << QStringLiteral("  yuv.z = texture2D(textureUV, textureOut.st).g - 0.5;")
          << QString::fromLatin1(kMatrixLine) << QStringLiteral("  gl_FragColor = vec4(rgb, 1.0);")
          << QStringLiteral("}");
    return joined(lines);
}

QString yuvVertexShaderSource()
{
    return joined({QStringLiteral("attribute vec4 vertexIn;"), QStringLiteral("attribute vec2 textureIn;"),
                   QStringLiteral("varying vec2 textureOut;"), QStringLiteral("void main(void)"), QStringLiteral("{"),
                   QStringLiteral("  gl_Position = vertexIn;"), QStringLiteral("  textureOut = textureIn;"),
                   QStringLiteral("}")});
}

QString yuvFragmentShaderSource(bool openGles)
{
    QStringList lines = precisionLines(openGles);
    // Here U and V are separate single-channel textures, so each is read from red.
    lines << QStringLiteral("varying mediump vec2 textureOut;") << QStringLiteral("uniform sampler2D textureY;")
          << QStringLiteral("uniform sampler2D textureU;") << QStringLiteral("uniform sampler2D textureV;")
          << QStringLiteral("void main(void)") << QStringLiteral("{") << QStringLiteral("  vec3 yuv;")
          << QStringLiteral("  vec3 rgb;") << QStringLiteral("  yuv.x = texture2D(textureY, textureOut).r - 0.0625;")
          << QStringLiteral("  yuv.y = texture2D(textureU, textureOut).r - 0.5;")
          << QStringLiteral("  yuv.z = texture2D(textureV, textureOut).r - 0.5;") << QString::fromLatin1(kMatrixLine)
          << QStringLiteral("  gl_FragColor = vec4(rgb, 1.0);") << QStringLiteral("}");
    return joined(lines);
}

QString surfaceVertexShaderSource()
{
    // Its inputs must keep the names vertexIn and textureIn, which SurfaceGlWidget binds to
    // attribute locations 0 and 1.
    return yuvVertexShaderSource();
}

QString surfaceFragmentShaderSource(bool openGles)
{
    // Sampling is clamped to the source rectangle (half a texel inside each
    // plane's edges), so linear filtering never blends in a row or column
    // outside it.
    QStringList lines = precisionLines(openGles);
    // In both clamp uniforms xy is the lowest and zw the highest coordinate allowed. The offsets
    // are 16/255 and 128/255, and 1.164383 is 255/219, so luma byte 16 becomes 0.0 and 235 becomes
    // (235 - 16) / 219 = 1.0. Strong colours can still leave that range, hence the final clamp.
    lines << QStringLiteral("varying mediump vec2 textureOut;") << QStringLiteral("uniform sampler2D textureY;")
          << QStringLiteral("uniform sampler2D textureUV;") << QStringLiteral("uniform vec4 clampY;")
          << QStringLiteral("uniform vec4 clampUV;") << QStringLiteral("void main(void)") << QStringLiteral("{")
          << QStringLiteral("  vec3 yuv;")
          << QStringLiteral("  yuv.x = texture2D(textureY, clamp(textureOut, clampY.xy, clampY.zw)).r - 0.062745;")
          << QStringLiteral("  yuv.yz = texture2D(textureUV, clamp(textureOut, clampUV.xy, clampUV.zw)).rg - "
                            "vec2(0.501960, 0.501960);")
          << QStringLiteral("  vec3 rgb = mat3(1.164383, 1.164383, 1.164383, 0.0, -0.391762, 2.017232, 1.596027, "
                            "-0.812968, 0.0) * yuv;")
          << QStringLiteral("  gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);") << QStringLiteral("}");
    return joined(lines);
}

} // namespace framesmith
