// Sessions where the wire misbehaves or time matters: auth info of another
// length, a data frame larger than the receive buffer, a send that stalls or
// stops half-way, emptying the send buffer, a peer that never answers the
// TCP connect, the reconnect interval, the media value after a reconnect and
// the long request waits.
#include "fake_tavo_camera.h"
#include "fake_tavo_wire.h"
#include "scripted_peer.h"
#include "tavo_sdk.h"
#include "tavo_test_support.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>

using namespace tavo_test;
namespace wire = quillet::test::tavo_wire;
using quillet::test::FakeReply;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;
using Clock = std::chrono::steady_clock;

namespace
{

std::vector<uint8_t> frameHeader(uint16_t type, uint16_t value, uint32_t length)
{
    wire::FrameHeader h;
    h.type = type;
    h.value = value;
    h.length = length;
    return wire::encodeFrameHeader(h);
}

// A data frame carrying one device message.
std::vector<uint8_t> dataFrame(uint16_t msgId, const std::string &body)
{
    wire::MsgHeader h;
    h.msg_id = msgId;
    h.body_len = static_cast<uint32_t>(body.size());
    const std::vector<uint8_t> message = wire::encodeMessage(h, body);
    std::vector<uint8_t> out = frameHeader(wire::kData, 0, static_cast<uint32_t>(message.size()));
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

// The send function the session uses, under the test's control.
enum class SendMode { Pass, Stall, Half };
std::atomic<SendMode> g_sendMode{SendMode::Pass};

int controlledSend(int fd, const sock_piece *pieces, int count, int timeout_ms)
{
    switch (g_sendMode.load()) {
    case SendMode::Stall:
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return 0;
    case SendMode::Half: {
        // The first half of the frame header goes out, then the socket "fails".
        const sock_piece half{pieces[0].data, pieces[0].len / 2};
        return sock_send_pieces(fd, &half, 1, timeout_ms);
    }
    case SendMode::Pass:
        break;
    }
    return sock_send_pieces(fd, pieces, count, timeout_ms);
}

class TavoWire : public TavoFixture
{
  protected:
    void TearDown() override
    {
        tcp_client_set_send_pieces_for_test(nullptr);
        g_sendMode = SendMode::Pass;
        tavo_set_request_wait_divisor_for_test(1);
        TavoFixture::TearDown();
    }
    std::vector<std::string> bodiesReceived(const FakeTavoCamera &cam)
    {
        std::vector<std::string> out;
        for (const auto &m : cam.received())
            out.push_back(m.body);
        return out;
    }

    FakeTavoCamera camera;
    Recorder &rec = Recorder::instance();
};

} // namespace

TEST_F(TavoWire, AuthInfoIsReadByItsOwnLength)
{
    // 40: a shorter block; 64: the usual one; 80: a longer one whose tail
    // must be skipped without touching what follows.
    for (uint32_t length : {40u, 64u, 80u}) {
        SCOPED_TRACE(length);
        initSdk(0);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.listen(4));
        void *h = connect(peer.address(), 2);
        const int fd = peer.accept(3000);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> auth = frameHeader(wire::kAuthInfo, 0, length);
        std::vector<uint8_t> block(length, 0xA5);
        wire::putU32(block, 0, 1); // mode 1
        auth.insert(auth.end(), block.begin(), block.end());
        ASSERT_TRUE(ScriptedPeer::sendAll(fd, auth));

        // The client answers at once with its connect block, in mode 1.
        const std::vector<uint8_t> request = ScriptedPeer::recvN(fd, 16 + 64, 3000);
        ASSERT_EQ(request.size(), 80u) << "the client waited for bytes that never come";
        EXPECT_EQ(wire::decodeFrameHeader(request.data()).type, wire::kConnect);
        EXPECT_EQ(wire::getU32(request.data() + 16), 1u);
        ASSERT_TRUE(ScriptedPeer::sendAll(fd, frameHeader(wire::kConnect, 0, 0)));
        EXPECT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));

        EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
        EXPECT_TRUE(tcp_client_wait_all_ended(3000));
        TAVO_Release();
        rec.reset();
    }
}

