// The stream sessions of a TAVO device against the fake camera: a stream
// comes up with its media switched off, media flows only after a switch-on,
// the 3000 ms media time-out, the switch-off after every reconnect, close,
// the status table, key frames and credentials.

#include <vector>

#include "../log_capture.h"
#include "kframe_header.h"
#include "tavo_test_support.h"

namespace tavo_test
{
namespace
{

// Media-control values the fake saw on its connections, in order.
std::vector<int> controls(const FakeTavoCamera &camera)
{
    return camera.mediaControls();
}

// Reads one frame of a stream; 8 when none came within `timeoutMs`.
KRetError readOne(KNetDevice &device, int channel, int stream, int timeoutMs)
{
    std::vector<uint8_t> buffer(256 * 1024);
    return device.readFrame(channel, stream, reinterpret_cast<KFrameHeader *>(buffer.data()), buffer.size(), timeoutMs);
}

using TavoStreams = TavoDeviceTest;

TEST_F(TavoStreams, StreamComesUpWithMediaOff)
{
    connectDevice();
    openStreamAndWait(0, 0);
    QSharedPointer<TAVODeviceImpl> impl = implementation(*device);
    // Session channel number = slot index; the library opens slots 0 and 1
    // with the media on (3), the device switches it off (0).
    const auto logins = camera.logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].channel, 0u);
    ASSERT_TRUE(camera.waitFor(
        [&] {
            return controls(camera) == std::vector<int>{3, 0};
        },
        kWaitMs))
        << controls(camera).size();
    EXPECT_FALSE(impl->getStreamEnabled(0));
    EXPECT_EQ(device->getConnectStatus(), ChannelConnected);
    EXPECT_EQ(readOne(*device, 0, 0, 0), RetTimeout);

    // Frames flow after the switch-on; a second identical switch is nothing to do.
    EXPECT_EQ(device->enableMediaTransmit(0, 0, true), RetSuccess);
    EXPECT_EQ(device->enableMediaTransmit(0, 0, true), RetNothingToDo);
    EXPECT_TRUE(impl->getStreamEnabled(0));
    ASSERT_TRUE(camera.waitFor([&] { return controls(camera) == std::vector<int>{3, 0, 3}; }, kWaitMs));
    EXPECT_EQ(readOne(*device, 0, 0, kWaitMs), RetSuccess);

    // Switched off: the queue is emptied and no frame is queued any more.
    EXPECT_EQ(device->enableMediaTransmit(0, 0, false), RetSuccess);
    EXPECT_FALSE(impl->getStreamEnabled(0));
    EXPECT_EQ(readOne(*device, 0, 0, 0), RetTimeout);
    ASSERT_TRUE(camera.waitFor([&] { return controls(camera) == std::vector<int>{3, 0, 3, 0}; }, kWaitMs));
}

TEST_F(TavoStreams, SwitchOnRightAfterTheConnectedReportIsNotUndone)
{
    // A stream reader that switches the media on as soon as it sees the
    // stream connected must end with the media on, whichever of its switch
    // and the connect's switch-off runs first.
    connectDevice();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(device->openStream(0, 1, 5000), RetSuccess);
        ASSERT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 1) == ChannelConnected; }, kWaitMs));
        EXPECT_EQ(device->enableMediaTransmit(0, 1, true), RetSuccess);
        EXPECT_EQ(readOne(*device, 0, 1, kWaitMs), RetSuccess);
        EXPECT_TRUE(implementation(*device)->getStreamEnabled(1));
        device->closeStream(0, 1);
        ASSERT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 1) == ChannelClosed; }, kWaitMs));
    }
}

TEST_F(TavoStreams, MediaTimeoutIs3000Ms)
{
    // No keepalives from the fake, so only the media time-out (3000 ms after
    // a switch) can end the session before the library's 10 s defaults.
    FakeTavoOptions options = camera.options();
    options.keepalive_interval_ms = 0;
    camera.setOptions(options);
    connectDevice();
    openStreamAndWait(0, 0);
    ASSERT_EQ(device->enableMediaTransmit(0, 0, true), RetSuccess);
    ASSERT_EQ(readOne(*device, 0, 0, kWaitMs), RetSuccess);
    camera.setMediaPaused(true);
    EXPECT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 0) == ChannelBroken; }, 8000))
        << device->getStreamStatus(0, 0);
    EXPECT_FALSE(implementation(*device)->getStreamEnabled(0));
}

