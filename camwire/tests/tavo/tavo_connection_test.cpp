// The command session of a TAVO device against the fake camera: the
// connection status tables, disconnect, credentials, the time
// synchronisation after a connect and the device's lifetime while that runs.

#include <memory>
#include <string>

#include <QWeakPointer>

#include "../log_capture.h"
#include "tavo_test_support.h"

namespace tavo_test
{
namespace
{

using TavoConnection = TavoDeviceTest;

TEST_F(TavoConnection, ConnectReachesConnectedOnTheCommandChannel)
{
    EXPECT_EQ(device->getConnectStatus(), ChannelInit);
    EXPECT_TRUE(device->isConnectable());
    connectDevice();
    const auto logins = camera.logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].channel, kCommandChannel);
    EXPECT_EQ(logins[0].user, "admin");
    EXPECT_FALSE(device->isConnectable());
}

TEST_F(TavoConnection, ConnectWhileConnectedOrConnectingIsNothingToDo)
{
    LogCapture capture;
    // Connecting: the fake never answers the log-in.
    FakeTavoOptions silent = camera.options();
    silent.handshake_fault = quillet::test::FakeHandshakeFault::NoConnectReply;
    camera.setOptions(silent);
    ASSERT_EQ(device->connect(3, 20), RetSuccess);
    EXPECT_EQ(device->getConnectStatus(), ChannelConnecting);
    EXPECT_EQ(device->connect(3, 20), RetNothingToDo);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) state (16) does not require connect")));
    device->disconnect();
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelClosed; }, kWaitMs));

    camera.setOptions(FakeTavoOptions());
    connectDevice();
    const int accepted = camera.acceptedCount();
    EXPECT_EQ(device->connect(3, 20), RetNothingToDo);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) state (1) does not require connect")));
    // A second session would be the next connection the camera accepts.
    camera.setReply(kClearCustomData, FakeReply());
    ASSERT_EQ(device->clearCustomData(), RetSuccess);
    EXPECT_EQ(camera.acceptedCount(), accepted);
}

// connect from every stored status: a session starts exactly from 0, 7,
// 14, 15 and 17; from any other status nothing is sent.
TEST_F(TavoConnection, ConnectFromEveryStatus)
{
    for (int from = 0; from <= 17; ++from) {
        SCOPED_TRACE(from);
        std::unique_ptr<KNetDevice> d = makeDevice();
        implementation(*d)->setConnectStatus(static_cast<KChannelStatus>(from));
        const bool connectable = from == 0 || from == 7 || from == 14 || from == 15 || from == 17;
        EXPECT_EQ(d->isConnectable(), connectable);
        const std::size_t loginsBefore = camera.logins().size();
        if (!connectable) {
            EXPECT_EQ(d->connect(3, 20), RetNothingToDo);
            EXPECT_EQ(d->getConnectStatus(), static_cast<KChannelStatus>(from));
            continue;
        }
        EXPECT_EQ(d->connect(3, 20), RetSuccess);
        ASSERT_TRUE(camera.waitFor([&] { return d->getConnectStatus() == ChannelConnected; }, kWaitMs));
        EXPECT_EQ(camera.logins().size(), loginsBefore + 1);
        d->disconnect();
        ASSERT_TRUE(camera.waitFor([&] { return d->getConnectStatus() == ChannelClosed; }, kWaitMs));
    }
    // Nothing left behind by the refused rows.
    EXPECT_TRUE(camera.waitFor([&] { return camera.liveConnections() == 0; }, kWaitMs));
}

TEST_F(TavoConnection, MissingProtocolBitSets15EvenWhenConnected)
{
    LogCapture capture;
    connectDevice();
    KDevSrchUserData record = device->getUserData();
    record.NetProtocolSet = 0x27;
    device->setUserData(record);
    EXPECT_EQ(device->connect(3, 20), RetFailed);
    EXPECT_EQ(device->getConnectStatus(), ChannelNoProtocol);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) invalid net proto 39")));
    // 15 is connectable: a corrected record connects again.
    device->disconnect();
    record.NetProtocolSet = 0x37;
    device->setUserData(record);
    ASSERT_TRUE(camera.waitFor([&] { return device->isConnectable(); }, kWaitMs));
    connectDevice();
}

