// Sessions that sit idle: nothing arrives for long stretches, so their
// threads sleep until a frame, a request or the nearer time-out. Every
// request must still reach them at once (a close, new settings, media
// switched on, a shorter time-out), entries left in the ring over a
// reconnect must still go out, and the time-outs must still fire. The
// time-outs here are long (a minute) wherever a thread that missed a wake
// would sleep through the test's generous hang guard.
#include "fake_tavo_camera.h"
#include "tavo_test_support.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace tavo_test;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;
using Clock = std::chrono::steady_clock;

namespace
{

// Long enough that a wait which ignores a wake outlasts every guard below.
constexpr int kLongMs = 60000;
// Hang guard for what must happen at once.
constexpr int kPromptGuardMs = 5000;
// Lets the session's threads reach their idle waits before the test acts;
// only makes a missed wake more likely to show, never decides a result.
constexpr auto kSettle = std::chrono::milliseconds(300);

constexpr uint16_t kRefuseMaxConnections = 0xE003;

class TavoIdle : public TavoFixture
{
  protected:
    // A camera that sends nothing on its own: no keepalives, no media.
    bool startQuietCamera()
    {
        FakeTavoOptions opt;
        opt.keepalive_interval_ms = 0;
        if (!camera.start(opt))
            return false;
        camera.setMediaPaused(true);
        return true;
    }
    // Makes the camera refuse every further log-in and drops the current
    // connection: the session waits offline for its reconnect interval.
    void refuseAndDrop(void *h)
    {
        FakeTavoOptions opt = camera.options();
        opt.connect_result = kRefuseMaxConnections;
        camera.setOptions(opt);
        camera.dropConnections();
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, kPromptGuardMs));
    }
    void acceptAgain()
    {
        FakeTavoOptions opt = camera.options();
        opt.connect_result = 0;
        camera.setOptions(opt);
    }

    FakeTavoCamera camera;
    Recorder &rec = Recorder::instance();
};

} // namespace

// Nothing arrives and the keepalive time-out is a minute away; the session
// is connected, or offline waiting out a 30 s reconnect interval (its send
// thread started on the first connection). Whatever ends it must end both
// threads at once.
TEST_F(TavoIdle, EndingASessionWakesBothThreadsFromTheirIdleWaits)
{
    enum class End { Disconnect, CloseAll, DisconnectAndRelease, AutoReconnectOff };
    const struct {
        const char *name;
        bool offline;
        End how;
    } cases[] = {
        {"connected, disconnect", false, End::Disconnect},
        {"connected, close all", false, End::CloseAll},
        {"connected, disconnect and release", false, End::DisconnectAndRelease},
        {"offline, disconnect", true, End::Disconnect},
        {"offline, close all", true, End::CloseAll},
        {"offline, disconnect and release", true, End::DisconnectAndRelease},
        {"offline, auto-reconnect turned off", true, End::AutoReconnectOff},
    };
    tcp_client_set_keepalive_timeout_ms(kLongMs);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        initSdk(1, 30);
        ASSERT_TRUE(startQuietCamera());
        void *h = connect(camera.address(), 2);
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, kPromptGuardMs));
        if (c.offline) {
            camera.dropConnections();
            ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, kPromptGuardMs));
            // Past the one-second pause after a drop, into the interval.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        std::this_thread::sleep_for(kSettle);

        switch (c.how) {
        case End::Disconnect:
            EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
            EXPECT_TRUE(tcp_client_wait_all_ended(kPromptGuardMs));
            break;
        case End::CloseAll:
            EXPECT_TRUE(tcp_client_close_all_and_wait(kPromptGuardMs));
            break;
        case End::DisconnectAndRelease:
            EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
            TAVO_Release();
            EXPECT_EQ(tcp_client_live_sessions(), 0) << "release waited for the session to end";
            break;
        case End::AutoReconnectOff:
            EXPECT_EQ(TAVO_SetAutoReconnect(0, 30), TAV_RET_OK);
            EXPECT_TRUE(tcp_client_wait_all_ended(kPromptGuardMs)) << "no further attempt once it is off";
            break;
        }
        if (c.how != End::AutoReconnectOff) {
            EXPECT_EQ(rec.lastState(h), TAV_CONN_CLOSED);
        }
        if (!c.offline) {
            // The send thread says goodbye on its way out.
            EXPECT_TRUE(camera.waitFor([&] { return camera.disconnectFrames() == 1; }, kPromptGuardMs));
        }
        TAVO_Release();
        camera.stop();
        rec.reset();
        sessions_.clear();
    }
}