class TavoStreamsReconnecting : public TavoDeviceTest
{
  protected:
    void SetUp() override
    {
        SdkOptions options;
        options.autoReconnect = 1;
        options.reconnectIntervalS = 1;
        startAll(options);
    }
};

TEST_F(TavoStreamsReconnecting, MediaIsSwitchedOffAgainAfterAReconnect)
{
    connectDevice();
    openStreamAndWait(0, 0);
    ASSERT_EQ(device->enableMediaTransmit(0, 0, true), RetSuccess);
    ASSERT_EQ(readOne(*device, 0, 0, kWaitMs), RetSuccess);
    const int acceptedBefore = camera.acceptedCount();
    ASSERT_TRUE(camera.waitFor(
        [&] {
            return controls(camera) == std::vector<int>{3, 0, 3};
        },
        kWaitMs))
        << ::testing::PrintToString(controls(camera));

    camera.dropConnections();
    // Both sessions come back by themselves: the stream's with the media the
    // library last had (3), switched off again by the device (0).
    ASSERT_TRUE(camera.waitFor([&] { return camera.acceptedCount() >= acceptedBefore + 2; }, kWaitMs));
    ASSERT_TRUE(camera.waitFor(
        [&] {
            return device->getStreamStatus(0, 0) == ChannelConnected && !implementation(*device)->getStreamEnabled(0);
        },
        kWaitMs));
    ASSERT_TRUE(camera.waitFor(
        [&] {
            const auto c = controls(camera);
            return c.size() >= 5 && c[c.size() - 2] == 3 && c.back() == 0;
        },
        kWaitMs))
        << ::testing::PrintToString(controls(camera));
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelConnected; }, kWaitMs));
    // Frames resume only after a new switch-on.
    EXPECT_EQ(readOne(*device, 0, 0, 0), RetTimeout);
    EXPECT_EQ(device->enableMediaTransmit(0, 0, true), RetSuccess);
    EXPECT_EQ(readOne(*device, 0, 0, kWaitMs), RetSuccess);
}

TEST_F(TavoStreams, CloseGives14ThenClosedAndClearsTheFlag)
{
    connectDevice();
    openStreamAndWait(0, 0);
    ASSERT_EQ(device->enableMediaTransmit(0, 0, true), RetSuccess);
    device->closeStream(0, 0);
    const KChannelStatus first = device->getStreamStatus(0, 0);
    EXPECT_TRUE(first == ChannelDisconnected || first == ChannelClosed) << first;
    ASSERT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 0) == ChannelClosed; }, kWaitMs));
    EXPECT_FALSE(implementation(*device)->getStreamEnabled(0));
    // The command session is not touched.
    EXPECT_EQ(device->getConnectStatus(), ChannelConnected);
    EXPECT_TRUE(device->isStreamOpenable(0, 0));
    openStreamAndWait(0, 0);
}

TEST_F(TavoStreams, OpenFromEveryStatus)
{
    connectDevice();
    QSharedPointer<TAVODeviceImpl> impl = implementation(*device);
    LogCapture capture;
    for (int from = 0; from <= 17; ++from) {
        SCOPED_TRACE(from);
        impl->setStreamStatus(1, static_cast<KChannelStatus>(from));
        const bool openable = from == 0 || from == 7 || from == 14 || from == 15 || from == 17;
        EXPECT_EQ(device->isStreamOpenable(0, 1), openable);
        if (!openable) {
            EXPECT_EQ(device->openStream(0, 1, 5000), RetNothingToDo);
            EXPECT_EQ(device->getStreamStatus(0, 1), static_cast<KChannelStatus>(from));
            continue;
        }
        EXPECT_EQ(device->openStream(0, 1, 5000), RetSuccess);
        ASSERT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 1) == ChannelConnected; }, kWaitMs));
        device->closeStream(0, 1);
        ASSERT_TRUE(camera.waitFor([&] { return device->getStreamStatus(0, 1) == ChannelClosed; }, kWaitMs));
    }
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) current stream state (16) does not require reopen")));
}

