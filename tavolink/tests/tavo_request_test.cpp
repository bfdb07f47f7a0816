// Requests and dispatch against the fake camera: every request export, the
// device's result codes, text replies, time-outs and late replies, spoiled
// frames, replies that must not reach another session, many requests waiting
// at once, notifications and stream messages, and the argument checks.
#include "fake_tavo_camera.h"
#include "tav_request.h"
#include "tavo_sdk.h"
#include "tavo_test_support.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using namespace tavo_test;
using quillet::test::FakeReply;
using quillet::test::FakeReplyMode;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

namespace
{

// Each test starts with one running fake camera and one session logged in to it on channel 2. Both
// are made afresh for every test, so reply settings, message counts and cookies start from nothing
// and the tests can run in any order.
class TavoRequest : public TavoFixture
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first, then the SDK, the camera and the session, since each step
        // needs the one before it. The 0 given to initSdk leaves auto-reconnect off, so a dropped
        // connection stays dropped. A failed ASSERT here keeps the test body from running with a
        // null or unconnected session.
        TavoFixture::SetUp();
        initSdk(0);
        ASSERT_TRUE(camera.start());
        session = connect(camera.address(), 2);
        ASSERT_TRUE(rec.waitState(session, TAV_CONN_CONNECTED, 3000));
    }
    // The last message the device got.
    quillet::test::FakeReceivedMessage lastReceived(size_t count)
    {
        // The camera's list keeps growing during a test, so the caller passes the total it
        // expects, not the number of new messages. On a time-out the test is marked failed but
        // goes on: the result is then the previous message, or an empty one if nothing arrived.
        EXPECT_TRUE(camera.waitFor([&] { return camera.received().size() >= count; }, 2000));
        auto all = camera.received();
        return all.empty() ? quillet::test::FakeReceivedMessage() : all.back();
    }
    // A raw request with a short wait (the exports wait 5 s and more).
    int shortRequest(void *h, uint16_t id, uint32_t param, int waitMs, tav_request_ptr *out = nullptr)
    {
        // Stands in when the caller doesn't want the reply, so the call below is given a valid
        // place to store it either way. Such a reply is released when this function returns.
        tav_request_ptr local;
        return _send_req_recv_rsp(h, tav_msg_class(id), tav_msg_sub_id(id), param, nullptr, 0, out ? out : &local,
                                  waitMs);
    }

    FakeTavoCamera camera;
    // One recorder is shared by all tests. The SDK's callbacks fill its lists from other threads,
    // so a test must hold rec.mutex while it reads them directly.
    Recorder &rec = Recorder::instance();
    void *session = nullptr;
};

// One row of the export table: the call to make on a session and the id, param and body the camera
// must then have seen.
struct ExportCase {
    const char *name;
    std::function<int(void *)> call;
    uint16_t id;
    uint32_t param;
    std::string body;
};

// An array rather than a pointer, so that sizeof gives the full size: 7 characters and the NUL, 8
// bytes. With a pointer, sizeof would give the pointer's size and the length arguments below would
// be wrong.
const char kJson[] = "{\"k\":1}";

// Builds the answer the camera gives to one message id. With only a result it is an immediate,
// well-formed reply without a body. With echoParam the request's own param comes back, which lets
// a test tell the replies of parallel requests apart.
FakeReply makeReply(uint16_t result, uint32_t param = 0, const std::string &body = std::string(), int delayMs = 0,
                    bool echoParam = false, FakeReplyMode mode = FakeReplyMode::Normal)
{
    FakeReply r;
    r.result = result;
    r.param = param;
    r.body = body;
    r.delay_ms = delayMs;
    r.echo_param = echoParam;
    r.mode = mode;
    return r;
}

} // namespace

