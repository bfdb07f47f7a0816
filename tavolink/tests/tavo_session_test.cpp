// Sessions against the fake camera over loopback: log-in in each mode, the
// device's connect results, keepalives, reconnects, media control and the
// media-data time-out, closing.
#include "fake_tavo_camera.h"
#include "tavo_test_support.h"

#include <thread>

using namespace tavo_test;
using quillet::test::FakeHandshakeFault;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

namespace
{

// Runs SDK sessions against a fake camera on loopback addresses and compares what each side saw. A
// test usually calls initSdk, starts the camera with its options, connects and then waits for a
// state. Results come from three places: the states and frames the recorder holds per session
// handle, the log lines a LogCapture collects, and the log-ins, frames and messages the camera
// counted. They arrive on other threads, so tests wait with a time limit before they compare.
// Tests that go through a table let their sessions end before the camera is started again for the
// next row.
class TavoSession : public TavoFixture
{
  protected:
    FakeTavoCamera camera;
    Recorder &rec = Recorder::instance();
};

// One row: what the camera offers and how it misbehaves, the password the client uses, and what
// must follow. authMode is the camera's offer and expectedBlockMode the mode in the client's
// answer. The two can differ: an offer of 0 is answered with a block in mode 1.
struct LoginCase {
    const char *name;
    uint32_t authMode;
    FakeHandshakeFault fault;
    const char *password;
    int expectedState;
    uint32_t expectedBlockMode; // 0: no connect block expected
    const char *logText;
};

} // namespace

// Covers refusals on both sides of the connect block. A bad proof or mode 3 is refused by the
// client, so the camera never gets a block; a wrong password is refused by the camera, so a block
// in the offered mode has arrived although the session fails.
TEST_F(TavoSession, LoginModesAndRefusals)
{
    const LoginCase cases[] = {
        {"mode 0 counts as 1", 0, FakeHandshakeFault::None, "secret", TAV_CONN_CONNECTED, 1, "auth 1"},
        {"mode 1", 1, FakeHandshakeFault::None, "secret", TAV_CONN_CONNECTED, 1, "recv auth 1"},
        {"mode 2 challenge", 2, FakeHandshakeFault::None, "secret", TAV_CONN_CONNECTED, 2, "auth 2"},
        {"no auth info: mode 1", 2, FakeHandshakeFault::NoAuthInfo, "secret", TAV_CONN_CONNECTED, 1,
         "recv no auth info header"},
        {"mode 3 refused", 3, FakeHandshakeFault::None, "secret", TAV_CONN_AUTH_FAILED, 0, "invalid sauth 3 (2)"},
        {"bad proof", 2, FakeHandshakeFault::BadProof, "secret", TAV_CONN_AUTH_FAILED, 0, "invalid auth "},
        {"wrong password", 1, FakeHandshakeFault::None, "wrong", TAV_CONN_AUTH_FAILED, 1, "authentication failed"},
        {"wrong password mode 2", 2, FakeHandshakeFault::None, "wrong", TAV_CONN_AUTH_FAILED, 2,
         "authentication failed"},
        {"bad auth magic", 1, FakeHandshakeFault::BadAuthMagic, "secret", TAV_CONN_FAILED, 0,
         "connect succeeded, but recv invalid response"},
        {"bad reply magic", 1, FakeHandshakeFault::BadReplyMagic, "secret", TAV_CONN_FAILED, 1,
         "connect succeeded, but recv invalid response"},
    };
    initSdk(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row: the two bad-magic rows expect the same text, so with a
        // shared capture the second could pass on the line of the first.
        LogCapture log;
        FakeTavoOptions opt;
        opt.auth_mode = c.authMode;
        opt.handshake_fault = c.fault;
        ASSERT_TRUE(camera.start(opt));
        void *h = connect(camera.address(), 2, "admin", c.password);
        ASSERT_TRUE(rec.waitState(h, c.expectedState, 4000)) << "states: " << ::testing::PrintToString(rec.statesOf(h));
        EXPECT_TRUE(log.waitFor(c.logText, 1000));
        if (c.expectedBlockMode) {
            // Must be an ASSERT: the lines below index logins()[0], which is not there if no block
            // came.
            ASSERT_TRUE(camera.waitFor([&] { return !camera.logins().empty(); }, 1000));
            EXPECT_EQ(camera.logins()[0].mode, c.expectedBlockMode);
            EXPECT_EQ(camera.logins()[0].user, "admin");
            EXPECT_EQ(camera.logins()[0].channel, 2u);
            if (c.expectedBlockMode == 1) {
                EXPECT_EQ(camera.logins()[0].key_digest, std::string(12, '\0'));
            }
        } else {
            EXPECT_TRUE(camera.logins().empty()) << "refused before the connect block";
        }
        if (c.expectedState == TAV_CONN_CONNECTED) {
            EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
            EXPECT_TRUE(rec.waitState(h, TAV_CONN_CLOSED, 3000));
        }
        // Without auto-reconnect a failed attempt ends the session.
        EXPECT_TRUE(tcp_client_wait_all_ended(3000));
        // Counted only after the session has ended, so no further state can follow. A good log-in
        // gives two, connected and closed; a refused one gives just its failure.
        EXPECT_EQ(rec.statesOf(h).size(), c.expectedState == TAV_CONN_CONNECTED ? 2u : 1u);
        // The checks on logins()[0] and on an empty list need a camera that begins anew in each
        // row. The mode 3 row, for one, comes after four rows that did log in.
        camera.stop();
    }
}

