// Playback of a MERC recording in the MERC playback widget against the fake
// MERC device: start, pictures and position until the end marker; pause,
// resume, seek back and speed passed on to the device; the connection
// limit; calls out of order.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framesmith_clock.h"
#include "fs_log_capture.h"
#include "merc_vod_thread.h"
#include "merc_vod_widget.h"
#include "merc_wire.h"
#include "playback_support.h"
#include "video_widget_setup.h"

using namespace playback_test;
namespace wire = merc::wire;

namespace
{

// Runs the MERC playback widget against the fake device and checks both sides: the widget's
// signals, image and position, and the commands the device received. A test first gives the fake
// its stream or a scripted refusal, then starts the widget and waits for results, since playback
// runs on its own thread. The fake is new for each fixture test, so command counts start at zero.
class MercVodWidgetTest : public MercPlaybackTest
{
  protected:
    // The widget needs its device and its request before start(). The request covers an hour but
    // the recording lasts only 4 s, so playback ends through the end marker, not the end time.
    void startWidget(MERCVodWidget &widget)
    {
        showVideoWidget(widget, VideoMode_Painter, 600);
        ASSERT_TRUE(widget.init(device, 0));
        VodStartPara request;
        request.beginTime = recordingBegin();
        request.endTime = recordingBegin().addSecs(3600);
        request.seekTime = recordingBegin();
        widget.setVodStartPara(request);
        ASSERT_TRUE(widget.start());
    }

    // Waits until every thread the widget released has ended.
    static bool threadsEnded(MERCVodWidget &widget)
    {
        // Looks at the threads that are still children of the widget; a deleted one has left that
        // list and counts as ended. It covers a current thread too, so call it only after playback
        // has stopped, or it waits until the timeout and returns false.
        return waitUntil([&] {
            for (QObject *child : widget.children())
                if (auto *thread = qobject_cast<QThread *>(child))
                    if (thread->isRunning())
                        return false;
            return true;
        });
    }

    static QList<qint64> positions(const QSignalSpy &spy)
    {
        QList<qint64> out;
        for (const auto &args : spy)
            out << args.at(0).toLongLong();
        return out;
    }
};

TEST_F(MercVodWidgetTest, PlaysToTheEndMarker)
{
    // One frame every 15 ms, so the 4 s recording passes in about 1.5 s.
    fake->setVodStream(recording(15));
    FsLogCapture log;
    MERCVodWidget widget;
    QSignalSpy playStart(&widget, &AbstractVideoWidget::sig_receivePlayStart);
    QSignalSpy playFinish(&widget, &AbstractVideoWidget::sig_receivePlayFinsh);
    QSignalSpy position(&widget, &StandardVideoWidget::receivePosition);
    startWidget(widget);
    EXPECT_TRUE(widget.start()) << "a second start while running";
    ASSERT_TRUE(waitUntil([&] { return playStart.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); })) << "painted pictures";
    EXPECT_EQ(widget.getImage().size(), QSize(320, 240));
    ASSERT_TRUE(waitUntil([&] { return playFinish.count() == 1; }, 60000));
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_EQ(widget.getVideoThread(), nullptr);
    EXPECT_TRUE(waitReceived(wire::CmdVodStop));
    EXPECT_TRUE(threadsEnded(widget));
    EXPECT_EQ(countReceived(wire::CmdVodStart), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcvodthr) end of file")));

    // The position follows the recording in steps of more than a second.
    const QList<qint64> seen = positions(position);
    // Frames are 40 ms apart, so the smallest step above 1000 ms is 1040 ms: 0, 1040, 2080 and
    // 3120 ms after the beginning fit into the recording.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), recordingBegin().toMSecsSinceEpoch());
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i] - seen[i - 1], 1000);
}

