// Renderer parts that need no display: shader texts, plane copies, the
// hardware-surface reader's checks, and a renderer without OpenGL reporting
// its failure so that the video widget can switch to another mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSignalSpy>

#include "fs_log_capture.h"
#include "hardware_surface_reader.h"
#include "nv12_widget.h"
#include "plane_copy.h"
#include "shader_sources.h"
#include "yuv_widget.h"

namespace
{

TEST(ShaderSources, PrecisionLinesOnlyOnOpenGles)
{
    const QString precision = QStringLiteral("precision mediump int;precision mediump float;");
    for (const QString &source : {framesmith::nv12FragmentShaderSource(true), framesmith::yuvFragmentShaderSource(true),
                                  framesmith::surfaceFragmentShaderSource(true)})
        EXPECT_TRUE(source.startsWith(precision)) << source.toStdString();
    for (const QString &source :
         {framesmith::nv12FragmentShaderSource(false), framesmith::yuvFragmentShaderSource(false),
          framesmith::surfaceFragmentShaderSource(false)})
        EXPECT_FALSE(source.contains(QStringLiteral("precision"))) << source.toStdString();
}

TEST(ShaderSources, PlanarConversionAndSamplerNames)
{
    const QString matrix =
        QStringLiteral("  rgb = mat3(1.0, 1.0, 1.0, 0.0, -0.39465, 2.03211, 1.13983, -0.58060, 0.0) * yuv;");
    const QString nv12 = framesmith::nv12FragmentShaderSource(false);
    EXPECT_TRUE(nv12.startsWith(QStringLiteral("varying mediump vec4 textureOut;uniform sampler2D textureY;"
                                               "uniform sampler2D textureUV;void main(void){")));
    EXPECT_TRUE(nv12.contains(matrix));
    EXPECT_TRUE(nv12.contains(QStringLiteral("  yuv.z = texture2D(textureUV, textureOut.st).g - 0.5;")));
    const QString yuv = framesmith::yuvFragmentShaderSource(false);
    EXPECT_TRUE(yuv.contains(QStringLiteral("uniform sampler2D textureV;")));
    EXPECT_TRUE(yuv.contains(QStringLiteral("  yuv.z = texture2D(textureV, textureOut).r - 0.5;")));
    EXPECT_TRUE(yuv.contains(matrix));
    EXPECT_TRUE(framesmith::yuvVertexShaderSource().contains(QStringLiteral("attribute vec2 textureIn;")));
    EXPECT_EQ(framesmith::nv12VertexShaderSource(),
              QStringLiteral("attribute vec4 vertexIn;attribute vec4 textureIn;varying vec4 textureOut;"
                             "void main(void){  gl_Position = vertexIn;  textureOut = textureIn;}"));
}

TEST(PlaneCopy, RemovesPaddingAndRefusesBadPlanes)
{
    const QByteArray source("ab..cd..ef..");
    const auto *bytes = reinterpret_cast<const quint8 *>(source.constData());
    framesmith::PlaneCopy copy = framesmith::copyPlane(bytes, 4, 2, 3);
    EXPECT_EQ(copy.bytes, QByteArray("abcdef"));
    EXPECT_EQ(copy.rowBytes, 2);
    EXPECT_EQ(copy.rows, 3);
    struct Case {
        const char *what;
        const quint8 *data;
        quint32 lineSize;
        int rowBytes, rows;
    };
    const Case refused[] = {{"null plane", nullptr, 4, 2, 3},
                            {"no width", bytes, 4, 0, 3},
                            {"no rows", bytes, 4, 2, 0},
                            {"negative size", bytes, 4, -2, 3},
                            {"line shorter than a row", bytes, 1, 2, 3},
                            {"absurd size", bytes, 1u << 20, 1 << 20, 1 << 10}};
    for (const Case &c : refused)
        EXPECT_TRUE(framesmith::copyPlane(c.data, c.lineSize, c.rowBytes, c.rows).isEmpty()) << c.what;
}

bool shortReader(quint8 *, int, int, int, framesmith::Nv12Readback *out)
{
    out->y = QByteArray(10, 'y');
    out->uv = QByteArray(5, 'c');
    return true;
}

TEST(HardwareSurfaceReader, RefusesMissingSurfacesAndShortReadbacks)
{
    framesmith::Nv12Readback out;
    int surface = 1;
    auto *handle = reinterpret_cast<quint8 *>(&surface);
    framesmith::setHardwareSurfaceReader(&shortReader);
    EXPECT_FALSE(framesmith::readHardwareSurface(nullptr, 0, 4, 4, &out)) << "no surface";
    EXPECT_FALSE(framesmith::readHardwareSurface(handle, 0, 0, 4, &out)) << "no size";
    EXPECT_FALSE(framesmith::readHardwareSurface(handle, 0, 4, 4, &out)) << "16 luma bytes needed, 10 read";
    EXPECT_TRUE(framesmith::readHardwareSurface(handle, 0, 2, 4, &out)) << "8 luma and 4 chroma bytes are there";
    framesmith::setHardwareSurfaceReader(nullptr);
    FsLogCapture log;
    EXPECT_FALSE(framesmith::readHardwareSurface(handle, 0, 2, 4, &out)) << "the default reader reads nothing";
}

TEST(GlRendererFailure, WithoutOpenGlTheRendererSaysItFailed)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "checks the platform without OpenGL (offscreen)";
    FsLogCapture log;
    YuvWidget yuv;
    yuv.setObjectName(QStringLiteral("yuvWidget"));
    Nv12Widget nv12;
    nv12.setObjectName(QStringLiteral("nv12Widget"));
    QStringList handled;
    yuv.setFailureHandler([&](const QString &reason) { handled << reason; });
    QSignalSpy yuvFailed(&yuv, &GlPlaneRenderer::sig_renderFailed);
    QSignalSpy nv12Failed(&nv12, &GlPlaneRenderer::sig_renderFailed);
    yuv.show();
    nv12.show();
    QCoreApplication::processEvents();
    if (yuv.isValid())
        GTEST_SKIP() << "this offscreen platform has OpenGL";
    EXPECT_EQ(yuv.status(), GlPlaneRenderer::Status::Failed);
    EXPECT_EQ(nv12.status(), GlPlaneRenderer::Status::Failed);
    EXPECT_EQ(yuvFailed.count(), 1);
    EXPECT_EQ(nv12Failed.count(), 1);
    EXPECT_TRUE(yuv.hasFailed()) << "the video widget's renderer interface reports it";
    EXPECT_EQ(handled, QStringList{QStringLiteral("no OpenGL context")});
    EXPECT_TRUE(log.contains(QStringLiteral("(glrndr) yuvWidget renderer failed: no OpenGL context")))
        << log.all().join('\n').toStdString();
    // Frames still arrive; nothing is drawn and nothing breaks.
    QByteArray plane(64, char(100));
    auto *p = reinterpret_cast<quint8 *>(plane.data());
    yuv.updateFrame(8, 8, p, p, p, 8, 4, 4);
    nv12.updateFrame(8, 8, p, p, 8, 8);
    yuv.repaint();
    nv12.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(yuvFailed.count(), 1) << "said once";
}

} // namespace

// Qt 5's platform plugins keep their screen objects past the application's
// end and Mesa keeps its driver state; under LeakSanitizer full stacks tell
// those from our own allocations, and only leaks whose stack runs through
// those libraries are ignored.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libQt5XcbQpa.so\nleak:libdbus-1.so\nleak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\nleak:libLLVM\n";
}

int main(int argc, char **argv)
{
    // Test discovery runs the program without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
