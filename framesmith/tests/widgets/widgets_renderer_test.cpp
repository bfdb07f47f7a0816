// The renderer children of the video widget base, with a scripted renderer:
// which child each mode makes, what it is handed, when it is cleared, and
// the fall-back to painting the planes when a renderer is missing or fails.
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "fs_log_capture.h"
#include "widgets_support.h"

namespace
{

// Takes a video widget through whole plays with no decoder behind it and checks which renderer
// child appears and what reaches it. startPlaying sets the mode and hardware name and makes the
// play calls itself; emitYuv and emitNv12 then raise the idle thread's signals in the GUI thread,
// so the widget's slots have finished when the emit returns and results can be checked without
// waiting. Every play is closed with receivePlayFinsh.
class RendererTest : public ::testing::Test, private WithApplication
{
  protected:
    void SetUp() override
    {
        widgetApplication();
        // The counters are statics that outlive a test: without this reset, tests run earlier in
        // the same process would add to the expected counts.
        FakeRenderer::made = 0;
        FakeRenderer::destroyed = 0;
        FakeRenderer::last = nullptr;
        widget.resize(320, 240);
        widget.setVideoThread(&thread);
        // 64x48 has the same shape as the 320x240 widget, five times smaller both ways, and
        // matches the pictures the tests emit.
        thread.setSize(64, 48);
    }

    // Mode and hardware name must be in place before receivePlayStart: together they decide which
    // child, if any, exists when this returns.
    void startPlaying(VideoMode mode, const QString &hardware)
    {
        WidgetPara para = widget.getWidgetPara();
        para.videoMode = mode;
        widget.setWidgetPara(para);
        thread.setHardware(hardware);
        widget.show();
        widget.initWidgetHandle();
        widget.started();
        widget.receivePlayStart(0);
    }

    // The signal takes writable pointers, hence the casts. With the default padding of 16, a 64x48
    // picture has strides of 80 for Y and 32 + 16 = 48 for U and V.
    void emitYuv(const YuvPicture &p)
    {
        emit thread.receiveFrame(p.width, p.height, const_cast<quint8 *>(p.planeY.data()),
                                 const_cast<quint8 *>(p.planeU.data()), const_cast<quint8 *>(p.planeV.data()),
                                 quint32(p.strideY), quint32(p.strideC), quint32(p.strideC));
    }

    // U and V share one plane here, so the second stride is doubled: 2 * 48 = 96 bytes for a 64x48
    // picture.
    void emitNv12(const YuvPicture &p)
    {
        emit thread.receiveFrame(p.width, p.height, const_cast<quint8 *>(p.planeY.data()),
                                 const_cast<quint8 *>(p.planeUV.data()), quint32(p.strideY), quint32(2 * p.strideC));
    }

    // Declared before the widget and so destroyed after it, because the widget keeps a plain
    // pointer to this thread.
    IdleThread thread;
    TestVideoWidget widget;
};

// BT.601 limited-range red, green and blue.
const quint8 kRed[3] = {81, 90, 240};
// In Y, U, V order. Luma gives 1.164 * (145 - 16), about 150; the chroma terms then take red and
// blue to about 0 and lift green to about 255.
const quint8 kGreen[3] = {145, 54, 34};

} // namespace