// No replies are set here, so the camera's default answer must come back as success from every
// export. A new export needs a row of its own; nothing finds it by itself.
TEST_F(TavoRequest, EveryRequestExportSendsItsMessage)
{
    const std::string json(kJson, sizeof(kJson)); // the NUL travels with the body
    // Adapts the exports that take handle, data and length to the one-argument form of the table.
    // The function pointer is captured by value because the inner lambda outlives this call.
    auto body = [](auto fn) { return [fn](void *s) { return fn(s, kJson, static_cast<int>(sizeof(kJson))); }; };
    // Some exports choose the id from an argument. The PTZ command is added to 0x3C80, so command
    // 19 (0x13) gives 0x3C93 and its second argument, 7, travels as the param. The reset, IR-cut
    // and lamp exports pick one of two neighbouring ids by their flag, hence two rows for each.
    const ExportCase cases[] = {
        {"SetDeviceTime", body(TAVO_SetDeviceTime), 0x3481, 0, json},
        {"SetVideoEncoder", body(TAVO_SetVideoEncoder), 0x3485, 0, json},
        {"SetAudioEncoder", body(TAVO_SetAudioEncoder), 0x3484, 0, json},
        {"SetVideoOSD", body(TAVO_SetVideoOSD), 0x3487, 0, json},
        {"SetVideoColor", body(TAVO_SetVideoColor), 0x3486, 0, json},
        {"SetSystem", body(TAVO_SetSystem), 0x3480, 0, json},
        {"SetQWT", body(TAVO_SetQWT), 0x3492, 0, json},
        {"SetLamp", body(TAVO_SetLamp), 0x349A, 0, json},
        {"SetDefaultUser", body(TAVO_SetDefaultUser), 0x3684, 0, json},
        {"SetGB28181", body(TAVO_SetGB28181), 0x349B, 0, json},
        {"RebootDevice", TAVO_RebootDevice, 0x3A80, 0, ""},
        {"ResetDevice simple", [](void *s) { return TAVO_ResetDevice(s, 0); }, 0x3A81, 0, ""},
        {"ResetDevice full", [](void *s) { return TAVO_ResetDevice(s, 1); }, 0x3A82, 0, ""},
        {"ClearCustomData", TAVO_ClearCustomData, 0x4A00, 0, ""},
        {"RequestVideoIFrame", [](void *s) { return TAVO_RequestVideoIFrame(s, 1); }, 0x4000, 1, ""},
        {"PtzControl", [](void *s) { return TAVO_PtzControl(s, 19, 7, nullptr, 0, nullptr, nullptr); }, 0x3C93, 7, ""},
        {"FormatStorageDisk", TAVO_FormatStorageDisk, 0x3881, 0, ""},
        {"StartTalk", TAVO_StartTalk, 0x4480, 0, ""},
        {"StopTalk", TAVO_StopTalk, 0x4481, 0, ""},
        {"StartUpgrade", body(TAVO_StartUpgrade), 0x4680, 0, json},
        {"StartUploadUpgradeData", TAVO_StartUploadUpgradeData, 0x4681, 0, ""},
        {"UploadUpgradeData", body(TAVO_UploadUpgradeData), 0x4682, 0, json},
        {"FinishUploadUpgradeData", TAVO_FinishUploadUpgradeData, 0x4683, 0, ""},
        {"StartUpgradeProgram", TAVO_StartUpgradeProgram, 0x4684, 0, ""},
        {"FinishUpgrade", TAVO_FinishUpgrade, 0x4686, 0, ""},
        {"StartImportFile", body(TAVO_StartImportFile), 0x4880, 0, json},
        {"StartUploadFileData", TAVO_StartUploadFileData, 0x4881, 0, ""},
        {"UploadFileData", body(TAVO_UploadFileData), 0x4882, 0, json},
        {"FinishUploadFileData", TAVO_FinishUploadFileData, 0x4883, 0, ""},
        {"FinishImportFile", TAVO_FinishImportFile, 0x4884, 0, ""},
        {"FactoryTestSpeaker", TAVO_FactoryTestSpeaker, 0x4C80, 0, ""},
        {"FactoryTestMic", TAVO_FactoryTestMic, 0x4C81, 0, ""},
        {"FactoryTestIRCut off", [](void *s) { return TAVO_FactoryTestIRCut(s, 0); }, 0x4C82, 0, ""},
        {"FactoryTestIRCut on", [](void *s) { return TAVO_FactoryTestIRCut(s, 1); }, 0x4C83, 0, ""},
        {"FactoryTestLamp off", [](void *s) { return TAVO_FactoryTestLamp(s, 0); }, 0x4C84, 0, ""},
        {"FactoryTestLamp on", [](void *s) { return TAVO_FactoryTestLamp(s, 1); }, 0x4C85, 0, ""},
        {"FactoryTestAlarmIn", TAVO_FactoryTestAlarmIn, 0x4C86, 0, ""},
        {"FactoryTestAlarmOut", TAVO_FactoryTestAlarmOut, 0x4C87, 0, ""},
        {"FactoryTestWifiSpeed", TAVO_FactoryTestWifiSpeed, 0x4C89, 0, ""},
        {"FactoryTestMultiSensor", TAVO_FactoryTestMultiSensor, 0x4C8A, 0, ""},
    };
    // Counts the messages expected so far. It stays in step because each row sends exactly one
    // message; a row that sent two would make the later rows compare against the wrong one.
    size_t count = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(session), TAV_RET_OK);
        auto m = lastReceived(++count);
        EXPECT_EQ(m.msg_id, c.id);
        EXPECT_EQ(m.param, c.param);
        EXPECT_EQ(m.body, c.body);
        EXPECT_EQ(m.body_len, c.body.size());
        // The cookie is what ties a reply to its waiting request, so a request must carry one that
        // isn't zero; zero marks messages that expect no answer.
        EXPECT_NE(m.cookie, 0u);
        EXPECT_EQ(m.result, 0);
    }
}

