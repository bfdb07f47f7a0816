// The picture renderers on a real X server with Mesa's software rasteriser:
// each render mode draws a bar pattern and the grabbed frame holds the
// colours the conversion gives; padding, odd sizes, empty pictures, clear,
// and the hardware-surface renderers' rebuild, crop and zoom rules. Each test
// skips unless the program runs on the xcb platform with OpenGL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include "fs_log_capture.h"
#include "hardware_surface_reader.h"
#include "nv12_d3d11_widget.h"
#include "nv12_d3d9_widget.h"
#include "nv12_widget.h"
#include "yuv_pattern.h"
#include "video_renderer.h"
#include "yuv_widget.h"

#include <memory>

using namespace rendertest;

namespace
{

// The tests expect this colour wherever no picture may be drawn. It is far from all four bar
// colours, so a picture left over by mistake fails the comparison.
const QColor kBackground(10, 20, 30);

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body; inside a helper function it would leave only the helper and the test would go on.
#define SKIP_UNLESS_X11()                                                                                              \
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {                                                     \
        GTEST_SKIP() << "needs an X server with OpenGL (run under xvfb-run with QT_QPA_PLATFORM=xcb)";                 \
    }

// A renderer whose frames stay in the back buffer, where the grab reads them.
template <typename Renderer> class Grabbable : public Renderer
{
  public:
    // By default QGLWidget swaps after each paint, and the content of the back buffer is undefined
    // after a swap.
    Grabbable() { this->setAutoBufferSwap(false); }
};

// Shows a renderer at a fixed size with a known background and grabs what
// it paints, read from the back buffer before any swap.
template <typename Renderer> class Shown
{
  public:
    explicit Shown(QSize size = QSize(128, 64))
    {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, kBackground);
        widget.setPalette(palette);
        widget.resize(size);
        widget.show();
        // Stored instead of asserted, because the ASSERT macros contain a return and cannot be
        // used in a constructor. Every test has to assert this flag before it draws or grabs.
        exposed = QTest::qWaitForWindowExposed(&widget);
    }
    QImage grab()
    {
        // updateGL paints at once, without waiting for the event loop, so the grab holds the state
        // left by the calls just before it.
        widget.updateGL();
        return widget.grabFrameBuffer();
    }
    Grabbable<Renderer> widget;
    bool exposed = false;
};

// The centre pixel of each of the four bars on a grab of the given width.
std::vector<QPoint> barCentres(const QImage &image)
{
    // Bar b covers the quarter from b/4 to (b+1)/4 of the width, so its centre is at (2b+1)/8: 16,
    // 48, 80 and 112 on a grab 128 wide. The centres keep the probes away from the bar edges,
    // where filtering mixes neighbouring colours. The count of four has to match barColours().
    std::vector<QPoint> points;
    for (int bar = 0; bar < 4; ++bar)
        points.emplace_back(image.width() * (2 * bar + 1) / 8, image.height() / 2);
    return points;
}

void expectBars(const QImage &image, QColor (*expected)(const Yuv &), const char *what)
{
    // The conversion is a parameter because the planar and the hardware-surface renderers turn the
    // same samples into different RGB values. An empty string from colourMismatch means a match,
    // so a failure prints the position and both colours.
    const auto points = barCentres(image);
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(colourMismatch(image, points[bar].x(), points[bar].y(), expected(barColours()[bar])), std::string())
            << what << ", bar " << bar;
}

void expectEverywhere(const QImage &image, const QColor &want, const char *what)
{
    // Two opposite corners and the centre: a picture that misses an edge, or covers only part of
    // the widget, fails at one of them.
    for (const QPoint &p :
         {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1), QPoint(image.width() / 2, image.height() / 2)})
        EXPECT_EQ(colourMismatch(image, p.x(), p.y(), want), std::string()) << what;
}

void drawYuv(YuvWidget &w, Picture &p)
{
    w.updateFrame(p.width, p.height, p.planeY(), p.planeU(), p.planeV(), p.linesizeY, p.linesizeU, p.linesizeV);
}