// Both plays run on the same widget and thread, so the second round also depends on the first one
// having been closed properly.
TEST_F(RendererTest, OpenglModeMakesTheChildForTheDecoderAndHandsItFrames)
{
    struct Case {
        const char *hardware;
        RendererKind kind;
        const char *name;
    };
    const Case cases[] = {{"none", RendererKind::Yuv420p, "yuvWidget"}, {"vaapi", RendererKind::Nv12, "nv12Widget"}};
    for (const Case &c : cases) {
        RendererCreatorScope scope(c.kind, &FakeRenderer::create);
        // Cleared each round so that a child that was not made shows as null instead of as the
        // previous round's pointer.
        FakeRenderer::last = nullptr;
        startPlaying(VideoMode_Opengl, QString::fromLatin1(c.hardware));
        FakeRenderer *renderer = FakeRenderer::last;
        ASSERT_NE(renderer, nullptr) << c.name;
        EXPECT_EQ(widget.getRenderer(c.kind), renderer);
        EXPECT_EQ(renderer->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(renderer->parentWidget(), widget.getHwndWidget());
        EXPECT_TRUE(renderer->isVisible());
        // Cleared after creation and again by the layout that follows.
        EXPECT_GE(renderer->clears, 2);
        EXPECT_EQ(renderer->geometry(), QRect(QPoint(0, 0), widget.getVideoRect().size()));

        const YuvPicture picture(64, 48, 200, 128, 128);
        if (c.kind == RendererKind::Yuv420p)
            emitYuv(picture);
        else
            emitNv12(picture);
        ASSERT_EQ(renderer->frames.size(), 1u) << c.name;
        EXPECT_EQ(renderer->frames[0].kind, c.kind);
        EXPECT_EQ(renderer->frames[0].width, 64);
        // The padded stride, 80, must arrive and not the width, 64; a renderer stepping by the
        // width would skew the rows.
        EXPECT_EQ(renderer->frames[0].linesize[0], quint32(picture.strideY));
        EXPECT_EQ(renderer->firstSample, 200);
        EXPECT_EQ(widget.getImageRect(), QRectF(0, 0, 64, 48));
        EXPECT_FALSE(widget.isPainterFallback());

        // Hidden: the renderer is cleared instead of fed.
        const int clears = renderer->clears;
        // A frame of each layout is sent while hidden, yet the clear count may rise by exactly one
        // and no frame may be recorded.
        widget.hide();
        emitYuv(picture);
        emitNv12(picture);
        EXPECT_EQ(renderer->frames.size(), 1u);
        EXPECT_EQ(renderer->clears, clears + 1);

        widget.receivePlayFinsh(&thread);
        EXPECT_EQ(widget.getRenderer(c.kind), nullptr);
        widget.finished();
    }
    // One child per round, both destroyed without the test running the event loop.
    EXPECT_EQ(FakeRenderer::destroyed, 2);
}

TEST_F(RendererTest, HardwareSurfaceModesNeedAHardwareDecoder)
{
    // Both creators are registered, so a child missing below is the widget's decision and not the
    // lack of a creator.
    RendererCreatorScope d3d9(RendererKind::D3d9, &FakeRenderer::create);
    RendererCreatorScope d3d11(RendererKind::D3d11, &FakeRenderer::create);

    // Software decoding: no child, the background stays.
    startPlaying(VideoMode_D3d9, QStringLiteral("none"));
    EXPECT_EQ(FakeRenderer::made, 0);
    EXPECT_EQ(widget.getRenderer(RendererKind::D3d9), nullptr);
    widget.receivePlayFinsh(&thread);

    startPlaying(VideoMode_D3d11, QStringLiteral("vaapi"));
    FakeRenderer *renderer = FakeRenderer::last;
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->objectName(), QStringLiteral("nv12D3D11Widget"));
    quint8 surface = 7;
    // The five-argument signal carries a surface index and the codec-changed flag. The surface
    // pointer must be readable, since the fake renderer reads its first byte.
    emit thread.receiveFrame(64, 48, &surface, 3, true);
    ASSERT_EQ(renderer->frames.size(), 1u);
    EXPECT_EQ(renderer->frames[0].plane[0], &surface);
    EXPECT_EQ(renderer->frames[0].index, 3);
    EXPECT_TRUE(renderer->frames[0].codecChanged);
    // A frame of a kind without a child is dropped.
    emit thread.receiveFrame(64, 48, &surface, false);
    EXPECT_EQ(renderer->frames.size(), 1u);
    widget.receivePlayFinsh(&thread);
    widget.finished();

    // The D3D9 child takes the digital zoom.
    startPlaying(VideoMode_D3d9, QStringLiteral("vaapi"));
    renderer = FakeRenderer::last;
    ASSERT_EQ(renderer->objectName(), QStringLiteral("nv12D3D9Widget"));
    // Has to come before the wheel event: the thread's own size is 64x48, and the zoom checked
    // below is measured against a width of 1920.
    emit thread.receiveFrame(1920, 1080, &surface, false);
    widget.setDigitalZoom(true);
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &notch);
    EXPECT_TRUE(renderer->zoomOn);
    // An angle of 120 is one wheel notch; zooming in by it takes 16 off the width, 1920 - 16 =
    // 1904.
    EXPECT_DOUBLE_EQ(renderer->zoomRect.width(), 1904.0);
    widget.setDigitalZoom(false);
    EXPECT_FALSE(renderer->zoomOn);
    widget.receivePlayFinsh(&thread);
}