TEST_F(MercVodWidgetTest, PauseResumeSeekAndSpeedReachTheDevice)
{
    // At 40 ms a frame the recording plays in real time, which leaves room to pause and seek
    // before its end.
    fake->setVodStream(recording(40));
    MERCVodWidget widget;
    QSignalSpy position(&widget, &StandardVideoWidget::receivePosition);
    // Neither call has a thread to act on yet, and neither may be kept for later: the device must
    // see no seek and no speed after the start.
    widget.seekFile(recordingBegin());
    widget.setSpeed(2);
    startWidget(widget);
    ASSERT_TRUE(waitUntil([&] { return position.count() >= 2; }));
    EXPECT_EQ(countReceived(wire::CmdVodSeek), 0) << "a seek before the start does nothing";
    EXPECT_EQ(countReceived(wire::CmdVodSetSpeed), 0);

    widget.pause();
    ASSERT_TRUE(waitReceived(wire::CmdVodPause));
    auto *thread = widget.getVideoThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->getIsPause());
    // While paused, nothing is read.
    QThread::msleep(200);
    // Brings in positions reported before the pause took hold, so that pausedAt is the final
    // count.
    QCoreApplication::processEvents();
    const int pausedAt = position.count();
    // Longer than one position step of 1040 ms, so a playback that ran on would have reported
    // again.
    QThread::msleep(1300);
    QCoreApplication::processEvents();
    EXPECT_EQ(position.count(), pausedAt);

    widget.resume();
    EXPECT_FALSE(thread->getIsPause());
    // Starting already sends one resume, so only the second one proves that resume() reached the
    // device.
    ASSERT_TRUE(waitReceived(wire::CmdVodResume, 2));
    ASSERT_TRUE(waitUntil([&] { return position.count() > pausedAt; }));

    // Back to the beginning: the position follows the jump at once.
    widget.seekFile(recordingBegin());
    ASSERT_TRUE(waitReceived(wire::CmdVodSeek));
    ASSERT_TRUE(waitUntil([&] {
        const QList<qint64> seen = positions(position);
        // The first report was the beginning too. Only a last entry equal to it, after later
        // positions, shows the jump back.
        return seen.size() > 1 && seen.last() == recordingBegin().toMSecsSinceEpoch();
    }));

    widget.setSpeed(4);
    ASSERT_TRUE(waitReceived(wire::CmdVodSetSpeed));
    // Exactly one entry: the speed of 2 set before the start never reached the device.
    EXPECT_EQ(fake->vodSpeeds(), std::vector<int>{4});

    widget.stop();
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_EQ(widget.getVideoThread(), nullptr);
    EXPECT_TRUE(waitReceived(wire::CmdVodStop));
    EXPECT_TRUE(threadsEnded(widget));
    widget.stop(); // not running: nothing
    widget.setSpeed(8);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->vodSpeeds(), std::vector<int>{4}) << "no thread, no speed change";
}

TEST_F(MercVodWidgetTest, StopThenStartUsesANewThread)
{
    fake->setVodStream(recording(20));
    MERCVodWidget widget;
    QSignalSpy playFinish(&widget, &AbstractVideoWidget::sig_receivePlayFinsh);
    startWidget(widget);
    // A released thread may be deleted at any time after stop(). The QPointer then turns null
    // instead of dangling, and the checks below accept either state.
    const QPointer<AbstractVideoThread> first = widget.getVideoThread();
    ASSERT_TRUE(waitReceived(wire::CmdVodResume));
    widget.stop();
    // Stopping by hand also reports a finish, so the end of the second run is the second signal.
    EXPECT_EQ(playFinish.count(), 1);
    ASSERT_TRUE(threadsEnded(widget));
    ASSERT_TRUE(widget.start());
    EXPECT_NE(widget.getVideoThread(), first.data());
    EXPECT_TRUE(first.isNull() || !first->isRunning());
    ASSERT_TRUE(waitUntil([&] { return playFinish.count() == 2; }, 60000)) << "plays to the end";
    EXPECT_EQ(countReceived(wire::CmdVodStart), 2);
}

