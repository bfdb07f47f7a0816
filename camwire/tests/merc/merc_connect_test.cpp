// Connecting a MERC device through libmerc: results and connection status
// for each outcome, the connection record the device receives, disconnect,
// connection reports and the time sync that follows a connection.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "merc_device_fixture.h"

using namespace merc_device_test;

// Each case gets its own fake and device, both set up to succeed, and then spoils one thing. The
// status, the number of log-ins and the log line together show where the attempt ended: 0 log-ins
// means it was turned down before the device was asked, 1 means the device itself answered.
TEST_F(MercDeviceTest, ConnectResultsAndStatus)
{
    struct Case {
        const char *name;
        std::function<void(KNetDevice &, FakeMercDevice &)> prepare;
        KRetError result;
        KChannelStatus status;
        int logins; // log-in attempts the fake saw
        const char *log;
    };
    const std::vector<Case> cases = {
        {"accepted", [](KNetDevice &, FakeMercDevice &) {}, RetSuccess, ChannelConnected, 1, "succuess!"},
        {"no MERC protocol bit",
         [](KNetDevice &d, FakeMercDevice &) {
             KDevSrchUserData r = mercRecord();
             // 0x37 is the 55 of the expected log line. The rest of the record stays valid, so
             // only the protocol set can cause the failure.
             r.NetProtocolSet = 0x37;
             d.setUserData(r);
         },
         RetFailed, ChannelNoProtocol, 0, "(mcdvipl) invalid net proto 55"},
        {"device needs a newer protocol",
         [](KNetDevice &d, FakeMercDevice &) {
             KDevSrchUserData r = mercRecord();
             // One above the library's own version, which makes 0x10002 in the log line and so
             // puts the library at 0x10001.
             r.MERPVersion = MERC_PROTOCOL_VERSION + 1;
             d.setUserData(r);
         },
         RetUnsupported, ChannelCannotStart, 0, "(mcdvipl) not support version: 0x10002"},
        {"wrong password", [](KNetDevice &d, FakeMercDevice &) { d.setPassword(QStringLiteral("wrong")); }, RetFailed,
         ChannelAuthFailed, 1, "err 120"},
        {"address of 32 bytes",
         [](KNetDevice &d, FakeMercDevice &f) { d.setParam(QString(32, QLatin1Char('1')), f.port()); }, RetInvalidParam,
         ChannelInit, 0, "address longer than 31 bytes"},
        {"user name of 32 bytes", [](KNetDevice &d, FakeMercDevice &) { d.setUserName(QString(32, QLatin1Char('u'))); },
         RetInvalidParam, ChannelInit, 0, "user name longer than 31 bytes"},
        {"password of 32 bytes", [](KNetDevice &d, FakeMercDevice &) { d.setPassword(QString(32, QLatin1Char('p'))); },
         RetInvalidParam, ChannelInit, 0, "password longer than 31 bytes"},
        {"password of 31 bytes", [](KNetDevice &d, FakeMercDevice &) { d.setPassword(QString(31, QLatin1Char('p'))); },
         RetFailed, ChannelAuthFailed, 1, "err 120"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMercDevice fake;
        ASSERT_TRUE(fake.start());
        KNetDevice device(CmdProtoMerc, 1, 2);
        device.setUserData(mercRecord());
        device.setParam(QStringLiteral("127.0.0.1"), fake.port());
        device.setUserName(QStringLiteral("admin"));
        device.setPassword(QStringLiteral("s3cret"));
        // Runs after the valid settings so that it can override them, and before the log capture
        // so that only lines from connect onwards are checked.
        c.prepare(device, fake);
        LogCapture log;
        EXPECT_EQ(device.connect(2, 0), c.result);
        EXPECT_EQ(device.getConnectStatus(), c.status);
        EXPECT_EQ(static_cast<int>(fake.logins().size()), c.logins);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << qPrintable(log.joined());
        // The run of 31 is found in the 32-byte password as well as in the 31-byte one, so a
        // password logged whole or cut to 31 bytes would both be caught.
        EXPECT_FALSE(log.contains(QString(31, QLatin1Char('p')))) << "a password never reaches the log";
        device.disconnect();
    }
}

// The three failures share the result RetFailed, so a caller can tell them apart only by the
// connection status. The fixture's one device goes through all of them, pointed at a new fake each
// time.
TEST_F(MercDeviceTest, LibraryFailuresBecomeTheirStatus)
{
    struct Case {
        const char *name;
        FakeMercDevice::Options options;
        KChannelStatus status;
    };
    FakeMercDevice::Options limit;
    limit.loginResult = 115;
    FakeMercDevice::Options locked;
    locked.loginResult = 119;
    FakeMercDevice::Options silent;
    silent.failure = FakeMercDevice::Failure::Silence;
    const std::vector<Case> cases = {
        {"connection limit (115)", limit, ChannelLimitReached},
        {"account locked (119)", locked, ChannelAuthFailedMerc},
        {"no answer (114)", silent, ChannelConnectFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMercDevice fake(c.options);
        ASSERT_TRUE(fake.start());
        device_.setParam(QStringLiteral("127.0.0.1"), fake.port());
        EXPECT_EQ(device_.connect(1, 0), RetFailed);
        EXPECT_EQ(device_.getConnectStatus(), c.status);
        // A failed attempt must leave the device ready for another; the next pass of this loop
        // relies on it.
        EXPECT_TRUE(device_.isConnectable());
    }
}

TEST_F(MercDeviceTest, ConnectedOrConnectingGives14WithoutACall)
{
    connectDevice();
    LogCapture log;
    EXPECT_EQ(device_.connect(2, 0), RetNothingToDo);
    EXPECT_TRUE(log.contains(QStringLiteral("state (1) does not require connect")));
    // Still the one log-in of connectDevice: the refused call sent nothing to the device.
    EXPECT_EQ(fake_->logins().size(), 1u);
    device_.disconnect();

    // A device that never answers keeps the first connect waiting.
    FakeMercDevice::Options options;
    options.failure = FakeMercDevice::Failure::Silence;
    FakeMercDevice silent(options);
    ASSERT_TRUE(silent.start());
    device_.setParam(QStringLiteral("127.0.0.1"), silent.port());
    std::atomic<int> first{-1};
    // connect blocks until the library gives up, so it needs a thread of its own while this one
    // makes the second call. The result is atomic because both threads use it.
    std::thread waiting([&] { first = device_.connect(2, 0); });
    ASSERT_TRUE(waitUntil([&] { return device_.getConnectStatus() == ChannelConnecting; }));
    // Waiting for the status and then for the open session makes sure that the first connect is
    // under way on the network when the second call comes.
    ASSERT_TRUE(silent.waitOpenSessions(1, 2000));
    EXPECT_EQ(device_.connect(2, 0), RetNothingToDo);
    waiting.join();
    EXPECT_EQ(first, RetFailed);
    EXPECT_EQ(device_.getConnectStatus(), ChannelConnectFailed);
    EXPECT_TRUE(waitUntil([&] { return silent.openSessionCount() == 0; })) << "one connection, and it was closed";
}

// The record's version decides which heartbeat pair the device is sent. V1.12.55 gets the SDK's
// own 2 and 3, while V1.12.54, one step older, gets 5 and 4. V2.0.0 shows that the parts are
// compared in order: its last number is below 55, yet it counts as newer.
TEST_F(MercDeviceTest, ConnectionRecordCarriesVersionAndHeartbeatPair)
{
    struct Case {
        const char *version;
        uint32_t interval, count;
    };
    // The SDK of the fixture runs with heartbeat interval 2 and count 3.
    for (const Case &c : {Case{"V1.12.55", 2, 3}, Case{"V1.12.54", 5, 4}, Case{"V2.0.0", 2, 3}}) {
        SCOPED_TRACE(c.version);
        device_.setUserData(mercRecord(c.version));
        connectDevice();
        // The same fake serves all the passes and its list of log-ins keeps growing, so the last
        // entry is the one of this pass.
        const FakeMercDevice::Login login = fake_->logins().back();
        EXPECT_EQ(login.user, "admin");
        EXPECT_EQ(login.heartbeatInterval, c.interval);
        EXPECT_EQ(login.heartbeatCount, c.count);
        EXPECT_EQ(login.requiredVersion, static_cast<uint32_t>(MERC_PROTOCOL_VERSION));
        device_.disconnect();
        // Without this wait the old session could still be counted on the next pass, and
        // connectDevice would take it for the new one.
        EXPECT_TRUE(fake_->waitLoggedIn(0, 2000));
    }
}

TEST_F(MercDeviceTest, PortZeroConnectsToTheLibraryDefaultPort)
{
    FakeMercDevice::Options options;
    options.address = "127.62.0.5";
    // The fake has to listen on the library's fixed default port, since a device given port 0 is
    // never told another. A loopback address of its own keeps that port apart from listeners on
    // 127.0.0.1.
    options.port = MERC_DEFAULT_PORT;
    FakeMercDevice fake(options);
    std::string error;
    ASSERT_TRUE(fake.start(&error)) << error;
    device_.setParam(QStringLiteral("127.62.0.5"), 0);
    EXPECT_EQ(device_.connect(2, 0), RetSuccess);
    EXPECT_TRUE(fake.waitLoggedIn(1, 2000));
}

TEST_F(MercDeviceTest, DisconnectForgetsTheHandle)
{
    LogCapture log;
    device_.disconnect();
    EXPECT_EQ(device_.getConnectStatus(), ChannelInit) << "nothing to close changes nothing";

    connectDevice();
    device_.disconnect();
    EXPECT_EQ(device_.getConnectStatus(), ChannelDisconnected);
    // The fake notices the close on its own side, some time after disconnect has returned, so its
    // session count is waited for and not read at once.
    EXPECT_TRUE(fake_->waitOpenSessions(0, 2000));
    EXPECT_EQ(fake_->byeCount(), 1);
    device_.disconnect();
    EXPECT_EQ(fake_->byeCount(), 1) << "a second disconnect has no handle to close";
    EXPECT_EQ(device_.rebootDevice(0), RetNotConnected);

    connectDevice();
    EXPECT_EQ(device_.rebootDevice(0), RetSuccess) << "a new connection gets a new handle";
}

TEST_F(MercDeviceTest, ADroppedConnectionIsReportedOnceAndReconnects)
{
    connectDevice();
    ASSERT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess);
    LogCapture log;
    fake_->dropSessions();
    ASSERT_TRUE(waitUntil([&] { return device_.getConnectStatus() == ChannelClosedByDevice; }));
    // The status alone blocks commands here, before any disconnect was called.
    EXPECT_EQ(device_.rebootDevice(0), RetNotConnected);
    EXPECT_TRUE(device_.isConnectable());

    // A new connection closes the old one (its receive thread is joined), so
    // every report of the old one has arrived when connect returns.
    ASSERT_EQ(device_.connect(2, 0), RetSuccess);
    EXPECT_TRUE(fake_->waitLoggedIn(1, 2000));
    EXPECT_EQ(log.all().filter(QStringLiteral("connect state(")).size(), 1) << qPrintable(log.joined());
    // Stream 0 was already on before the drop, so a flag that had survived it would give
    // RetNothingToDo here.
    EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess) << "media was switched off by the report";
}

