// The live video widget on an RTSP device served by the loopback RTSP
// server: start, display, stop, the read time-out flag of a stream that
// stalls, and no connection-limit flag for RTSP streams.
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "dev_live_thr_set_manager.h"
#include "fake_net_device.h"
#include "live_video_widget.h"
#include "rtsp_test_server.h"
#include "wait_until.h"
#include "widgets_support.h"

using quillet::test::RtspTestServer;

namespace
{

// Plays streams from real loopback RTSP servers in a live widget. The clips and the two servers,
// one steady and one stalling, are made once and shared by the tests, while each test builds its
// own device aimed at one server's port. A test starts the widget, waits for a picture, checks the
// flags and then stops, waiting until the manager has let go of the device's thread set.
class RtspWidgetTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        widgetApplication();
        server_ = new RtspTestServer;
        QString error;
        ASSERT_TRUE(server_->makeDefaultClips(&clips_, &error)) << error.toStdString();
        // The device's stream addresses are /stream1 and /stream2; a second
        // server serves a first stream that stalls.
        ASSERT_TRUE(server_->start({{QStringLiteral("/stream1"), clips_.h264, clips_.alaw, 0, false},
                                    {QStringLiteral("/stream2"), clips_.h264, {}, 0, false}},
                                   &error))
            << error.toStdString();
        stalling_ = new RtspTestServer;
        // Both paths stall on this server, and neither has the audio clip that the steady server
        // adds to its first stream.
        ASSERT_TRUE(stalling_->start({{QStringLiteral("/stream1"), clips_.h264, {}, 1500, false},
                                      {QStringLiteral("/stream2"), clips_.h264, {}, 1500, false}},
                                     &error))
            << error.toStdString();
    }
    // Deleting a null pointer does nothing, so this also works when an ASSERT ended the set-up
    // before the second server was made.
    static void TearDownTestSuite()
    {
        delete stalling_;
        stalling_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    // The user data is read, changed and written back so that its other fields keep their values.
    // The fixture holds the fake device until the test ends or the next call replaces it.
    QSharedPointer<KNetDevice> rtspDevice(int port)
    {
        fake_ = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 2);
        KDevSrchUserData record = fake_->getUserData();
        record.RTSPPort = port;
        fake_->setUserData(record);
        fake_->setParam(QStringLiteral("127.0.0.1"), 0);
        fake_->setConnected(true);
        return FakeNetDevice::makeHandle(fake_);
    }

    // The read time-out is 1000 ms. An ASSERT that fails in startLiveWidget leaves only that
    // helper, so the caller carries on to its own checks.
    void startWidget(LiveVideoWidget &widget, const QSharedPointer<KNetDevice> &device)
    {
        startLiveWidget(widget, device, VideoMode_Painter, 1000);
    }

    // Display ends before the stream does. The wait matters because the widget and the fake device
    // go away with the test, while the manager may still be releasing the set.
    void stopWidget(LiveVideoWidget &widget, const QSharedPointer<KNetDevice> &device)
    {
        widget.playStop();
        widget.stop(true);
        EXPECT_TRUE(waitUntil([&] { return DevLiveThrSetManager::Instance()->getVideoThreadSet(device).isNull(); }));
    }

    static RtspTestServer *server_;
    static RtspTestServer *stalling_;
    static RtspTestServer::DefaultClips clips_;
    QSharedPointer<FakeNetDevice> fake_;
};

// Static members that are not inline need these definitions outside the class.
RtspTestServer *RtspWidgetTest::server_ = nullptr;
RtspTestServer *RtspWidgetTest::stalling_ = nullptr;
RtspTestServer::DefaultClips RtspWidgetTest::clips_;

} // namespace

TEST_F(RtspWidgetTest, StartsShowsAndStops)
{
    const QSharedPointer<KNetDevice> device = rtspDevice(server_->port());
    LiveVideoWidget widget(TransportRtsp);
    QSignalSpy playStarts(&widget, &AbstractVideoWidget::sig_receivePlayStart);
    startWidget(widget, device);
    AbstractVideoThread *thread = widget.getVideoThread();
    ASSERT_NE(thread, nullptr);
    // A picture means that connecting, receiving and decoding all worked, so the wait gets a limit
    // of its own.
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }, 30000));
    EXPECT_TRUE(widget.getIsRunning());
    EXPECT_EQ(playStarts.count(), 1);
    EXPECT_EQ(widget.getImage().size(), QSize(320, 240));
    EXPECT_FALSE(widget.isStreamExceedMax());
    EXPECT_FALSE(widget.isOpenStreamTimeout());

    // Taken before the stop, since the thread may be freed during it; the guarded pointer then
    // turns null, which counts as ended.
    const QPointer<AbstractVideoThread> guarded(thread);
    stopWidget(widget, device);
    EXPECT_TRUE(waitUntil([&] { return guarded.isNull() || !guarded->isRunning(); }));
    EXPECT_TRUE(waitUntil([&] { return !widget.getIsRunning(); }));
}

TEST_F(RtspWidgetTest, StalledStreamRaisesTheReadTimeOutFlag)
{
    const QSharedPointer<KNetDevice> device = rtspDevice(stalling_->port());
    LiveVideoWidget widget(TransportRtsp);
    startWidget(widget, device);
    // The picture has to come first: otherwise a stream that never delivered anything could raise
    // the flag and pass for a stalled one.
    ASSERT_TRUE(waitUntil([&] { return !widget.getImage().isNull(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return widget.isReadStreamTimeout(); }, 30000));
    stopWidget(widget, device);
}