// The camera answers the log-in with a chosen result, and each result must come out as its own
// state and log reason. A result without a state of its own, such as 0x0001, and a reply that
// never comes both end as TAV_CONN_FAILED.
TEST_F(TavoSession, ConnectResultsBecomeStates)
{
    struct Case {
        uint16_t result;
        FakeHandshakeFault fault;
        int state;
        const char *reason;
    } cases[] = {
        {0xE002, FakeHandshakeFault::None, TAV_CONN_AUTH_FAILED, "authentication failed"},
        {0xE003, FakeHandshakeFault::None, TAV_CONN_MAX_CONNECTIONS, "maximum connections exceeded"},
        {0xE004, FakeHandshakeFault::None, TAV_CONN_NO_CHANNEL, "no channel service"},
        {0xE008, FakeHandshakeFault::None, TAV_CONN_NO_RESOURCE, "out of memory"},
        {0xE009, FakeHandshakeFault::None, TAV_CONN_UPGRADING, "device is upgrading"},
        {0x0001, FakeHandshakeFault::None, TAV_CONN_FAILED, "Other errors"},
        {0, FakeHandshakeFault::NoConnectReply, TAV_CONN_FAILED, "connect succeeded, but recv no response"},
    };
    initSdk(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        LogCapture log;
        FakeTavoOptions opt;
        // With the credentials unchecked, the scripted result alone decides the answer.
        opt.check_credentials = false;
        opt.connect_result = c.result;
        opt.handshake_fault = c.fault;
        ASSERT_TRUE(camera.start(opt));
        void *h = connect(camera.address(), 2);
        ASSERT_TRUE(rec.waitState(h, c.state, 5000));
        EXPECT_TRUE(log.waitFor(std::string("connect failed: ") + c.reason, 1000));
        // The state is the same as for a missing reply, so the log must name the raw value.
        if (c.result == 0x0001) {
            EXPECT_TRUE(log.contains("recv unknown connect result 0x1"));
        }
        EXPECT_TRUE(tcp_client_wait_all_ended(3000));
        camera.stop();
    }
}

// A refused connect is logged in the same words as one that is never answered, "connect timeout".
// The fixture's camera is not started here.
TEST_F(TavoSession, ConnectTimesOutWithoutDevice)
{
    initSdk(0);
    LogCapture log;
    // Nothing listens on this loopback address: refused at once.
    void *h = connect("127.254.254.254", 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_FAILED, 3000));
    EXPECT_TRUE(log.waitFor("connect failed: connect timeout", 1000));
}

TEST_F(TavoSession, LoginBlockCarriesFullUserAndUserData)
{
    initSdk(0);
    FakeTavoOptions opt;
    // The name must arrive with all 32 characters, none given up for a terminator.
    opt.user = std::string(32, 'u');
    ASSERT_TRUE(camera.start(opt));
    void *h = connect(camera.address(), 5, opt.user.c_str(), "secret", 0, "extra-bytes");
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    // Needs no wait: the session is connected only after the camera has replied to this block.
    ASSERT_EQ(camera.logins().size(), 1u);
    EXPECT_EQ(camera.logins()[0].user, opt.user);
    EXPECT_EQ(camera.logins()[0].user_data, "extra-bytes");
    EXPECT_EQ(camera.logins()[0].channel, 5u);
    EXPECT_EQ(rec.contexts.back(), static_cast<void *>(this)) << "the user context comes back";
}