TEST_F(TavoWire, OversizedDataFrameIsSkippedWhole)
{
    initSdk(0);
    LogCapture log;
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2, "admin", "secret", 0, std::string(), 4096);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));

    // A 5000-byte frame whose payload starts like a frame of its own; after
    // it, a clean one. Only the clean one is a message.
    std::vector<uint8_t> bytes = frameHeader(wire::kData, 0, 5000);
    std::vector<uint8_t> payload = dataFrame(0x1200, "inside");
    payload.resize(5000, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::vector<uint8_t> after = dataFrame(0x1200, "after");
    bytes.insert(bytes.end(), after.begin(), after.end());
    camera.sendRaw(bytes, 2);

    ASSERT_TRUE(rec.waitFor([&] { return !rec.encode.empty(); }, 4000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> guard(rec.mutex);
        EXPECT_EQ(rec.encode, (std::vector<std::string>{"after"}));
    }
    EXPECT_TRUE(log.contains("recv invalid head data len 5000"));
    EXPECT_FALSE(log.contains("recv data is corrupted"));
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{TAV_CONN_CONNECTED}));
}

// A peer that keeps sending bytes that never make a frame, more often than
// once a second, is dropped by the keepalive time-out as a silent one is; a
// media session that gets keepalives but nothing of its stream, by the media
// time-out.
TEST_F(TavoWire, BytesThatNeverMakeAFrameAreNoSignOfLife)
{
    std::vector<uint8_t> wrongMagic = frameHeader(wire::kData, 0, 0);
    wrongMagic[0] ^= 0xFF;
    const struct {
        const char *name;
        int channel;
        int keepaliveIntervalMs; // the fake's own keepalives, 0: none
        std::vector<uint8_t> bytes;
        const char *line;
    } cases[] = {
        {"five stray bytes", 2, 0, {1, 2, 3, 4, 5}, "keepalive timeout"},
        {"wrong magic", 2, 0, wrongMagic, "keepalive timeout"},
        {"empty data frames", 2, 0, frameHeader(wire::kData, 0, 0), "keepalive timeout"},
        {"unknown frame type", 2, 0, frameHeader(0x10FF, 0, 0), "keepalive timeout"},
        {"keepalives without media", 0, 300, frameHeader(wire::kData, 0, 0), "recv media data timeout"},
    };
    tcp_client_set_keepalive_timeout_ms(1500);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        initSdk(0);
        LogCapture log;
        FakeTavoCamera peer;
        FakeTavoOptions options;
        options.keepalive_interval_ms = c.keepaliveIntervalMs;
        ASSERT_TRUE(peer.start(options));
        peer.setMediaPaused(true);
        void *h = connect(peer.address(), c.channel);
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
        EXPECT_EQ(TAVO_SetMediaDataTimeout(h, 1000), TAV_RET_OK);
        // Bytes every 200 ms for at most 8 s; the session must end well before.
        const auto deadline = Clock::now() + std::chrono::seconds(8);
        while (rec.lastState(h) == TAV_CONN_CONNECTED && Clock::now() < deadline) {
            peer.sendRaw(c.bytes, c.channel);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(rec.lastState(h), TAV_CONN_RECV_ERROR);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(tcp_client_wait_all_ended(3000));
        TAVO_Release();
        rec.reset();
    }
}