TEST_F(MercDeviceTest, StatusReportsOfTheDeviceReachTheConnection)
{
    connectDevice();
    ASSERT_EQ(device_.enableMediaTransmit(0, 1, true), RetSuccess);
    fake_->sendStatus(133);
    ASSERT_TRUE(waitUntil([&] { return device_.getConnectStatus() == ChannelUpgrading; }));
    // Stream 1 is on since before the report, so RetSuccess proves that its flag was cleared. It
    // also shows that media can be started in the upgrading state, while the reboot below is
    // turned down.
    EXPECT_EQ(device_.enableMediaTransmit(0, 1, true), RetSuccess) << "every report switches media off";
    EXPECT_EQ(device_.rebootDevice(0), RetNotConnected);
    fake_->sendStatus(100);
    ASSERT_TRUE(waitUntil([&] { return device_.getConnectStatus() == ChannelConnected; }));
    // The report of 100 alone brings commands back; no new connect was needed.
    EXPECT_EQ(device_.rebootDevice(0), RetSuccess);
}

// Starts the SDK itself instead of using the fixture, whose SDK runs with the default argument.
TEST(MercDeviceTimeSync, RunsAfterConnectAndAfterAConnectedReport)
{
    ScopedMercSdk sdk(true);
    ASSERT_EQ(sdk.result, RetSuccess);
    FakeMercDevice fake;
    ASSERT_TRUE(fake.start());
    const auto timeSets = [&fake] {
        int n = 0;
        for (const auto &r : fake.received())
            n += r.command == wire::CmdSetDatetime ? 1 : 0;
        return n;
    };
    LogCapture log;
    {
        KNetDevice device(CmdProtoMerc, 1, 2);
        device.setUserData(mercRecord());
        device.setParam(QStringLiteral("127.0.0.1"), fake.port());
        device.setUserName(QStringLiteral("admin"));
        device.setPassword(QStringLiteral("s3cret"));
        ASSERT_EQ(device.connect(2, 0), RetSuccess);
        // The count is read without waiting, so a sync moved to another thread would make this
        // check unreliable.
        EXPECT_EQ(timeSets(), 1) << "in the connecting thread, before connect returns";

        // A late refusal keeps the sync thread busy after the last handle
        // of the device is gone: the thread holds the device itself.
        FakeMercDevice::Script slow;
        slow.delayMs = 300;
        slow.result = 101;
        fake.script(wire::CmdSetDatetime, slow);
        fake.sendStatus(100);
        // The first request is the sync of connect, the second the one set off by the report.
        // Leaving the block only after the second has arrived makes the device object go away
        // while its answer is still held back for 300 ms.
        ASSERT_TRUE(fake.waitReceived(2, 2000));
    }
    // The device's answer 101 shows up as the SDK's 11. The line can only come after the delay,
    // when the local device object is already gone.
    EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("(mcdvipl) sync sys time err 11")); }))
        << qPrintable(log.joined());
    EXPECT_EQ(timeSets(), 2);
}