void drawNv12(Nv12Widget &w, Picture &p)
{
    w.updateFrame(p.width, p.height, p.planeY(), p.planeUV(), p.linesizeY, p.linesizeUV);
}

TEST(GlRenderers, YuvAndNv12DrawTheBarsWithAndWithoutRowPadding)
{
    SKIP_UNLESS_X11();
    // At width 64, padding 3 gives line sizes of 67, 35 and 67 bytes for Y, U/V and UV. These are
    // not multiples of 4, OpenGL's default row alignment, and 67 is not a whole number of two-byte
    // UV pairs. A renderer that ignored the line size would shift each row further and pull the
    // 0xEE filler into the picture.
    for (int padding : {0, 16, 3}) {
        SCOPED_TRACE(padding);
        Picture p = makePicture(64, 32, barColours(), padding);
        Shown<YuvWidget> yuv;
        ASSERT_TRUE(yuv.exposed);
        drawYuv(yuv.widget, p);
        EXPECT_EQ(yuv.widget.status(), GlPlaneRenderer::Status::Ready) << yuv.widget.failureReason().toStdString();
        expectBars(yuv.grab(), &expectedPlanar, "YUV420P");

        Shown<Nv12Widget> nv12;
        ASSERT_TRUE(nv12.exposed);
        drawNv12(nv12.widget, p);
        EXPECT_EQ(nv12.widget.status(), GlPlaneRenderer::Status::Ready) << nv12.widget.failureReason().toStdString();
        expectBars(nv12.grab(), &expectedPlanar, "NV12");
    }
}

TEST(GlRenderers, PictureStaysAfterTheDecoderReusesItsBuffers)
{
    SKIP_UNLESS_X11();
    Picture p = makePicture(64, 32, barColours());
    Shown<YuvWidget> yuv;
    Shown<Nv12Widget> nv12;
    ASSERT_TRUE(yuv.exposed && nv12.exposed);
    drawYuv(yuv.widget, p);
    drawNv12(nv12.widget, p);
    // The stream thread decodes the next picture into the same memory, or
    // frees it, once the hand-over returned; the paint comes after.
    p.y.fill(char(0));
    // All planes go to zero, so a widget that still read this memory at paint time would draw one
    // flat colour instead of the bars.
    p.u.fill(char(0));
    p.v.fill(char(0));
    p.uv.fill(char(0));
    // Dropping the arrays covers the case of freed memory: updateFrame must have taken its own
    // copy by now, as both paints come after this line.
    p = Picture();
    expectBars(yuv.grab(), &expectedPlanar, "YUV420P");
    expectBars(nv12.grab(), &expectedPlanar, "NV12");
}