// A result code chosen by the device must come back to the caller unchanged, not be folded into
// one general error. It is tried on an export with a body and on one without.
TEST_F(TavoRequest, DeviceFailureCodePassedThrough)
{
    LogCapture log;
    camera.setReply(0x3485, makeReply(119));
    EXPECT_EQ(TAVO_SetVideoEncoder(session, kJson, sizeof(kJson)), 119);
    char expected[64];
    // The log prints the id in hex without a prefix. Formatting the handle here with the same %p
    // avoids relying on how the platform writes pointers.
    std::snprintf(expected, sizeof(expected), "handle %p req 3485 recv response 119", session);
    EXPECT_TRUE(log.contains(expected));
    camera.setReply(0x3A80, makeReply(114));
    EXPECT_EQ(TAVO_RebootDevice(session), 114);
}

TEST_F(TavoRequest, TextRepliesAreCutAndTerminated)
{
    const std::string longText(100, 'd');
    camera.setReply(0x3880, makeReply(100, 0, longText));
    char buffer[16];
    // Filled with a visible character so that a missing terminator shows up: the string compare
    // below would then read past the 15 expected characters.
    memset(buffer, 'X', sizeof(buffer));
    int length = sizeof(buffer);
    EXPECT_EQ(TAVO_GetStorageDiskInfo(session, buffer, &length), 100);
    EXPECT_EQ(std::string(buffer), std::string(15, 'd'));
    // The length goes in as the buffer size and comes out as the full length of the text. Here 16
    // goes in, 15 characters and a NUL are stored, and 100 comes out, which tells the caller that
    // the text was cut.
    EXPECT_EQ(length, 100);

    camera.setReply(0x4C8B, FakeReply{100, 0, std::string("{\"sig\":3}")});
    char big[64];
    // This reply fits: 9 characters are stored with their terminator, and the reported length is
    // 9, without the NUL.
    int bigLength = sizeof(big);
    EXPECT_EQ(TAVO_FactoryTest4GSignal(session, big, &bigLength), 100);
    EXPECT_STREQ(big, "{\"sig\":3}");
    EXPECT_EQ(bigLength, 9);

    camera.setReply(0x3C85, makeReply(100, 0, std::string("ptz-answer")));
    // Must be set again because the call above left 9 in it. With a size of 9, the 10 characters
    // of the next reply would be cut to 8.
    bigLength = sizeof(big);
    EXPECT_EQ(TAVO_PtzControl(session, 5, 2, kJson, sizeof(kJson), big, &bigLength), 100);
    EXPECT_STREQ(big, "ptz-answer");
    // No wait is needed: the reply has already come back, so the camera must have taken in the
    // request. This also shows that asking for a text reply doesn't keep the request's own body
    // from being sent.
    EXPECT_EQ(camera.received().back().body, std::string(kJson, sizeof(kJson)));
}

TEST_F(TavoRequest, UpgradeProgressFromReplyParam)
{
    camera.setReply(0x4685, makeReply(100, 57));
    // Starts at a value the device doesn't send, so an output left untouched can't pass. The
    // progress comes from the reply's param, while the return value is still the device's result
    // code.
    unsigned progress = 99;
    EXPECT_EQ(TAVO_GetUpgradeProgramProgress(session, &progress), 100);
    EXPECT_EQ(progress, 57u);
}