// Connecting again from 15 closes the session the protocol bit was lost on:
// the camera sees it end, and only the new one stays.
TEST_F(TavoConnection, ConnectFrom15ClosesTheOldSession)
{
    connectDevice();
    ASSERT_EQ(camera.liveConnections(), 1);
    KDevSrchUserData record = device->getUserData();
    record.NetProtocolSet = 0x27;
    device->setUserData(record);
    ASSERT_EQ(device->connect(3, 20), RetFailed);
    ASSERT_EQ(device->getConnectStatus(), ChannelNoProtocol);
    record.NetProtocolSet = 0x37;
    device->setUserData(record);
    connectDevice();
    EXPECT_TRUE(camera.waitFor([&] { return camera.disconnectFrames() == 1; }, kWaitMs));
    EXPECT_TRUE(camera.waitFor([&] { return camera.liveConnections() == 1; }, kWaitMs));
    EXPECT_EQ(camera.logins().size(), 2u);
    // The old session's end changes nothing on the new one.
    EXPECT_EQ(device->getConnectStatus(), ChannelConnected);
    camera.setReply(kClearCustomData, FakeReply());
    EXPECT_EQ(device->clearCustomData(), RetSuccess);
}

TEST_F(TavoConnection, RefusedConnectLeaves17AndTheNextConnectIsAllowed)
{
    LogCapture capture;
    device->setParam(QStringLiteral("not-an-address"), 8600);
    EXPECT_EQ(device->connect(3, 20), RetFailed);
    EXPECT_EQ(device->getConnectStatus(), ChannelCannotStart);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) connect not-an-address err 103")))
        << qPrintable(capture.joined());
    EXPECT_TRUE(device->isConnectable());
    device->setParam(QString::fromStdString(camera.address()), 8600);
    connectDevice();
}

TEST_F(TavoConnection, FailedLogInIsReportedAndConnectable)
{
    device->setPassword(QStringLiteral("wrong"));
    ASSERT_EQ(device->connect(3, 20), RetSuccess);
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelAuthFailed; }, kWaitMs))
        << device->getConnectStatus();
    // 5 belongs to a session the library keeps: connect refuses it, new
    // credentials reach it through resetConnectParam.
    EXPECT_EQ(device->connect(3, 20), RetNothingToDo);
}

TEST_F(TavoConnection, DisconnectGives14ThenTheLibrarysClosedReport)
{
    // Without a command handle nothing changes.
    device->disconnect();
    EXPECT_EQ(device->getConnectStatus(), ChannelInit);

    connectDevice();
    device->disconnect();
    // 14 at once, 7 after the library's report, never the other way round.
    const KChannelStatus first = device->getConnectStatus();
    EXPECT_TRUE(first == ChannelDisconnected || first == ChannelClosed) << first;
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelClosed; }, kWaitMs));
    ASSERT_TRUE(camera.waitFor([&] { return camera.disconnectFrames() == 1; }, kWaitMs));
    EXPECT_TRUE(device->isConnectable());
    // A request now finds no connected session.
    EXPECT_EQ(device->rebootDevice(0), RetNotConnected);
    connectDevice();
}

TEST_F(TavoConnection, NotStartedSdk)
{
    KNetSdk::Instance()->release();
    LogCapture capture;
    EXPECT_EQ(device->connect(3, 20), RetNotInited);
    EXPECT_EQ(device->openStream(0, 0, 5000), RetNotInited);
    EXPECT_EQ(device->resetConnectParam(), RetNotInited);
    EXPECT_EQ(device->enableMediaTransmit(0, 0, true), RetNotInited);
    device->disconnect();
    device->closeStream(0, 0);
    EXPECT_EQ(device->getConnectStatus(), ChannelInit);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) sdk not inited")));
    EXPECT_EQ(camera.acceptedCount(), 0);
}

