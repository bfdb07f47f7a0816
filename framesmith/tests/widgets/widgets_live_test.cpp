// The live video widget against the scripted device: refused arguments,
// start, display and stop with the set given back, two widgets sharing a
// stream, the read time-out and connection-limit flags, recording toggled
// from the widget (read back with ffprobe), snapshots, and frames of the
// OpenGL mode painted by the widget when no renderer is available.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dev_live_thr_set_manager.h"
#include "framesmith.h"
#include "framesmith_clock.h"
#include "fs_log_capture.h"
#include "live_fixture.h"
#include "live_video_widget.h"
#include "wait_until.h"
#include "widgets_support.h"

namespace
{

// The library's manager runs for the whole program and is joined at its end.
class FramesmithEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(Framesmith::init());
    }
    void TearDown() override { Framesmith::release(); }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new FramesmithEnvironment);

QStringList filesUnder(const QString &dir, const QString &pattern)
{
    QStringList found;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

QString probeCodecs(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().replace(QLatin1Char('\n'), QLatin1Char(','));
}

class LiveWidgetTest : public LiveDeviceTest, private WithApplication
{
  protected:
    void SetUp() override { widgetApplication(); }

    // A shown widget in the given mode, inited and started on stream 0 of
    // channel 0, showing it.
    void startWidget(LiveVideoWidget &widget, VideoMode mode, bool waitForMedia = true)
    {
        ASSERT_NO_FATAL_FAILURE(startLiveWidget(widget, device, mode, 300));
        ASSERT_NE(widget.getVideoThread(), nullptr);
        // Frames reach the device's queue only once the media is on.
        if (waitForMedia) {
            ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
        }
    }

    // Ends the widget and waits until the device's threads have ended.
    void stopWidget(LiveVideoWidget &widget, bool force = false)
    {
        // The manager joins and frees the threads of a released set in its
        // own thread: watch the thread through a guarded pointer.
        const QPointer<AbstractVideoThread> thread = widget.getVideoThread();
        widget.playStop();
        widget.stop(force);
        EXPECT_TRUE(waitUntil([&] { return DevLiveThrSetManager::Instance()->getVideoThreadSet(device).isNull(); }));
        EXPECT_TRUE(waitUntil([&] { return thread.isNull() || !thread->isRunning(); }));
        EXPECT_TRUE(waitUntil([&] { return !widget.getIsRunning(); }));
    }
};

} // namespace

TEST_F(LiveWidgetTest, RefusesBadArgumentsAndCallsOutOfOrder)
{
    makeDevice(TransportTavo, 1, 2);
    FsLogCapture log;
    LiveVideoWidget widget(TransportTavo);
    EXPECT_FALSE(widget.start());
    EXPECT_TRUE(log.contains(QStringLiteral("(lvvdwgt) start not inited")));
    widget.playStart(0);
    EXPECT_TRUE(log.contains(QStringLiteral("(lvvdwgt) play not started")));
    EXPECT_FALSE(widget.init(device, 0, 0));
    EXPECT_FALSE(widget.init(QSharedPointer<KNetDevice>(), 0, 1));
    EXPECT_EQ(log.count(QStringLiteral("(lvvdwgt) init invalid param (")), 2);
    EXPECT_FALSE(widget.getIsInited());

    // -1 selects every stream of the channel; another mask replaces it.
    EXPECT_TRUE(widget.init(device, 0, -1));
    EXPECT_EQ(widget.getStreamMask(), -1);
    EXPECT_TRUE(widget.init(device, 0, 2));
    EXPECT_EQ(widget.getStreamMask(), 2);
    // Without a displayed stream the widget reads as timed out.
    EXPECT_TRUE(widget.isReadStreamTimeout());
    EXPECT_FALSE(widget.isOpenStreamTimeout());
    EXPECT_FALSE(widget.isStreamExceedMax());
}