TEST_F(MercVodWidgetTest, SnapshotIsNamedAfterTheRecordingTime)
{
    fake->setVodStream(recording(20));
    QTemporaryDir dir;
    MERCVodWidget widget;
    QSignalSpy snapped(&widget, &AbstractVideoWidget::snapImage);
    startWidget(widget);
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }));
    widget.snap(dir.path(), true);
    ASSERT_TRUE(waitUntil([&] { return snapped.count() == 1; }));
    const QString name = snapped.at(0).at(1).toString();
    // The folder carries the current date from framesmith's clock, whereas the file name carries
    // the time of the recording.
    const QString folder =
        QDir(dir.path())
            .absoluteFilePath(framesmith::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral("/vod"));
    EXPECT_EQ(QFileInfo(name).absolutePath(), folder);
    // The frames run from 08:00:00.000 to 08:00:03.960, so the seconds can only be 00 to 03.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^20240105T08000[0-3]_0\\.jpg$"))
                    .match(QFileInfo(name).fileName())
                    .hasMatch())
        << name.toStdString();
    EXPECT_EQ(QImage(name).size(), QSize(320, 240));
    widget.stop();
}

TEST_F(MercVodWidgetTest, ConnectionLimitEndsThePlayback)
{
    FakeMercDevice::Script refused;
    // The device answers the start command with this result. The widget's start() has returned
    // true by then, so the refusal shows only later, as the limit signal and as error 17 in the
    // log.
    refused.result = 115;
    fake->script(wire::CmdVodStart, refused);
    FsLogCapture log;
    MERCVodWidget widget;
    QSignalSpy limit(&widget, &AbstractVideoWidget::sig_connExceedMax);
    QSignalSpy other(&widget, &AbstractVideoWidget::sig_otherError);
    startWidget(widget);
    ASSERT_TRUE(waitUntil([&] { return limit.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !widget.isPlaying(); }));
    EXPECT_EQ(other.count(), 0);
    EXPECT_TRUE(threadsEnded(widget));
    EXPECT_TRUE(log.contains(QStringLiteral("(mcvodthr) vod start err 17")));
}

TEST_F(MercVodWidgetTest, ClosingTheWindowStopsPlayback)
{
    fake->setVodStream(recording(40));
    MERCVodWidget widget;
    startWidget(widget);
    ASSERT_TRUE(waitReceived(wire::CmdVodResume));
    widget.close();
    // Checked without waiting: closing must end the playing state at once, while the stop command
    // may reach the device a little later.
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_TRUE(waitReceived(wire::CmdVodStop));
}

TEST_F(MercVodWidgetTest, DestroyedWhilePlayingWaitsForItsThread)
{
    fake->setVodStream(recording(5));
    // Turns null when the thread object is destroyed. No events are processed after the widget's
    // scope ends, so the thread must be gone by the time the widget's destructor returns.
    QPointer<AbstractVideoThread> thread;
    {
        MERCVodWidget widget;
        startWidget(widget);
        thread = widget.getVideoThread();
        ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }));
    }
    EXPECT_TRUE(thread.isNull());
}

TEST(MercVodWidgetInit, RefusesNullDeviceAndNegativeChannel)
{
    // This test has no fixture to create the application, and a widget can't be constructed
    // without one.
    playbackApplication();
    FsLogCapture log;
    MERCVodWidget widget;
    EXPECT_FALSE(widget.init(QSharedPointer<KNetDevice>(), 0));
    // Never connected, yet accepted with channel 0 below: init() doesn't require a live
    // connection.
    auto dev = QSharedPointer<KNetDevice>::create(CmdProtoMerc, 1, 2);
    EXPECT_FALSE(widget.init(dev, -1));
    EXPECT_TRUE(widget.init(dev, 0));
    // One line for each of the two refused calls and none for the accepted one.
    EXPECT_EQ(log.count(QStringLiteral("(mcvodwgt) init param err")), 2);
    EXPECT_TRUE(widget.isReadStreamTimeout()) << "no thread";
}

} // namespace