TEST_F(TavoWire, StalledSendKeepsTheEntryAndAHalfSendBreaksTheConnection)
{
    initSdk(1, 1);
    LogCapture log;
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    tcp_client_set_send_pieces_for_test(&controlledSend);

    // No byte goes out for a while: the session stays, the entry waits.
    g_sendMode = SendMode::Stall;
    ASSERT_EQ(TAVO_SendMsg(h, "stalled", 7), TAV_RET_OK);
    ASSERT_TRUE(log.waitFor("send error 0 != 16", 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(camera.received().empty());
    g_sendMode = SendMode::Pass;
    ASSERT_TRUE(camera.waitFor([&] { return !camera.received().empty(); }, 3000));
    EXPECT_EQ(bodiesReceived(camera), (std::vector<std::string>{"stalled"}));
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{TAV_CONN_CONNECTED})) << "a stall is not a lost connection";
    EXPECT_EQ(camera.acceptedCount(), 1);

    // Half a frame went out: the framing is gone, the connection is
    // dropped, and the entry goes out whole on the next one.
    g_sendMode = SendMode::Half;
    ASSERT_EQ(TAVO_SendMsg(h, "half", 4), TAV_RET_OK);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, 3000));
    g_sendMode = SendMode::Pass;
    ASSERT_TRUE(rec.waitLastState(h, TAV_CONN_CONNECTED, 5000));
    ASSERT_TRUE(camera.waitFor([&] { return camera.received().size() >= 2; }, 3000));
    EXPECT_EQ(bodiesReceived(camera), (std::vector<std::string>{"stalled", "half"}));
    EXPECT_EQ(camera.acceptedCount(), 2);
}

TEST_F(TavoWire, ResettingTheSendBufferDropsWhatIsQueued)
{
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    tcp_client_set_send_pieces_for_test(&controlledSend);

    g_sendMode = SendMode::Stall;
    for (const char *body : {"one", "two", "three"})
        ASSERT_EQ(TAVO_SendMsg(h, body, static_cast<int>(strlen(body))), TAV_RET_OK);
    EXPECT_EQ(TAVO_ResetSendBuffer(h), TAV_RET_OK);
    g_sendMode = SendMode::Pass;
    ASSERT_EQ(TAVO_SendMsg(h, "after", 5), TAV_RET_OK);
    ASSERT_TRUE(camera.waitFor([&] { return !camera.received().empty(); }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(bodiesReceived(camera), (std::vector<std::string>{"after"}));
    EXPECT_EQ(rec.statesOf(h), (std::vector<int>{TAV_CONN_CONNECTED}));
}

TEST_F(TavoWire, ConnectTimesOutAgainstAPeerThatNeverAnswers)
{
    initSdk(0);
    LogCapture log;
    // A listener whose accept queue is full: the kernel drops the client's
    // SYN, so nothing refuses and nothing answers.
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listen(0));
    ASSERT_TRUE(peer.fillAcceptQueue());
    const auto start = Clock::now();
    void *h = connect(peer.address(), 2); // connect time-out 1000 ms
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_FAILED, 5000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950)) << "the whole time-out was waited";
    EXPECT_TRUE(log.contains("connect failed: connect timeout"));
}

TEST_F(TavoWire, ReconnectAttemptsFollowTheConfiguredInterval)
{
    initSdk(1, 2);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2, "admin", "wrong");
    std::vector<Clock::time_point> failures;
    for (size_t count = 1; count <= 3; ++count) {
        ASSERT_TRUE(rec.waitFor(
            [&] {
                size_t n = 0;
                for (int s : rec.statesOfLocked(h))
                    n += s == TAV_CONN_AUTH_FAILED ? 1 : 0;
                return n >= count;
            },
            10000));
        failures.push_back(Clock::now());
    }
    for (size_t i = 1; i < failures.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(failures[i] - failures[i - 1]);
        // Two seconds counted on whole seconds of the tick: at least one
        // second apart, and nowhere near the 30 s default.
        EXPECT_GE(gap.count(), 1000) << "attempt " << i;
        EXPECT_LE(gap.count(), 10000) << "attempt " << i;
    }
    EXPECT_GE(camera.acceptedCount(), 3);
}