TEST_F(RendererTest, MissingRendererFallsBackToPaintingThePlanes)
{
    RendererCreatorScope none(RendererKind::Yuv420p, nullptr);
    // Capturing starts before the play because the message is logged while startPlaying runs.
    FsLogCapture log;
    startPlaying(VideoMode_Opengl, QStringLiteral("none"));
    EXPECT_TRUE(widget.isPainterFallback());
    EXPECT_TRUE(log.contains(QStringLiteral("(abvdwgt) renderer yuvWidget not available, painting frames")))
        << log.all().join('\n').toStdString();

    const YuvPicture red(64, 48, kRed[0], kRed[1], kRed[2]);
    emitYuv(red);
    ASSERT_FALSE(widget.getImage().isNull());
    // Lays the widget out directly, as no event loop runs here to do it before the grab.
    widget.layoutNow();
    const QImage shot = widget.grab().toImage();
    EXPECT_TRUE(near(shot.pixel(160, 120), Qt::red)) << std::hex << shot.pixel(160, 120);

    // The fall-back ends with the play; the next start tries again.
    widget.receivePlayFinsh(&thread);
    EXPECT_FALSE(widget.isPainterFallback());
}

// Unlike a missing creator, the failure comes from a child that already exists, so the widget must
// switch to painting and also get rid of it.
TEST_F(RendererTest, FailingRendererIsReplacedByPainting)
{
    RendererCreatorScope scope(RendererKind::Nv12, &FakeRenderer::create);
    FsLogCapture log;
    startPlaying(VideoMode_Opengl, QStringLiteral("vaapi"));
    FakeRenderer *renderer = FakeRenderer::last;
    ASSERT_NE(renderer, nullptr);
    // The report is made from inside the renderer, so the fall-back is immediate but the child has
    // to outlive this call.
    renderer->fail(QStringLiteral("has no OpenGL context"));
    EXPECT_TRUE(widget.isPainterFallback());
    EXPECT_TRUE(log.contains(QStringLiteral("(abvdwgt) renderer nv12Widget has no OpenGL context, painting frames")));

    // The failed child goes once its own call has returned.
    QCoreApplication::processEvents();
    // The child is destroyed by now, so the local renderer pointer must not be used any more.
    EXPECT_EQ(widget.getRenderer(RendererKind::Nv12), nullptr);
    EXPECT_EQ(FakeRenderer::destroyed, 1);

    const YuvPicture green(64, 48, kGreen[0], kGreen[1], kGreen[2]);
    emitNv12(green);
    ASSERT_FALSE(widget.getImage().isNull());
    // Checks the image converted from the NV12 planes first, then the grabbed widget, which tells
    // a wrong conversion from wrong painting.
    EXPECT_TRUE(near(widget.getImage().pixel(10, 10), Qt::green)) << std::hex << widget.getImage().pixel(10, 10);
    const QImage shot = widget.grab().toImage();
    EXPECT_TRUE(near(shot.pixel(160, 120), Qt::green)) << std::hex << shot.pixel(160, 120);
    widget.receivePlayFinsh(&thread);
}