TEST_F(TavoConnection, ResetConnectParamPushesNewCredentials)
{
    LogCapture capture;
    EXPECT_EQ(device->resetConnectParam(), RetFailed);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) reset connect param err -1")));

    // A wrong password: the library keeps retrying the session (auto
    // reconnect); the right one reaches it without a new connect.
    sdk.reset();
    SdkOptions reconnecting;
    reconnecting.autoReconnect = 1;
    sdk = std::make_unique<ScopedTavoSdk>(reconnecting);
    ASSERT_EQ(sdk->result, RetSuccess);
    device->setPassword(QStringLiteral("wrong"));
    ASSERT_EQ(device->connect(3, 20), RetSuccess);
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelAuthFailed; }, kWaitMs));
    device->setPassword(QString::fromStdString(camera.options().password));
    EXPECT_EQ(device->resetConnectParam(), RetSuccess);
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelConnected; }, kWaitMs))
        << device->getConnectStatus();
    device->disconnect();
}

class TavoTimeSync : public TavoDeviceTest
{
  protected:
    void SetUp() override
    {
        SdkOptions options;
        options.syncTimeOnConnect = 1;
        startAll(options);
    }
};

TEST_F(TavoTimeSync, EachConnectedReportSynchronisesOnce)
{
    connectDevice();
    ASSERT_TRUE(waitForMessages(kSetDeviceTime));
    device->disconnect();
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelClosed; }, kWaitMs));
    connectDevice();
    ASSERT_TRUE(waitForMessages(kSetDeviceTime, 2));
    // Flush: a later request answered means nothing else is on its way.
    camera.setReply(kClearCustomData, FakeReply());
    ASSERT_EQ(device->clearCustomData(), RetSuccess);
    EXPECT_EQ(camera.receivedWithId(kSetDeviceTime).size(), 2u);
}

TEST_F(TavoTimeSync, NoSynchronisationWhileTheRecordFlagsAnOutsideUpgrade)
{
    KDevSrchUserData record = device->getUserData();
    record.upgrading = 1;
    device->setUserData(record);
    ASSERT_EQ(device->connect(3, 20), RetSuccess);
    ASSERT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelUpgrading; }, kWaitMs));
    record.upgrading = 0;
    device->setUserData(record);
    camera.setReply(kClearCustomData, FakeReply());
    ASSERT_EQ(device->clearCustomData(), RetSuccess);
    EXPECT_TRUE(camera.receivedWithId(kSetDeviceTime).empty());
}

// The synchronisation runs on a thread of its own started from the state
// report. The device's last owner lets it go while that thread still waits
// for the camera's answer: the thread's own reference keeps the device alive
// until it has finished (a plain reference would be used after free).
TEST_F(TavoTimeSync, DeviceOutlivesItsOwnerWhileTheThreadRuns)
{
    FakeReply held;
    held.mode = FakeReplyMode::NoReply; // answered by hand below
    camera.setReply(kSetDeviceTime, held);
    connectDevice();
    ASSERT_TRUE(waitForMessages(kSetDeviceTime));
    const FakeReceivedMessage request = camera.receivedWithId(kSetDeviceTime).at(0);

    QWeakPointer<DeviceAbstract> watched = KNetSdkImpl::instance()->findDevice(device->deviceId()).toWeakRef();
    ASSERT_FALSE(watched.isNull());
    device.reset(); // the last handle; the registry lets go too
    EXPECT_FALSE(watched.toStrongRef().isNull()) << "the waiting thread holds the device";

    LogCapture capture;
    camera.sendMessage(kSetDeviceTime, 0, std::string(), request.cookie, static_cast<int>(kCommandChannel), 119);
    ASSERT_TRUE(camera.waitFor([&] { return watched.isNull(); }, kWaitMs));
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) set dev time err 119")));
}

} // namespace
} // namespace tavo_test