TEST_F(LiveWidgetTest, ShowsTheStreamAndGivesTheSetBack)
{
    makeDevice(TransportTavo, 1, 2);
    LiveVideoWidget widget(TransportTavo);
    QSignalSpy playStarts(&widget, &AbstractVideoWidget::sig_receivePlayStart);
    QSignalSpy playFinishes(&widget, &AbstractVideoWidget::sig_receivePlayFinsh);
    startWidget(widget, VideoMode_Painter);
    EXPECT_TRUE(widget.start()); // a second start changes nothing
    AbstractVideoThread *thread = widget.getVideoThread();
    EXPECT_EQ(widget.getRecordThread(), thread);
    EXPECT_EQ(thread->previewRef().load(), 1);
    // Only the selected stream runs.
    EXPECT_FALSE(fake->mediaOn(0, 1));

    feedClip(*fake, ClipStore::h264Small(), 0, 50);
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }));
    EXPECT_TRUE(widget.getIsRunning());
    EXPECT_EQ(playStarts.count(), 1);
    EXPECT_EQ(widget.getImage().size(), QSize(320, 240));
    EXPECT_TRUE(waitUntil([&] { return widget.getVideoRect() == QRect(-1, -1, 320, 240); }));
    ASSERT_TRUE(widget.getStreamStates().at(0).playing);

    // Nothing more comes: the read time-out flag rises; a frame clears it.
    ASSERT_TRUE(waitUntil([&] { return widget.isReadStreamTimeout(); }));
    feedClip(*fake, ClipStore::h264Small(), 0, 50, 4000);
    ASSERT_TRUE(waitUntil([&] { return !widget.isReadStreamTimeout(); }));

    stopWidget(widget);
    EXPECT_FALSE(widget.getIsStarted());
    EXPECT_FALSE(widget.getIsRunning());
    EXPECT_TRUE(widget.getImage().isNull());
    EXPECT_GE(playFinishes.count(), 1);
}

TEST_F(LiveWidgetTest, SecondWidgetSharesTheRunningStream)
{
    makeDevice(TransportTavo, 1, 2);
    LiveVideoWidget first(TransportTavo);
    startWidget(first, VideoMode_Painter);
    feedClip(*fake, ClipStore::h264Small(), 0, 50);
    ASSERT_TRUE(waitUntil([&] { return !first.getImage().isNull(); }));
    AbstractVideoThread *thread = first.getVideoThread();

    LiveVideoWidget second(TransportTavo);
    QSignalSpy secondStarts(&second, &AbstractVideoWidget::sig_receivePlayStart);
    startWidget(second, VideoMode_Painter);
    // The opened stream is replayed to the newcomer at once.
    EXPECT_EQ(second.getVideoThread(), thread);
    EXPECT_GE(secondStarts.count(), 1);
    EXPECT_EQ(thread->previewRef().load(), 2);

    // One widget leaving keeps the thread for the other.
    second.playStop();
    second.stop(false);
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(DevLiveThrSetManager::Instance()->getVideoThreadSet(device).isNull());
    feedClip(*fake, ClipStore::h264Small(), 0, 50, 4000);
    ASSERT_TRUE(waitUntil([&] { return !first.isReadStreamTimeout(); }));

    stopWidget(first);
}

TEST_F(LiveWidgetTest, RecordingAndSnapshotFromTheWidget)
{
    makeDevice(TransportTavo, 1, 2);
    KVideoEncPara video;
    video.codec = 1;
    video.width = 320;
    video.height = 240;
    KAudioEncPara audio;
    audio.codec = 33;
    audio.sampleRate = 8000;
    audio.bitWidth = 16;
    audio.channelCount = 1;
    ASSERT_EQ(device->setCodecInfo(0, 0, video, audio), RetSuccess);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    LiveVideoWidget widget(TransportTavo);
    QSignalSpy snaps(&widget, &AbstractVideoWidget::snapImage);
    startWidget(widget, VideoMode_Painter);
    widget.recordStart(dir.path());
    EXPECT_TRUE(widget.getRecordThread()->isRecording(AbstractVideoThread::MANUAL_RECORD));
    feedClip(*fake, ClipStore::h264Small(), 0, 50);
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }));

    // The snapshot's name comes from the library's clock and the channel.
    framesmith::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    widget.snap(dir.path());
    framesmith::setClock({});
    feedClip(*fake, ClipStore::h264Small(), 0, 50, 2000);
    const QString snapFile = dir.path() + QStringLiteral("/2024-03-05/live/20240305T140709_0.jpg");
    // The thread writes the file while the test looks for it.
    ASSERT_TRUE(waitUntil([&] { return !QImage(snapFile).isNull(); })) << snapFile.toStdString();
    EXPECT_EQ(QImage(snapFile).size(), QSize(320, 240));

    ASSERT_TRUE(waitUntil([&] { return widget.isReadStreamTimeout(); }));
    widget.recordStop();
    // The recording closes at the next frame the thread reads.
    feedClip(*fake, ClipStore::h264Small(), 0, 5, 8000);
    QStringList files;
    ASSERT_TRUE(waitUntil([&] {
        files = filesUnder(dir.path(), QStringLiteral("*.mp4"));
        // A closed file carries its end time and channel after its start time.
        return !files.isEmpty() && QFileInfo(files.first()).fileName().count(QLatin1Char('_')) == 2;
    })) << files.join(' ').toStdString();
    EXPECT_TRUE(probeCodecs(files.first()).startsWith(QStringLiteral("h264"))) << files.first().toStdString();
    stopWidget(widget);
}