// The send thread sleeps while connected and idle. The connection drops and
// log-ins are refused for a while; a media-control entry queued in that time
// wakes the send thread for nothing it can send yet. It must still go out
// after the next log-in, not wait for some later entry.
TEST_F(TavoIdle, EntryQueuedWhileOfflineGoesOutAfterTheNextLogin)
{
    initSdk(1, 1);
    ASSERT_TRUE(startQuietCamera());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, kPromptGuardMs));
    std::this_thread::sleep_for(kSettle);
    refuseAndDrop(h);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_MAX_CONNECTIONS, kPromptGuardMs));
    ASSERT_NE(rec.lastState(h), TAV_CONN_CONNECTED);

    EXPECT_EQ(TAVO_EnableMediaTransmit(h, 0, 1), TAV_RET_OK) << "queued while offline";
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(camera.mediaControls().empty());

    acceptAgain();
    ASSERT_TRUE(rec.waitLastState(h, TAV_CONN_CONNECTED, kPromptGuardMs));
    EXPECT_TRUE(camera.waitFor([&] { return !camera.mediaControls().empty(); }, kPromptGuardMs))
        << "the entry stayed in the ring";
    EXPECT_EQ(camera.mediaControls(), (std::vector<int>{2}));
    EXPECT_EQ(TAVO_RebootDevice(h), 100) << "and the session sends as usual";
}

// The receive thread sleeps until the nearer time-out. A change that brings
// a time-out nearer must wake it to compute its wait again, and a time-out
// that starts only now (media switched on) must count from now.
TEST_F(TavoIdle, TimeOutsFireAfterChangesDuringALongWait)
{
    const struct {
        const char *name;
        int channel;                       // 0: media on from the log-in, 2: off
        int keepaliveTimeoutMs;            // nothing arrives, so this one fires unless another does first
        int mediaTimeoutMs;                // set right after the log-in
        std::function<int(void *)> change; // made after the idle wait
        const char *line;
        int minElapsedMs; // from the change to the drop, at least
    } cases[] = {
        {"media switched on during the wait", 2, kLongMs, 1500,
         [](void *h) { return TAVO_EnableMediaTransmit(h, 1, 1); }, "recv media data timeout", 1500},
        {"media time-out shortened during the wait", 0, kLongMs, kLongMs,
         [](void *h) { return TAVO_SetMediaDataTimeout(h, 1000); }, "recv media data timeout", 0},
        {"keepalive time-out with nothing at all", 2, 1500, kLongMs, [](void *) { return TAV_RET_OK; },
         "keepalive timeout", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tcp_client_set_keepalive_timeout_ms(c.keepaliveTimeoutMs);
        initSdk(0);
        LogCapture log;
        ASSERT_TRUE(startQuietCamera());
        const auto connectStart = Clock::now();
        void *h = connect(camera.address(), c.channel);
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, kPromptGuardMs));
        EXPECT_EQ(TAVO_SetMediaDataTimeout(h, c.mediaTimeoutMs), TAV_RET_OK);
        // Idle for longer than the media time-out the change sets.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        if (c.keepaliveTimeoutMs == kLongMs) {
            ASSERT_EQ(rec.lastState(h), TAV_CONN_CONNECTED);
        }

        const auto changed = Clock::now();
        EXPECT_EQ(c.change(h), TAV_RET_OK);
        // Due at once or 1.5 s after the change; without a new wait the
        // session would go on until the default media time-out (10 s after
        // the log-in) or the minute-long ones.
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, kPromptGuardMs)) << "the wait was not computed again";
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed);
        EXPECT_GE(elapsed.count(), c.minElapsedMs) << "counted from before the change";
        EXPECT_TRUE(log.contains(c.line));
        if (c.keepaliveTimeoutMs != kLongMs) {
            EXPECT_GE(Clock::now() - connectStart, std::chrono::milliseconds(c.keepaliveTimeoutMs))
                << "not before its time";
        }
        EXPECT_TRUE(tcp_client_wait_all_ended(kPromptGuardMs));
        TAVO_Release();
        camera.stop();
        rec.reset();
        sessions_.clear();
    }
}