// These calls return without waiting for the camera, so the test waits for all three messages
// before it looks at them.
TEST_F(TavoRequest, MessagesWithoutReply)
{
    const char talk[] = "\x01\x02\x03";
    EXPECT_EQ(TAVO_SendTalkData(session, talk, 3), TAV_RET_OK);
    EXPECT_EQ(TAVO_SendMsg(session, "user", 4), TAV_RET_OK);
    // Null data is accepted when the length is 0 and gives an empty body. Null data with a length
    // above 0 is refused, as the argument table at the end shows.
    EXPECT_EQ(TAVO_SendMsg(session, nullptr, 0), TAV_RET_OK);
    ASSERT_TRUE(camera.waitFor([&] { return camera.received().size() == 3; }, 2000));
    auto m = camera.received();
    EXPECT_EQ(m[0].msg_id, 0x1700);
    EXPECT_EQ(m[0].body, std::string(talk, 3));
    EXPECT_EQ(m[0].cookie, 0u);
    EXPECT_EQ(m[1].msg_id, 0x1900);
    EXPECT_EQ(m[1].body, "user");
    EXPECT_EQ(m[2].body_len, 0u);
    // Cookie 0 goes with no entry in the table of waiting requests. An entry left here would stay
    // for good, since no reply would come to remove it.
    EXPECT_EQ(tav_req_pending_count(), 0u);
}

// The reply is held back for 600 ms and the request waits 300 ms, so the answer arrives about 300
// ms after the requester has gone. It must find no entry, rather than touch one whose owner has
// left.
TEST_F(TavoRequest, TimeoutThenLateReplyIsDropped)
{
    LogCapture log;
    camera.setReply(0x3A80, makeReply(100, 0, "", 600));
    EXPECT_EQ(shortRequest(session, 0x3A80, 0, 300), TAV_RET_NO_RESPONSE);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "handle %p req 3a80 recv no response", session);
    EXPECT_TRUE(log.contains(expected));
    // Read from the camera because the time-out leaves the caller no reply to take it from. The
    // log prints the cookie as a pointer, hence the casts before formatting.
    const uint64_t cookie = camera.received().back().cookie;
    std::snprintf(expected, sizeof(expected), "found no userdata %p",
                  reinterpret_cast<void *>(static_cast<uintptr_t>(cookie)));
    EXPECT_TRUE(log.waitFor(expected, 2000));
    EXPECT_TRUE(log.contains("[INFO] [TAVO]"));
    // A new request is not confused by the late reply that came before it.
    camera.setReply(0x3A80, makeReply(100, 5));
    tav_request_ptr reply;
    EXPECT_EQ(shortRequest(session, 0x3A80, 0, 2000, &reply), TAV_RET_OK);
    ASSERT_TRUE(reply);
    const uint32_t param = reply->header.param; // a packed field: copy, do not bind
    EXPECT_EQ(param, 5u);
    // Different cookies are what keep the two requests apart. If the second used the first one's
    // again, a late reply could be taken for the new answer.
    EXPECT_NE(reply->cookie, cookie);
    // Both ways out, time-out and answer, must have removed their entry.
    EXPECT_EQ(tav_req_pending_count(), 0u);
}

TEST_F(TavoRequest, ExportTimeoutOfFiveSeconds)
{
    camera.setReply(0x4481, makeReply(100, 0, "", 0, false, FakeReplyMode::NoReply));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TAVO_StopTalk(session), TAV_RET_NO_RESPONSE);
    // The bound lies 100 ms under the five seconds to allow for timer tolerance. There is no upper
    // bound, so a slow machine can't fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
}