// Logs in twice with the same user and password and changes only the nonce, so a difference
// between the digests can come from nothing else.
TEST_F(TavoSession, ModeTwoDigestDependsOnNonce)
{
    initSdk(0);
    std::vector<std::string> digests;
    for (const char *nonce : {"first-nonce", "second-nonce"}) {
        FakeTavoOptions opt;
        opt.auth_mode = 2;
        opt.nonce = nonce;
        ASSERT_TRUE(camera.start(opt));
        void *h = connect(camera.address(), 2);
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
        // at() throws on an empty list, where an index would read past its end.
        digests.push_back(camera.logins().at(0).pwd_digest);
        TAVO_Disconnect(h);
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CLOSED, 3000));
        ASSERT_TRUE(tcp_client_wait_all_ended(3000));
        camera.stop();
    }
    EXPECT_NE(digests[0], digests[1]);
    EXPECT_EQ(digests[0].size(), 8u);
}

// At one keepalive per 100 ms, three answers take about 300 ms; the 3 s limit leaves room for a
// slow machine.
TEST_F(TavoSession, KeepalivesAreAnswered)
{
    initSdk(0);
    FakeTavoOptions opt;
    opt.keepalive_interval_ms = 100;
    ASSERT_TRUE(camera.start(opt));
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    EXPECT_TRUE(camera.waitFor([&] { return camera.keepaliveAnswers() >= 3; }, 3000));
}

TEST_F(TavoSession, KeepaliveLossDropsTheSession)
{
    // Five times the camera's 300 ms interval, so a few late keepalives do not end the session
    // before the camera falls silent.
    tcp_client_set_keepalive_timeout_ms(1500);
    initSdk(0);
    LogCapture log;
    FakeTavoOptions opt;
    opt.keepalive_interval_ms = 300;
    ASSERT_TRUE(camera.start(opt));
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    camera.setSilent(true);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, 5000));
    // A dropped connection also gives TAV_CONN_RECV_ERROR; the log line shows that the time-out
    // was the cause.
    EXPECT_TRUE(log.contains("keepalive timeout"));
    EXPECT_TRUE(tcp_client_wait_all_ended(3000)) << "no reconnect when it is off";
    EXPECT_EQ(camera.acceptedCount(), 1);
}

TEST_F(TavoSession, ReconnectsAfterDropWhenOn)
{
    initSdk(1, 1);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    camera.dropConnections();
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, 3000));
    // Asks for the latest state, because connected was already reported once for this handle.
    ASSERT_TRUE(rec.waitLastState(h, TAV_CONN_CONNECTED, 5000));
    // Connected (1), receive error (8), connected again (1): the reconnect adds no other state in
    // between.
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{1, 8, 1}));
    EXPECT_EQ(camera.acceptedCount(), 2);
    // The same handle works on the new connection.
    EXPECT_EQ(TAVO_RebootDevice(h), 100);
}

TEST_F(TavoSession, NoReconnectWhenOff)
{
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    camera.dropConnections();
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, 3000));
    EXPECT_TRUE(tcp_client_wait_all_ended(3000));
    EXPECT_EQ(camera.acceptedCount(), 1);
    EXPECT_EQ(TAVO_RebootDevice(h), TAV_RET_NOT_RUNNING) << "the ended session's handle is gone";
    // A new session reuses the released record but never its handle, so the
    // old handle cannot reach it.
    void *next = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(next, TAV_CONN_CONNECTED, 3000));
    EXPECT_NE(next, h);
    EXPECT_EQ(TAVO_RebootDevice(h), TAV_RET_NOT_RUNNING);
    EXPECT_EQ(TAVO_RebootDevice(next), 100);
    // The second session's states went to its own handle; the old one still has connected and
    // receive error only.
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{1, 8}));
}

TEST_F(TavoSession, PeerDisconnectFrame)
{
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    LogCapture log;
    // A disconnect frame gives TAV_CONN_PEER_CLOSED, while a connection that just breaks gives
    // TAV_CONN_RECV_ERROR.
    camera.sendDisconnect();
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_PEER_CLOSED, 3000));
    EXPECT_TRUE(log.contains("peer disconnected actively"));
}

TEST_F(TavoSession, DisconnectSendsFrameAndReportsClosed)
{
    // Reconnect is on, to show that a session closed by request does not come back.
    initSdk(1, 1);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CLOSED, 3000));
    // The client can report closed before the camera has read the frame, so this has to wait.
    EXPECT_TRUE(camera.waitFor([&] { return camera.disconnectFrames() == 1; }, 2000));
    EXPECT_TRUE(tcp_client_wait_all_ended(3000));
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{1, 6}));
}