TEST(GlRenderers, OddSizesDrawWithHalvedChroma)
{
    SKIP_UNLESS_X11();
    const Yuv red = barColours()[1];
    // Halving rounds down, so the chroma planes are 31x15, 32x16 and 1x1 samples and the last
    // column and row have no chroma sample of their own. One colour for the whole picture makes
    // the expected value the same at the corners, where that edge is checked.
    for (const QSize size : {QSize(63, 31), QSize(65, 33), QSize(3, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Picture p = makePicture(size.width(), size.height(), {red});
        Shown<YuvWidget> yuv;
        Shown<Nv12Widget> nv12;
        ASSERT_TRUE(yuv.exposed && nv12.exposed);
        drawYuv(yuv.widget, p);
        drawNv12(nv12.widget, p);
        expectEverywhere(yuv.grab(), expectedPlanar(red), "YUV420P");
        expectEverywhere(nv12.grab(), expectedPlanar(red), "NV12");
    }
}

TEST(GlRenderers, IncompletePicturesShowTheBackground)
{
    SKIP_UNLESS_X11();
    Picture p = makePicture(64, 32, barColours());
    Shown<YuvWidget> yuv;
    Shown<Nv12Widget> nv12;
    ASSERT_TRUE(yuv.exposed && nv12.exposed);
    struct Case {
        const char *what;
        int width, height;
        bool noY, noChroma;
        int shortLine;
    };
    // Each row spoils one thing in an otherwise valid 64x32 picture. Width 1 counts as incomplete
    // because 1 / 2 leaves no chroma column. The short line size is 64 - 10 = 54 bytes, less than
    // the 64 of one Y row.
    const Case cases[] = {{"width 0", 0, 32, false, false, 0},
                          {"height 0", 64, 0, false, false, 0},
                          {"no Y plane", 64, 32, true, false, 0},
                          {"no chroma plane", 64, 32, false, true, 0},
                          {"1 pixel wide: no chroma sample", 1, 32, false, false, 0},
                          {"line size shorter than a row", 64, 32, false, false, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        drawYuv(yuv.widget, p); // a picture first, so the case must remove it
        const uint lineY = static_cast<uint>(p.linesizeY - c.shortLine);
        // For the missing chroma case only U is null while V is still passed, so one absent plane
        // out of three has to be enough to drop the picture.
        yuv.widget.updateFrame(c.width, c.height, c.noY ? nullptr : p.planeY(), c.noChroma ? nullptr : p.planeU(),
                               p.planeV(), lineY, p.linesizeU, p.linesizeV);
        expectEverywhere(yuv.grab(), kBackground, "YUV420P");
        drawNv12(nv12.widget, p);
        nv12.widget.updateFrame(c.width, c.height, c.noY ? nullptr : p.planeY(), c.noChroma ? nullptr : p.planeUV(),
                                lineY, p.linesizeUV);
        expectEverywhere(nv12.grab(), kBackground, "NV12");
    }
}

TEST(GlRenderers, ClearShowsTheBackgroundAndTheNextFrameThePicture)
{
    SKIP_UNLESS_X11();
    Picture p = makePicture(64, 32, barColours());
    Shown<YuvWidget> yuv;
    Shown<Nv12Widget> nv12;
    ASSERT_TRUE(yuv.exposed && nv12.exposed);
    drawYuv(yuv.widget, p);
    drawNv12(nv12.widget, p);
    yuv.widget.clear();
    nv12.widget.clear();
    // clear() resets the size at once; this check runs before any paint.
    EXPECT_EQ(yuv.widget.pictureWidth(), 0);
    expectEverywhere(yuv.grab(), kBackground, "YUV420P cleared");
    expectEverywhere(nv12.grab(), kBackground, "NV12 cleared");
    drawYuv(yuv.widget, p);
    drawNv12(nv12.widget, p);
    expectBars(yuv.grab(), &expectedPlanar, "YUV420P again");
    expectBars(nv12.grab(), &expectedPlanar, "NV12 again");
}

TEST(GlRenderers, ResizeStretchesThePictureOverTheNewViewport)
{
    SKIP_UNLESS_X11();
    Picture p = makePicture(64, 32, barColours());
    Shown<YuvWidget> yuv;
    ASSERT_TRUE(yuv.exposed);
    drawYuv(yuv.widget, p);
    yuv.widget.resize(320, 100);
    // The resize reaches the widget through window system events, so the event loop has to run
    // before the grab can have the new size.
    QTest::qWait(50);
    const QImage image = yuv.grab();
    // Checked first because the probe points derive from the image size. The picture is 2:1 and
    // the widget 3.2:1: with the aspect ratio kept, the picture would cover only columns 60 to
    // 259, and the first probe at x = 40 would hit the background.
    ASSERT_EQ(image.size(), QSize(320, 100));
    expectBars(image, &expectedPlanar, "resized");
}

// The frame only points into the picture's arrays, so the picture has to outlive the renderFrame
// call. Yuv420p fills three planes; every other kind gets Y and the interleaved UV plane.
RendererFrame frameOf(RendererKind kind, Picture &p)
{
    RendererFrame frame;
    frame.kind = kind;
    frame.width = p.width;
    frame.height = p.height;
    frame.plane[0] = p.planeY();
    frame.linesize[0] = p.linesizeY;
    if (kind == RendererKind::Yuv420p) {
        frame.plane[1] = p.planeU();
        frame.plane[2] = p.planeV();
        frame.linesize[1] = p.linesizeU;
        frame.linesize[2] = p.linesizeV;
    } else {
        frame.plane[1] = p.planeUV();
        frame.linesize[1] = p.linesizeUV;
    }
    return frame;
}

TEST(GlRenderers, TheVideoWidgetMakesAndFeedsThemThroughItsRendererInterface)
{
    SKIP_UNLESS_X11();
    struct Case {
        RendererKind kind;
        const char *name;
        const char *className;
    };
    for (const Case &c :
         {Case{RendererKind::Yuv420p, "yuvWidget", "YuvWidget"}, Case{RendererKind::Nv12, "nv12Widget", "Nv12Widget"},
          Case{RendererKind::D3d9, "nv12D3D9Widget", "Nv12D3D9Widget"},
          Case{RendererKind::D3d11, "nv12D3D11Widget", "Nv12D3D11Widget"}}) {
        // With a null parent no widget owns the renderer, so the unique_ptr may delete it.
        std::unique_ptr<VideoRenderer> renderer(createVideoRenderer(c.kind, nullptr));
        ASSERT_TRUE(renderer) << c.name;
        EXPECT_EQ(renderer->rendererWidget()->objectName(), QLatin1String(c.name));
        EXPECT_STREQ(renderer->rendererWidget()->metaObject()->className(), c.className);
    }
    Picture p = makePicture(64, 32, barColours(), 8);
    Shown<YuvWidget> yuv;
    Shown<Nv12Widget> nv12;
    ASSERT_TRUE(yuv.exposed && nv12.exposed);
    // The cast to the base makes the call go through VideoRenderer, as from a caller that knows
    // nothing of the concrete widget.
    static_cast<VideoRenderer &>(yuv.widget).renderFrame(frameOf(RendererKind::Yuv420p, p));
    static_cast<VideoRenderer &>(nv12.widget).renderFrame(frameOf(RendererKind::Nv12, p));
    expectBars(yuv.grab(), &expectedPlanar, "YUV420P through the interface");
    expectBars(nv12.grab(), &expectedPlanar, "NV12 through the interface");
    EXPECT_FALSE(yuv.widget.hasFailed());
    static_cast<VideoRenderer &>(yuv.widget).clear();
    expectEverywhere(yuv.grab(), kBackground, "cleared through the interface");
}

// ---- hardware-surface renderers ----

// A "surface" for the test reader: NV12 planes, packed.
struct TestSurface {
    QByteArray y, uv;
};
// Slice index of the latest read, shared by the tests and not reset between them; -1 until the
// first read.
int lastIndex = -1;
int reads = 0;

// Stands in for the platform's read-back: the opaque pointer is really a TestSurface. A Y plane
// smaller than width * height, 2048 bytes for 64x32, makes the read fail with the output
// untouched. The QByteArray assignments share the data instead of copying the bytes.
bool readTestSurface(quint8 *surface, int index, int width, int height, framesmith::Nv12Readback *out)
{
    auto *s = reinterpret_cast<TestSurface *>(surface);
    lastIndex = index;
    ++reads;
    if (s->y.size() < width * height)
        return false;
    out->y = s->y;
    out->uv = s->uv;
    return true;
}

// TestSurface has no line sizes, so a picture made with padding would be read back sheared. The
// arrays are reference counted, so the surface stays valid after a temporary Picture is gone.
TestSurface surfaceOf(const Picture &p)
{
    // The planes packed: the pattern is made without padding.
    return TestSurface{p.y, p.uv};
}

class SurfaceRenderers : public ::testing::Test
{
  protected:
    // The reader is one global setting, not one per widget, so TearDown removes it again and later
    // tests don't inherit it.
    void SetUp() override { framesmith::setHardwareSurfaceReader(&readTestSurface); }
    void TearDown() override { framesmith::setHardwareSurfaceReader(nullptr); }
};

TEST_F(SurfaceRenderers, BothModesDrawTheBarsInLimitedRange)
{
    SKIP_UNLESS_X11();
    TestSurface s = surfaceOf(makePicture(64, 32, barColours()));
    auto *handle = reinterpret_cast<quint8 *>(&s);
    Shown<Nv12D3D9Widget> d3d9;
    Shown<Nv12D3D11Widget> d3d11;
    ASSERT_TRUE(d3d9.exposed && d3d11.exposed);
    d3d9.widget.updateFrame(64, 32, handle, false);
    d3d11.widget.updateFrame(64, 32, handle, 5, false);
    // Checked before any grab, so the read has to happen inside updateFrame. The D3D11 widget is
    // fed last because both widgets write the same lastIndex.
    EXPECT_EQ(lastIndex, 5) << "the array slice reaches the reader";
    EXPECT_EQ(d3d11.widget.arrayIndex(), 5);
    expectBars(d3d9.grab(), &expectedLimitedRange, "surface");
    expectBars(d3d11.grab(), &expectedLimitedRange, "texture slice");
}

TEST_F(SurfaceRenderers, SizeChangeCodecChangeAndClearRebuildThePresentation)
{
    SKIP_UNLESS_X11();
    TestSurface small = surfaceOf(makePicture(64, 32, barColours()));
    TestSurface large = surfaceOf(makePicture(128, 64, barColours()));
    Shown<Nv12D3D9Widget> d3d9;
    Shown<Nv12D3D11Widget> d3d11;
    ASSERT_TRUE(d3d9.exposed && d3d11.exposed);
    struct Step {
        const char *what;
        TestSurface *surface;
        int width, height;
        bool codecChanged, clearFirst;
        int builds; // presentation builds after the step's draw
    };
    // The widgets live through all steps, so the build counts add up. A new size, the codec flag
    // and a clear each cost one build, even when the size stays the same; an unchanged frame costs
    // none.
    const Step steps[] = {{"first frame", &small, 64, 32, false, false, 1},
                          {"same size", &small, 64, 32, false, false, 1},
                          {"new size without codec change", &large, 128, 64, false, false, 2},
                          {"codec changed", &large, 128, 64, true, false, 3},
                          {"after clear", &large, 128, 64, false, true, 4}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        auto *handle = reinterpret_cast<quint8 *>(s.surface);
        if (s.clearFirst) {
            d3d9.widget.clear();
            d3d11.widget.clear();
            EXPECT_FALSE(d3d9.widget.hasPresentation());
            expectEverywhere(d3d9.grab(), kBackground, "cleared surface renderer");
            expectEverywhere(d3d11.grab(), kBackground, "cleared texture renderer");
        }
        d3d9.widget.updateFrame(s.width, s.height, handle, s.codecChanged);
        d3d11.widget.updateFrame(s.width, s.height, handle, 0, s.codecChanged);
        expectBars(d3d9.grab(), &expectedLimitedRange, "surface");
        expectBars(d3d11.grab(), &expectedLimitedRange, "texture");
        EXPECT_EQ(d3d9.widget.presentationBuilds(), s.builds);
        EXPECT_EQ(d3d11.widget.presentationBuilds(), s.builds);
    }
}

TEST_F(SurfaceRenderers, OddSurfaceSizeDropsTheLastColumnAndRow)
{
    SKIP_UNLESS_X11();
    // 65 x 33: columns 0..63 red, the last column and row green.
    const Yuv red = barColours()[1];
    const Yuv green = barColours()[2];
    Picture p = makePicture(65, 33, {red});
    for (int row = 0; row < 33; ++row)
        p.y[row * p.linesizeY + 64] = char(green.y);
    // Only luma changes, from 81 to 145, since the 32 chroma columns end at column 63. With red's
    // chroma that lifts the expected green channel from 0 to about 74, enough to notice if the
    // edge were drawn.
    for (int x = 0; x < 65; ++x)
        p.y[32 * p.linesizeY + x] = char(green.y);
    TestSurface s = surfaceOf(p);
    // Twice the surface size, so a drawn edge would fill the last two columns and rows, where the
    // corner probe (129, 65) lies.
    Shown<Nv12D3D9Widget> d3d9(QSize(130, 66));
    ASSERT_TRUE(d3d9.exposed);
    d3d9.widget.updateFrame(65, 33, reinterpret_cast<quint8 *>(&s), false);
    EXPECT_EQ(d3d9.widget.sourceRect(), QRect(0, 0, 64, 32));
    const QImage image = d3d9.grab();
    expectEverywhere(image, expectedLimitedRange(red), "the green edge is not drawn");
}

TEST_F(SurfaceRenderers, DigitalZoomDrawsOnlyTheEvenZoomRectangle)
{
    SKIP_UNLESS_X11();
    TestSurface s = surfaceOf(makePicture(64, 32, barColours()));
    Shown<Nv12D3D9Widget> d3d9;
    ASSERT_TRUE(d3d9.exposed);
    // The corners are rounded, not the size: (17.9, 1.2) becomes (16, 0) and (33.5, 31.9) becomes
    // (32, 30), which gives 16x30. Rounding the size of 15.6x30.7 down to even would give 14x30.
    d3d9.widget.setDigitalZoomRect(QRectF(QPointF(17.9, 1.2), QPointF(33.5, 31.9)));
    EXPECT_EQ(d3d9.widget.zoomRect(), QRect(QPoint(16, 0), QSize(16, 30))) << "corners rounded down to even";
    d3d9.widget.setDigitalZoom(true);
    d3d9.widget.updateFrame(64, 32, reinterpret_cast<quint8 *>(&s), false);
    // The 16 source columns spread over 128 pixels, 8 pixels each, so the outer probes sit about
    // one source column inside the edges.
    const QImage image = d3d9.grab();
    // Columns 16..31 are the second bar: it fills the widget (away from the
    // edges, where linear filtering meets the neighbours).
    for (int x : {8, 64, 120})
        EXPECT_EQ(colourMismatch(image, x, 32, expectedLimitedRange(barColours()[1])), std::string()) << x;
    d3d9.widget.setDigitalZoom(false);
    d3d9.widget.updateFrame(64, 32, reinterpret_cast<quint8 *>(&s), false);
    expectBars(d3d9.grab(), &expectedLimitedRange, "zoom off");
}

// A plain TEST, because the SurfaceRenderers fixture would install the reader this case has to do
// without.
TEST(SurfaceRenderersDefault, WithoutAReaderHardwareFramesAreSkippedWithALogLine)
{
    SKIP_UNLESS_X11();
    FsLogCapture log;
    framesmith::setHardwareSurfaceReader(nullptr);
    // Gives a non-null handle, so the frames are skipped for lack of a reader and not for lack of
    // a surface. It points at no TestSurface and must not be read as one.
    int fakeSurfaceId = 7;
    Shown<Nv12D3D9Widget> d3d9;
    Shown<Nv12D3D11Widget> d3d11;
    ASSERT_TRUE(d3d9.exposed && d3d11.exposed);
    d3d9.widget.updateFrame(64, 32, reinterpret_cast<quint8 *>(&fakeSurfaceId), false);
    d3d11.widget.updateFrame(64, 32, reinterpret_cast<quint8 *>(&fakeSurfaceId), 0, false);
    expectEverywhere(d3d9.grab(), kBackground, "surface renderer");
    expectEverywhere(d3d11.grab(), kBackground, "texture renderer");
    EXPECT_TRUE(log.contains(QStringLiteral("(hwsurf)"))) << log.all().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(nvd3d9wgt) d3d9 read back surface err")));
}

} // namespace

// Mesa's software rasteriser compiles every shader with LLVM; with the full
// stacks LeakSanitizer needs to tell Qt's and Mesa's own allocations from
// ours, that takes minutes. Leak checks of the renderers' code run in the
// offscreen renderer test; this program checks memory errors only.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    // The AddressSanitizer runtime looks this function up by name at start-up, hence the C
    // linkage, default visibility and the used attribute. Options in the ASAN_OPTIONS environment
    // variable still override it.
    return "detect_leaks=0";
}

int main(int argc, char **argv)
{
    // Has to exist before the tests run: they create widgets and ask for the platform name. It
    // takes Qt's own arguments out of argv before GoogleTest parses the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