TEST_F(LiveWidgetTest, ConnectionLimitIsReportedAndRelayed)
{
    makeDevice(TransportMerc, 1, 2);
    fake->queueMediaOnResults(std::vector<KRetError>(400, RetRefused));
    LiveVideoWidget widget(TransportMerc);
    QSignalSpy exceeded(&widget, &AbstractVideoWidget::sig_connExceedMax);
    startWidget(widget, VideoMode_Painter, false);
    ASSERT_TRUE(waitUntil([&] { return widget.isStreamExceedMax(); }));
    ASSERT_TRUE(waitUntil([&] { return exceeded.count() > 0; }));
    stopWidget(widget, true);
}

TEST_F(LiveWidgetTest, OpenglFramesArePaintedWhenNoRendererExists)
{
    RendererCreatorScope none(RendererKind::Yuv420p, nullptr);
    FsLogCapture log;
    makeDevice(TransportTavo, 1, 2);
    LiveVideoWidget widget(TransportTavo);
    startWidget(widget, VideoMode_Opengl);
    feedClip(*fake, ClipStore::h264Small(), 0, 50);
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }));
    EXPECT_TRUE(widget.isPainterFallback());
    EXPECT_TRUE(log.contains(QStringLiteral("(abvdwgt) renderer yuvWidget not available, painting frames")));
    EXPECT_EQ(widget.getImage().size(), QSize(320, 240));
    stopWidget(widget);
}

// A hardware name the decoder cannot use: the pictures come as YUV 4:2:0
// planes, and the widget shows them through the renderer for those, not the
// NV12 one the name made it expect.
TEST_F(LiveWidgetTest, OpenglRendererFollowsTheLayoutOfThePictures)
{
    RendererCreatorScope yuv(RendererKind::Yuv420p, &FakeRenderer::create);
    RendererCreatorScope nv12(RendererKind::Nv12, &FakeRenderer::create);
    makeDevice(TransportTavo, 1, 2);
    LiveVideoWidget widget(TransportTavo);
    showVideoWidget(widget, VideoMode_Opengl, 300);
    VideoPara para = widget.getVideoPara();
    para.hardware = QStringLiteral("dxva2");
    widget.setVideoPara(para);
    ASSERT_TRUE(widget.init(device, 0, 1));
    ASSERT_TRUE(widget.start());
    widget.playStart(0);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
    feedClip(*fake, ClipStore::h264Small(), 0, 25);

    auto shown = [&]() -> FakeRenderer * {
        return dynamic_cast<FakeRenderer *>(widget.findChild<QWidget *>(QStringLiteral("yuvWidget")));
    };
    ASSERT_TRUE(waitUntil([&] { return shown() && !shown()->frames.empty(); }));
    EXPECT_EQ(widget.findChild<QWidget *>(QStringLiteral("nv12Widget")), nullptr);
    const RendererFrame &frame = shown()->frames.back();
    EXPECT_EQ(frame.kind, RendererKind::Yuv420p);
    EXPECT_EQ(frame.width, 320);
    EXPECT_NE(frame.plane[2], nullptr);
    EXPECT_GE(frame.linesize[1], 160u);
    stopWidget(widget);
}