TEST_F(TavoSession, DisconnectDuringReconnectWait)
{
    // The 30 s interval is far longer than the 2 s limits below, so the test passes only if the
    // disconnect cuts the wait short.
    initSdk(1, 30);
    void *h = connect("127.254.254.253", 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_FAILED, 3000));
    EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
    EXPECT_TRUE(rec.waitState(h, TAV_CONN_CLOSED, 2000));
    EXPECT_TRUE(tcp_client_wait_all_ended(2000));
}

TEST_F(TavoSession, NewCredentialsRetryAtOnce)
{
    initSdk(1, 30);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2, "admin", "wrong");
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_AUTH_FAILED, 3000));
    // Starts after the first refusal, so the lines checked for the password are those from the
    // reset on.
    LogCapture log;
    EXPECT_EQ(TAVO_ResetConnectParam(h, "admin", "secret"), TAV_RET_OK);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 4000)) << "no wait for the 30 s interval";
    for (const auto &line : log.lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << "password never logged: " << line;
    // An empty user and a null password are both refused by the return value, even on a connected
    // session.
    EXPECT_EQ(TAVO_ResetConnectParam(h, "", "x"), TAV_RET_INVALID_PARAM);
    EXPECT_EQ(TAVO_ResetConnectParam(h, "admin", nullptr), TAV_RET_INVALID_PARAM);
}

TEST_F(TavoSession, LiveMediaAndMediaControl)
{
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 0);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    // A media channel announces its media value by itself after log-in.
    ASSERT_TRUE(camera.waitFor([&] { return !camera.mediaControls().empty(); }, 2000));
    // 3 is both kinds of media on. TAVO_EnableMediaTransmit(h, 1, 0) below changes it to 1, so the
    // first argument stands for bit 0 and the second for bit 1.
    EXPECT_EQ(camera.mediaControls()[0], 3);
    ASSERT_TRUE(rec.waitFor([&] { return rec.video.size() >= 3 && rec.audio.size() >= 3; }, 3000));
    {
        // Frames keep arriving, and a growing vector may move its elements, so the references
        // below are good only under the lock. The block ends before the next SDK calls so that the
        // callbacks are not held up.
        std::lock_guard<std::mutex> guard(rec.mutex);
        const VideoCopy &v = rec.video[0];
        EXPECT_EQ(v.session, h);
        EXPECT_EQ(v.payload, "video-frame-0");
        EXPECT_EQ(v.frame.len, v.payload.size());
        EXPECT_EQ(v.frame.width, 640u);
        EXPECT_EQ(v.frame.height, 360u);
        EXPECT_EQ(v.frame.frame_type, 0u);
        EXPECT_EQ(v.frame.info1, 0x1111u);
        EXPECT_EQ(v.frame.info2, 0x2222u);
        EXPECT_EQ(v.frame.info3, 0x33333333u);
        const AudioCopy &a = rec.audio[0];
        EXPECT_EQ(a.frame.codec, 3u);
        EXPECT_EQ(a.frame.sample_rate, 8000u);
        EXPECT_EQ(a.payload, std::string(160, static_cast<char>(0xD5)));
    }
    EXPECT_EQ(TAVO_EnableMediaTransmit(h, 1, 1), TAV_RET_OK) << "same value: nothing sent";
    EXPECT_EQ(TAVO_EnableMediaTransmit(h, 1, 0), TAV_RET_OK);
    ASSERT_TRUE(camera.waitFor([&] { return camera.mediaControls().size() >= 2; }, 2000));
    // Gives a control frame too many time to arrive. Had the call with the same value sent one,
    // the list would be 3, 3, 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(camera.mediaControls(), (std::vector<int>{3, 1}));
}

TEST_F(TavoSession, MediaTimeoutOnlyWhereMediaIsOn)
{
    initSdk(0);
    LogCapture log;
    FakeTavoOptions opt;
    opt.keepalive_interval_ms = 1500; // leaves pauses of more than a second
    ASSERT_TRUE(camera.start(opt));
    // Paused before the connects, so that neither session gets media that would put off its
    // time-out.
    camera.setMediaPaused(true);
    void *media = connect(camera.address(), 0);
    void *command = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(media, TAV_CONN_CONNECTED, 3000));
    ASSERT_TRUE(rec.waitState(command, TAV_CONN_CONNECTED, 3000));
    EXPECT_EQ(TAVO_SetMediaDataTimeout(media, 1000), TAV_RET_OK);
    EXPECT_EQ(TAVO_SetMediaDataTimeout(command, 1000), TAV_RET_OK);
    ASSERT_TRUE(rec.waitState(media, TAV_CONN_RECV_ERROR, 5000));
    EXPECT_TRUE(log.contains("recv media data timeout"));
    // Read once the media session has been dropped; the command session has the same 1000 ms limit
    // and has gone without media about as long.
    EXPECT_EQ(rec.lastState(command), TAV_CONN_CONNECTED) << "media value 0 is never dropped for lack of media";
}