TEST_F(TavoStreams, RefusalsAndBadIndexes)
{
    LogCapture capture;
    // Outside the slots: 2, nothing changes.
    EXPECT_EQ(device->openStream(0, 2, 5000), RetInvalidParam);
    EXPECT_EQ(device->openStream(-1, 0, 5000), RetInvalidParam);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) index=2, size=2")));
    EXPECT_EQ(device->getStreamStatus(0, 2), ChannelNoProtocol);
    // Never opened: 3 with a null handle and status 0.
    EXPECT_EQ(device->enableMediaTransmit(0, 0, true), RetNotConnected);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) index=0, handle=0x0, status=0")))
        << qPrintable(capture.joined());
    EXPECT_EQ(device->setMediaDataTimeout(0, 0, 1000), RetNotConnected);
    EXPECT_EQ(device->resetStreamParam(0, 0), RetFailed);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) reset stream connect param err -1")));
    device->closeStream(0, 5); // finds no handle; nothing happens
    EXPECT_EQ(camera.acceptedCount(), 0);

    // A refused session start: 17, and the stream may be opened again.
    device->setParam(QStringLiteral("bad address"), 8600);
    EXPECT_EQ(device->openStream(0, 0, 5000), RetFailed);
    EXPECT_EQ(device->getStreamStatus(0, 0), ChannelCannotStart);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) open stream err 103")));
    device->setParam(QString::fromStdString(camera.address()), 8600);
    connectDevice();
    openStreamAndWait(0, 0);
    EXPECT_EQ(device->setMediaDataTimeout(0, 0, 1000), RetSuccess);
    EXPECT_EQ(device->resetStreamParam(0, 0), RetSuccess);
}

TEST_F(TavoStreams, KeyFrameRequestNamesTheSlotOnTheCommandSession)
{
    std::unique_ptr<KNetDevice> two = makeDevice(2, 4);
    EXPECT_EQ(two->requestVideoIFrame(1, 0), RetNotConnected);
    connectDevice(two.get());
    EXPECT_EQ(two->requestVideoIFrame(1, 0), RetSuccess);
    EXPECT_EQ(two->requestVideoIFrame(0, 1), RetSuccess);
    const auto sent = commandMessages(kRequestVideoIFrame);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].param, 2u);
    EXPECT_EQ(sent[1].param, 1u);
    two->disconnect();
}

TEST_F(TavoStreams, StreamReportsNeverChangeTheDeviceStatus)
{
    std::unique_ptr<KNetDevice> two = makeDevice(2, 4);
    connectDevice(two.get());
    openStreamAndWait(1, 1, two.get());
    EXPECT_EQ(camera.logins().back().channel, 3u);
    two->closeStream(1, 1);
    ASSERT_TRUE(camera.waitFor([&] { return two->getStreamStatus(1, 1) == ChannelClosed; }, kWaitMs));
    EXPECT_EQ(two->getConnectStatus(), ChannelConnected);
    two->disconnect();
}

TEST_F(TavoStreams, ReportsOfUnknownSessionsAreOnlyLogged)
{
    connectDevice();
    QSharedPointer<TAVODeviceImpl> impl = implementation(*device);
    LogCapture capture;
    int stranger = 0;
    impl->onConnectResult(&stranger, ChannelBroken);
    impl->onConnectResult(nullptr, ChannelBroken);
    EXPECT_EQ(device->getConnectStatus(), ChannelConnected);
    EXPECT_EQ(device->getStreamStatus(0, 0), ChannelInit);
    EXPECT_TRUE(capture.contains(QStringLiteral("connect state(9) change")));
}

} // namespace
} // namespace tavo_test