TEST_F(TavoWire, MediaValueIsSentAgainAfterEveryReconnectOnMediaChannels)
{
    initSdk(1, 1);
    FakeTavoCamera channel0, channel1, channel2;
    ASSERT_TRUE(channel0.start());
    ASSERT_TRUE(channel1.start());
    ASSERT_TRUE(channel2.start());
    void *h0 = connect(channel0.address(), 0);
    void *h1 = connect(channel1.address(), 1);
    void *h2 = connect(channel2.address(), 2);
    for (void *h : {h0, h1, h2})
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    EXPECT_EQ(TAVO_EnableMediaTransmit(h1, 1, 0), TAV_RET_OK);
    EXPECT_EQ(TAVO_EnableMediaTransmit(h2, 0, 1), TAV_RET_OK);
    ASSERT_TRUE(channel1.waitFor([&] { return channel1.mediaControls().size() >= 2; }, 2000));
    ASSERT_TRUE(channel2.waitFor([&] { return channel2.mediaControls().size() >= 1; }, 2000));
    // Channel 0's value follows its log-in unasked: the connection must not
    // be dropped before the camera has read it, or the first one is lost.
    ASSERT_TRUE(channel0.waitFor([&] { return channel0.mediaControls().size() >= 1; }, 2000));

    for (FakeTavoCamera *cam : {&channel0, &channel1, &channel2})
        cam->dropConnections();
    for (void *h : {h0, h1, h2}) {
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_RECV_ERROR, 3000));
        ASSERT_TRUE(rec.waitLastState(h, TAV_CONN_CONNECTED, 5000));
    }
    EXPECT_TRUE(channel0.waitFor([&] { return channel0.mediaControls().size() >= 2; }, 2000));
    EXPECT_TRUE(channel1.waitFor([&] { return channel1.mediaControls().size() >= 3; }, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(channel0.mediaControls(), (std::vector<int>{3, 3}));
    EXPECT_EQ(channel1.mediaControls(), (std::vector<int>{3, 1, 1})) << "the current value, not the first";
    EXPECT_EQ(channel2.mediaControls(), (std::vector<int>{2})) << "other channels only when asked";
}

TEST_F(TavoWire, LongRequestWaits)
{
    // Every wait halved: 2500 ms for most requests, 5000 ms for the Wi-Fi
    // signal test, 15000 ms for the three long ones.
    tavo_set_request_wait_divisor_for_test(2);
    initSdk(0);
    ASSERT_TRUE(camera.start());
    void *h = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    auto delayed = [](int ms) {
        FakeReply r;
        r.delay_ms = ms;
        return r;
    };
    // Past the usual wait and the Wi-Fi one: only the long ids still see it.
    for (uint16_t id : {0x4680, 0x4681, 0x4883, 0x4480})
        camera.setReply(id, delayed(6000));
    // Past the usual wait only.
    for (uint16_t id : {0x4C88, 0x4683})
        camera.setReply(id, delayed(3000));

    struct Case {
        const char *name;
        std::function<int()> call;
        int expected;
    };
    char reply[64];
    int replyLength = sizeof reply;
    const Case cases[] = {
        {"start upgrade 0x4680", [&] { return TAVO_StartUpgrade(h, "hdr", 3); }, 100},
        {"start upload 0x4681", [&] { return TAVO_StartUploadUpgradeData(h); }, 100},
        {"finish file upload 0x4883", [&] { return TAVO_FinishUploadFileData(h); }, 100},
        {"talk 0x4480: usual wait", [&] { return TAVO_StartTalk(h); }, TAV_RET_NO_RESPONSE},
        {"wifi signal 0x4C88", [&] { return TAVO_FactoryTestWifiSignal(h, reply, &replyLength); }, 100},
        {"finish upgrade upload 0x4683: usual wait", [&] { return TAVO_FinishUploadUpgradeData(h); },
         TAV_RET_NO_RESPONSE},
    };
    std::vector<int> results(std::size(cases), -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(cases); ++i)
        threads.emplace_back([&, i] { results[i] = cases[i].call(); });
    for (auto &t : threads)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(results[i], cases[i].expected) << cases[i].name;
}