// Sends a different request to each camera, so a message that went to the wrong one shows in its
// id. The lists are read without a wait because both calls return 100 only after their camera has
// replied.
TEST_F(TavoSession, SeveralCamerasAtOnce)
{
    initSdk(0);
    FakeTavoCamera second;
    ASSERT_TRUE(camera.start());
    ASSERT_TRUE(second.start());
    ASSERT_NE(camera.address(), second.address());
    void *a = connect(camera.address(), 2);
    void *b = connect(second.address(), 2);
    ASSERT_NE(a, b);
    ASSERT_TRUE(rec.waitState(a, TAV_CONN_CONNECTED, 3000));
    ASSERT_TRUE(rec.waitState(b, TAV_CONN_CONNECTED, 3000));
    EXPECT_EQ(TAVO_StartTalk(a), 100);
    EXPECT_EQ(TAVO_StopTalk(b), 100);
    EXPECT_EQ(camera.received().at(0).msg_id, 0x4480);
    EXPECT_EQ(second.received().at(0).msg_id, 0x4481);
}

TEST_F(TavoSession, DeviceThatStopsReadingStallsSendsWithoutLosingTheSession)
{
    // Reconnect is on, so a session lost in the stall would return and show as a second accepted
    // connection.
    initSdk(1, 1);
    LogCapture log;
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2, "admin", "secret", 65536);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    // The device stops reading: the socket backs up until entries can no
    // longer go out. They wait in the ring; the session stays.
    camera.setReadPaused(true);
    const std::string body(30000, 'm');
    // Counts accepted messages only; a refused one was never queued and must not be expected at
    // the camera.
    int queued = 0;
    // Bounded in both ways: at most 400 bodies of 30000 bytes, 12 MB, go in, and if each were
    // refused the pauses would add up to 8 s.
    for (int i = 0; i < 400 && !log.contains("send error"); ++i) {
        if (TAVO_SendMsg(h, body.data(), static_cast<int>(body.size())) == TAV_RET_OK)
            ++queued;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(log.waitFor("send error", 3000)) << "the socket never backed up";
    // Keeps the stall going for a while after the first failed send, as the session must outlast
    // it and not just the first error.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    camera.setReadPaused(false);
    // Every message queued comes out whole, on the first connection.
    ASSERT_TRUE(camera.waitFor([&] { return static_cast<int>(camera.received().size()) >= queued; }, 5000));
    for (const auto &m : camera.received()) {
        EXPECT_EQ(m.msg_id, 0x1900);
        EXPECT_EQ(m.body, body);
    }
    // The wait above is content with more than enough; the exact count also rules out a message
    // sent twice.
    EXPECT_EQ(static_cast<int>(camera.received().size()), queued);
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{TAV_CONN_CONNECTED}));
    EXPECT_EQ(camera.acceptedCount(), 1);
}

// Release lets sessions that were asked to close finish their threads, so
// none runs on past the library; a session still in use is not waited for.
TEST_F(TavoSession, ReleaseWaitsForClosingSessionsOnly)
{
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *closing = connect(camera.address(), 2);
    void *kept = connect(camera.address(), 3);
    ASSERT_TRUE(rec.waitState(closing, TAV_CONN_CONNECTED, 3000));
    ASSERT_TRUE(rec.waitState(kept, TAV_CONN_CONNECTED, 3000));

    EXPECT_EQ(TAVO_Disconnect(closing), TAV_RET_OK);
    // Called straight after the disconnect, with no wait in between, so the closing session can
    // only have been waited for inside the release.
    TAVO_Release();
    EXPECT_EQ(tcp_client_live_sessions(), 1) << "the closing session ended within release, the kept one runs";
    // The closed state (6) has already been reported when the release returns.
    EXPECT_EQ(rec.statesOf(closing), (std::vector<int>{1, 6}));

    EXPECT_EQ(TAVO_Disconnect(kept), TAV_RET_NOT_INITED) << "the layer is stopped";
    // The kept session ends when its peer goes.
    camera.stop();
    // The wait asks the tcp_client layer directly, which still answers after TAVO_Release, while
    // calls on the handle are refused.
    EXPECT_TRUE(tcp_client_wait_all_ended(5000));
}
