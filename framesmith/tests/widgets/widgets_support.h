#pragma once
// Helpers of the video widget tests: the application object (widgets run
// offscreen), a live widget started on a device, a widget subclass that lets
// a test pick the stream thread whose frames it shows, a scripted renderer
// child, and small picture makers.
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QSharedPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "abstract_video_thread.h"
#include "abstract_video_widget.h"
#include "knet_device.h"
#include "live_video_widget.h"
#include "video_renderer.h"
#include "video_widget_setup.h"

inline QApplication &widgetApplication()
{
    static int argc = 1;
    static char name[] = "framesmith_widgets_test";
    static char *argv[] = {name, nullptr};
    static QApplication *application =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
    return application ? *application : *qobject_cast<QApplication *>(QCoreApplication::instance());
}

// A fixture's first base: the application exists before any widget member
// is built (each test may run alone in its own process).
struct WithApplication {
    WithApplication() { widgetApplication(); }
};

// Shows the widget (see showVideoWidget), inits it on channel 0 of the
// device with stream 0 selected, starts it and shows stream 0.
inline void startLiveWidget(LiveVideoWidget &widget, const QSharedPointer<KNetDevice> &device, VideoMode mode,
                            int readTimeoutMs)
{
    showVideoWidget(widget, mode, readTimeoutMs);
    ASSERT_TRUE(widget.init(device, 0, 1));
    ASSERT_TRUE(widget.start());
    widget.playStart(0);
}

// The base with its protected state reachable.
class TestVideoWidget : public AbstractVideoWidget
{
  public:
    // Shows the thread's pictures; the test emits them in the GUI thread.
    void setVideoThread(AbstractVideoThread *thread)
    {
        if (videoThread)
            disconnect(videoThread, nullptr, this, nullptr);
        videoThread = thread;
        if (!thread)
            return;
        connect(thread, SIGNAL(receiveImage(QImage, int)), this, SLOT(receiveImage(QImage, int)));
        connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)), this,
                SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)));
        connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)), this,
                SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)));
        connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, bool)), this,
                SLOT(receiveFrame(int, int, quint8 *, bool)));
        connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, qint32, bool)), this,
                SLOT(receiveFrame(int, int, quint8 *, qint32, bool)));
    }
    void setRecordThread(AbstractVideoThread *thread) { recordThread = thread; }
    void setImageRect(const QRectF &rect) { imageRect = rect; }
    void setZoomRect(const QRectF &rect) { zoomRect = rect; }
    void layoutNow() { resizeEvent(nullptr); }
    void drop(QDropEvent *event) { dropEvent(event); }
    void dragEnter(QDragEnterEvent *event) { dragEnterEvent(event); }
};

// A thread object that never runs: the test emits its signals itself, so
// the widget sees it as the sender.
class IdleThread : public AbstractVideoThread
{
  public:
    void setSize(int width, int height)
    {
        videoWidth = width;
        videoHeight = height;
    }
};

// Records what the widget asks of its renderer child.
class FakeRenderer : public QWidget, public VideoRenderer
{
  public:
    explicit FakeRenderer(QWidget *parent) : QWidget(parent) { ++made; }
    ~FakeRenderer() override { ++destroyed; }

    QWidget *rendererWidget() override { return this; }
    void renderFrame(const RendererFrame &frame) override
    {
        frames.push_back(frame);
        firstSample = frame.plane[0] ? frame.plane[0][0] : 0;
    }
    void clear() override { ++clears; }
    void setDigitalZoom(bool enable) override { zoomOn = enable; }
    void setDigitalZoomRect(const QRectF &rect) override { zoomRect = rect; }
    void fail(const QString &reason) { reportFailure(reason); }

    static inline int made = 0;
    static inline int destroyed = 0;
    static inline FakeRenderer *last = nullptr;
    std::vector<RendererFrame> frames;
    int clears = 0;
    quint8 firstSample = 0;
    bool zoomOn = false;
    QRectF zoomRect;

    static VideoRenderer *create(QWidget *parent)
    {
        last = new FakeRenderer(parent);
        return last;
    }
};

// Registers a creator for a kind for the life of the object.
class RendererCreatorScope
{
  public:
    RendererCreatorScope(RendererKind kind, VideoRendererCreator creator)
        : kind_(kind), previous_(registerVideoRendererCreator(kind, creator))
    {
    }
    ~RendererCreatorScope() { registerVideoRendererCreator(kind_, previous_); }

  private:
    RendererKind kind_;
    VideoRendererCreator previous_;
};

inline QImage solidImage(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// One YUV 4:2:0 picture of a single colour, rows padded beyond the width.
struct YuvPicture {
    YuvPicture(int w, int h, quint8 y, quint8 u, quint8 v, int pad = 16)
        : width(w), height(h), strideY(w + pad), strideC((w + 1) / 2 + pad), planeY(size_t(strideY) * h, y),
          planeU(size_t(strideC) * ((h + 1) / 2), u), planeV(size_t(strideC) * ((h + 1) / 2), v)
    {
        // NV12: U and V interleaved, two bytes per chroma sample.
        for (int row = 0; row < (h + 1) / 2; ++row)
            for (int i = 0; i < (w + 1) / 2; ++i) {
                planeUV.resize(size_t(2 * strideC) * ((h + 1) / 2));
                planeUV[size_t(row * 2 * strideC + 2 * i)] = u;
                planeUV[size_t(row * 2 * strideC + 2 * i + 1)] = v;
            }
    }
    int width;
    int height;
    int strideY;
    int strideC;
    std::vector<quint8> planeY, planeU, planeV, planeUV;
};

// True when every channel is within `tolerance` of the expected colour.
inline bool near(QRgb pixel, const QColor &expected, int tolerance = 24)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}