TEST_F(TavoRequest, SpoiledRepliesAreDroppedAndTheSessionGoesOn)
{
    struct Case {
        const char *name;
        FakeReplyMode mode;
        // The text expected in the log. For the length case the reply has no body, so the 1 in the
        // line is the body_len that was made one too large.
        const char *logText; // empty: dropped without a line
    } cases[] = {
        {"bad magic", FakeReplyMode::CorruptMagic, "recv data is corrupted"},
        {"bad flag", FakeReplyMode::BadMsgFlag, "invalid msg flag 1234"},
        {"body_len off by one", FakeReplyMode::BodyLenMismatch, "invalid msg length 40, 1, 40"},
        {"zero cookie", FakeReplyMode::ZeroCookie, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a line logged by an earlier case can't satisfy this one.
        LogCapture log;
        camera.setReply(0x4C80, makeReply(100, 0, "", 0, false, c.mode));
        // A spoiled reply counts as no reply at all: the requester waits out its 300 ms and gets
        // the same result as with a silent device.
        EXPECT_EQ(shortRequest(session, 0x4C80, 0, 300), TAV_RET_NO_RESPONSE);
        if (c.logText[0]) {
            EXPECT_TRUE(log.waitFor(c.logText, 1000));
        } else {
            // A zero cookie is dropped before any look-up, so even the line for an unknown cookie
            // must be absent.
            EXPECT_FALSE(log.contains("found no userdata"));
        }
        // Framing comes back with the next clean frame.
        camera.setReply(0x4C81, makeReply(100, 0, "ok"));
        // A different id is used so that the spoiled reply setting for the first one stays out of
        // play. Success here shows that the receiver found the start of the next frame on the same
        // connection.
        EXPECT_EQ(shortRequest(session, 0x4C81, 0, 2000), TAV_RET_OK);
        EXPECT_EQ(rec.lastState(session), TAV_CONN_CONNECTED);
    }
}

TEST_F(TavoRequest, ConnectionDroppedInsteadOfReply)
{
    camera.setReply(0x4C86, makeReply(100, 0, "", 0, false, FakeReplyMode::DropConnection));
    // The requester sees a plain missing reply; the loss of the connection itself is reported
    // separately, through the state callback.
    EXPECT_EQ(shortRequest(session, 0x4C86, 0, 1500), TAV_RET_NO_RESPONSE);
    EXPECT_TRUE(rec.waitState(session, TAV_CONN_RECV_ERROR, 2000));
}

// A matching cookie isn't enough: the reply must also arrive on the session that sent the request.
// Otherwise one device could complete a request meant for another.
TEST_F(TavoRequest, ReplyOnlyFromTheSessionOfTheRequest)
{
    FakeTavoCamera other;
    ASSERT_TRUE(other.start());
    void *otherSession = connect(other.address(), 2);
    ASSERT_TRUE(rec.waitState(otherSession, TAV_CONN_CONNECTED, 3000));
    camera.setReply(0x4C87, makeReply(100, 0, "", 0, false, FakeReplyMode::NoReply));

    LogCapture log;
    std::atomic<int> result{0};
    // Runs in its own thread because the call blocks, and the foreign reply has to be sent while
    // the request is still waiting. The camera itself stays silent, so a success could come only
    // from the wrong device.
    std::thread requester([&] { result = shortRequest(session, 0x4C87, 0, 800); });
    ASSERT_TRUE(camera.waitFor([&] { return !camera.received().empty(); }, 2000));
    const uint64_t cookie = camera.received().back().cookie;
    // The other device answers with the cookie of this session's request.
    other.sendMessage(0x4C87, 0, "", cookie, -1, 100);
    // The join comes before the checks because the result is set only when the request has waited
    // out its 800 ms.
    requester.join();
    EXPECT_EQ(result, TAV_RET_NO_RESPONSE);
    EXPECT_TRUE(log.contains("found no userdata"));
}

// If a reply that came early were lost, the requester would sleep through its 2000 ms and report
// no response. The ASSERT ends the loop at the first such loss, so a failure doesn't cost 50 full
// waits.
TEST_F(TavoRequest, ReplyBeforeTheWaitBeginsIsKept)
{
    // The device answers at once; the requester may still be on its way to
    // the wait. Repeat to give the race a chance.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(shortRequest(session, 0x4C8A, 0, 2000), TAV_RET_OK);
}

TEST_F(TavoRequest, ManyRequestsWaitingOnOneAndSeveralSessions)
{
    FakeTavoCamera other;
    ASSERT_TRUE(other.start());
    void *otherSession = connect(other.address(), 2);
    ASSERT_TRUE(rec.waitState(otherSession, TAV_CONN_CONNECTED, 3000));
    for (FakeTavoCamera *cam : {&camera, &other}) {
        FakeReply r;
        r.echo_param = true;
        // Even if a camera sent its 12 delayed replies one after another, that would take 1.8 s,
        // still inside the 3 s each request waits.
        r.delay_ms = 150; // every request is outstanding at the same time
        cam->setReply(0x4C88, r);
    }
    constexpr int kPerSession = 12;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * kPerSession; ++i) {
        threads.emplace_back([&, i] {
            // Odd numbers go to the second camera and even ones to the first, 12 each, so requests
            // of both sessions are mixed in the table of waiting requests.
            void *h = i % 2 ? otherSession : session;
            tav_request_ptr reply;
            // Each thread has its own value, 1000 to 1023, and the camera echoes it. A reply
            // handed to the wrong requester therefore shows as a wrong param even though its
            // result code is fine.
            const uint32_t param = 1000 + static_cast<uint32_t>(i);
            // The pointer is tested before the header is read, so a success without a reply counts
            // as a miss instead of crashing the thread.
            if (shortRequest(h, 0x4C88, param, 3000, &reply) == TAV_RET_OK && reply && reply->header.param == param)
                ++good;
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(good, 2 * kPerSession);
    EXPECT_EQ(tav_req_pending_count(), 0u);
}

TEST_F(TavoRequest, NotificationsAndStreamMessagesReachTheirCallbacks)
{
    LogCapture log;
    camera.sendDiskFormat(37);
    camera.sendEventNotify(12);
    camera.sendEventData("event-body");
    camera.sendMessage(0x1205, 0, "{\"enc\":1}"); // any sub id of the class
    camera.sendMessage(0x1400, 0, "stream class ignored");
    camera.sendMessage(0x2100, 0, "{\"search\":1}");
    camera.sendMessage(0x8000, 0, "");
    camera.sendMessage(0x2F01, 0, "");
    camera.sendMessage(0x3981, 0, ""); // reply class with cookie 0: dropped silently
    // Messages on one connection are handled in the order sent, so once this line is there, those
    // for 0x2100 and 0x8000 have been logged too and can be checked below without a wait.
    ASSERT_TRUE(log.waitFor("unknown msg 0x2f01", 2000));
    ASSERT_TRUE(rec.waitFor([&] { return rec.encode.size() == 1 && rec.notify.size() == 1; }, 2000));
    // Taken after the wait above and held to the end, as the callbacks may still add to these
    // lists from the SDK's threads.
    std::lock_guard<std::mutex> guard(rec.mutex);
    EXPECT_EQ(rec.diskFormat, std::vector<int>{37});
    EXPECT_EQ(rec.notify, std::vector<int>{12});
    EXPECT_EQ(rec.eventData, std::vector<std::string>{"event-body"});
    EXPECT_EQ(rec.encode, std::vector<std::string>{"{\"enc\":1}"});
    EXPECT_TRUE(log.contains("unknown msg 0x2100"));
    EXPECT_TRUE(log.contains("unknown msg 0x8000"));
    EXPECT_FALSE(log.contains("found no userdata"));
}

TEST_F(TavoRequest, BadMediaBodiesReachNoCallback)
{
    // Video messages built by hand: a body shorter than the sub-header, a
    // head_len past the body, a sum one byte short.
    LogCapture log;
    std::string shortBody(20, 'v');
    std::string pastEnd(64, 'v');
    // In these bodies head_len sits at offset 0 and the payload length at offset 16. This one
    // claims a head of 1000 bytes in a body of 64, which would lead a reader far past its end.
    uint32_t headLen = 1000, payloadLen = 0;
    memcpy(&pastEnd[0], &headLen, 4);
    memcpy(&pastEnd[16], &payloadLen, 4);
    std::string oneShort(64, 'v');
    headLen = 32;
    // 32 + 31 = 63, one less than the 64 bytes sent. The two lengths must add up to the body
    // exactly; staying within it isn't enough.
    payloadLen = 31;
    memcpy(&oneShort[0], &headLen, 4);
    memcpy(&oneShort[16], &payloadLen, 4);
    // Each body is sent under a video id and an audio id, so both paths must refuse all three.
    for (const std::string &b : {shortBody, pastEnd, oneShort}) {
        camera.sendMessage(0x1000, 0, b);
        camera.sendMessage(0x1100, 0, b);
    }
    // A good message behind the six bad ones on the same connection. When its callback has run,
    // the bad ones have been dealt with, so the empty lists below mean dropped, not merely late.
    camera.sendMessage(0x1200, 0, "marker");
    ASSERT_TRUE(rec.waitFor([&] { return !rec.encode.empty(); }, 2000));
    std::lock_guard<std::mutex> guard(rec.mutex);
    EXPECT_TRUE(rec.video.empty());
    EXPECT_TRUE(rec.audio.empty());
    // Bad media is dropped without a log line. The streamed front() is evaluated only when the
    // check fails, that is, when there is at least one line.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(TavoRequest, SendRingFullAndOffline)
{
    // The last argument sets a send ring of 256 bytes. The 300-byte body below can't fit even when
    // the ring is empty, so the refusal doesn't depend on how fast the sender drains it.
    void *small = connect(camera.address(), 3, "admin", "secret", 256);
    ASSERT_TRUE(rec.waitState(small, TAV_CONN_CONNECTED, 3000));
    LogCapture log;
    std::string big(300, 'b');
    EXPECT_EQ(TAVO_SetSystem(small, big.data(), static_cast<int>(big.size())), TAV_RET_SEND_BUF_FULL);
    EXPECT_TRUE(log.contains("data_len=300, buf_size=256"));

    // A session that is still trying to connect is offline.
    TAVO_SetAutoReconnect(1, 30);
    // With auto-reconnect just turned on at 30 s, the session outlives its failed attempt and
    // waits for the next one. Its handle is therefore still valid, and the request is refused for
    // being offline rather than for a stale handle.
    void *offline = connect("127.254.254.252", 2);
    ASSERT_TRUE(rec.waitState(offline, TAV_CONN_FAILED, 3000));
    EXPECT_EQ(TAVO_RebootDevice(offline), TAV_RET_INVALID_PARAM);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "rua %p is offline", offline);
    EXPECT_TRUE(log.contains(expected));
}

TEST_F(TavoRequest, DataFrameUpToTheReceiveSize)
{
    // The final 100 limits the size of a received data frame. 40 bytes of it go to what surrounds
    // the body, so a body of 60 just fits and one of 61 makes 101. Channel 4 sets this session
    // apart from the fixture's, which is on the same camera.
    void *h = connect(camera.address(), 4, "admin", "secret", 0, std::string(), 100);
    ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 3000));
    LogCapture log;
    camera.sendMessage(0x4200, 0, std::string(61, 'e'), 0, 4); // 101 bytes: refused
    camera.sendMessage(0x4200, 0, std::string(60, 'f'), 0, 4); // exactly 100 bytes
    ASSERT_TRUE(log.waitFor("recv invalid head data len 101", 2000));
    // The refused payload stays on the stream and is discarded as corrupt;
    // the frame after it may go with it. Send until one comes through.
    for (int i = 0; i < 20 && !rec.waitFor([&] { return !rec.eventData.empty(); }, 100); ++i)
        camera.sendMessage(0x4200, 0, std::string(60, 'f'), 0, 4);
    std::lock_guard<std::mutex> guard(rec.mutex);
    // Fatal, because front() on an empty list is undefined. The first body delivered must be made
    // of 'f': the refused 'e' body must not reach the callback, not even in part.
    ASSERT_FALSE(rec.eventData.empty());
    EXPECT_EQ(rec.eventData.front(), std::string(60, 'f'));
}

TEST_F(TavoRequest, ResetSendBufferKeepsTheSessionWorking)
{
    EXPECT_EQ(TAVO_ResetSendBuffer(session), TAV_RET_OK);
    // The 100 is the device's answer, so the request went out through the reset buffer and its
    // reply still found the way back.
    EXPECT_EQ(TAVO_FactoryTestMic(session), 100);
}

// Doesn't use the fixture, because the first table needs an SDK that hasn't been started.
TEST(TavoExportChecks, TableOfArgumentChecks)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        int expected;
        const char *logText; // nullptr: no line expected to check
    };
    char buf[8];
    int len = sizeof(buf);
    int zero = 0;
    unsigned progress = 0;
    void *out = nullptr;
    // Not null, but not the handle of any session. Rows that pair it with a bad argument expect
    // 103 rather than 121, which fixes the order of the checks: arguments first, then the look-up
    // of the handle.
    void *bogus = reinterpret_cast<void *>(static_cast<uintptr_t>(0xDEAD0000));
    // One byte over the limit of 32 that the log line names.
    const std::string longUser(33, 'u');
    const Case notInited[] = {
        {"request", [] { return TAVO_RebootDevice(reinterpret_cast<void *>(1)); }, 101, "net sdk is not running"},
        {"connect", [&] { return TAVO_Connect(0, 0, "127.0.0.1", 0, 2, "a", "b", nullptr, 0, nullptr, 0, &out); }, 101,
         "net sdk is not running"},
        {"auto reconnect", [] { return TAVO_SetAutoReconnect(1, 1); }, 101, "net sdk is not running"},
        {"media timeout", [] { return TAVO_SetMediaDataTimeout(reinterpret_cast<void *>(1), 5); }, 101, nullptr},
    };
    // The text (nil) is how glibc prints a null pointer with %p.
    const Case inited[] = {
        {"null handle request", [] { return TAVO_RebootDevice(nullptr); }, 103, "invalid handle (nil)"},
        {"null handle disconnect", [] { return TAVO_Disconnect(nullptr); }, 103, "invalid handle"},
        {"null handle reset buffer", [] { return TAVO_ResetSendBuffer(nullptr); }, 103, "invalid handle"},
        {"null out handle",
         [&] { return TAVO_Connect(0, 0, "127.0.0.1", 0, 2, "a", "b", nullptr, 0, nullptr, 0, nullptr); }, 103,
         "invalid handle"},
        {"no user", [&] { return TAVO_Connect(0, 0, "127.0.0.1", 0, 2, "", "b", nullptr, 0, nullptr, 0, &out); }, 103,
         "username can not be null"},
        {"user 33 bytes",
         [&] { return TAVO_Connect(0, 0, "127.0.0.1", 0, 2, longUser.c_str(), "b", nullptr, 0, nullptr, 0, &out); },
         103, "username is too long, limit 32 bytes"},
        {"empty server", [&] { return TAVO_Connect(0, 0, "", 0, 2, "a", "b", nullptr, 0, nullptr, 0, &out); }, 103,
         "invalid server ip "},
        {"broadcast server",
         [&] { return TAVO_Connect(0, 0, "255.255.255.255", 0, 2, "a", "b", nullptr, 0, nullptr, 0, &out); }, 103,
         "invalid server ip 255.255.255.255"},
        {"three numbers", [&] { return TAVO_Connect(0, 0, "10.0.1", 0, 2, "a", "b", nullptr, 0, nullptr, 0, &out); },
         103, "invalid server ip 10.0.1"},
        {"no time body", [&] { return TAVO_SetDeviceTime(bogus, nullptr, 5); }, 103, "time can not be null"},
        {"zero length body", [&] { return TAVO_SetVideoEncoder(bogus, "x", 0); }, 103, "param can not be null"},
        {"no chunk", [&] { return TAVO_UploadFileData(bogus, nullptr, 0); }, 103, "data can not be null"},
        {"no talk data", [&] { return TAVO_SendTalkData(bogus, nullptr, 3); }, 103, "data can not be null"},
        {"msg without data", [&] { return TAVO_SendMsg(bogus, nullptr, 3); }, 103, "invalid msg data"},
        {"text reply no buffer", [&] { return TAVO_GetStorageDiskInfo(bogus, nullptr, &len); }, 103, nullptr},
        {"text reply zero length", [&] { return TAVO_FactoryTestWifiSignal(bogus, buf, &zero); }, 103, nullptr},
        {"progress no out", [&] { return TAVO_GetUpgradeProgramProgress(bogus, nullptr); }, 103,
         "param can not be null"},
        {"stale handle", [&] { return TAVO_RebootDevice(bogus); }, 121, "is not running"},
        {"stale handle progress", [&] { return TAVO_GetUpgradeProgramProgress(bogus, &progress); }, 121,
         "is not running"},
        {"stale handle media", [&] { return TAVO_EnableMediaTransmit(bogus, 1, 0); }, 121, "is not running"},
        {"credentials empty", [&] { return TAVO_ResetConnectParam(bogus, "", ""); }, 103, nullptr},
        {"credentials stale", [&] { return TAVO_ResetConnectParam(bogus, "a", "b"); }, 121, "is not running"},
    };
    // Must run before TAVO_Init: once the SDK is running, these calls would get past the check for
    // 101.
    for (const auto &c : notInited) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.call(), c.expected);
        if (c.logText) {
            EXPECT_TRUE(log.contains(c.logText));
        }
    }
    // Fatal, since without a running SDK the rows of the second table would stop at 101 and say
    // nothing about their own checks.
    ASSERT_EQ(TAVO_Init("checks", 0, 0, 0, onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 100);
    for (const auto &c : inited) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.call(), c.expected);
        if (c.logText) {
            EXPECT_TRUE(log.contains(c.logText)) << (log.lines().empty() ? "" : log.lines().front());
        }
    }
    // Checked once after both tables: every refused connect that was given this pointer must have
    // left it alone, and none may have left a session behind.
    EXPECT_EQ(out, nullptr) << "no session was created";
    EXPECT_EQ(tcp_client_live_sessions(), 0);
    TAVO_Release();
}
