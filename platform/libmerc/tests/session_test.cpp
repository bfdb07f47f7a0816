// A logged-in connection: requests with scripted answers, events from the
// device, dropped and corrupted links, late replies.
#include "fake_merc_device.h"
#include "merc_test_support.h"
#include "merc_wire.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace merc_test;
using quillet::test::FakeMercDevice;
namespace wire = merc::wire;

namespace
{

// Every test starts with a fake device on loopback and one logged-in connection to it. The address
// of rec goes to the library as user data, so callbacks record straight into this fixture; rec has
// to stay in place while a connection is open.
class MercSession : public MercLibrary
{
  protected:
    // Overriding SetUp() replaces the base version, so that one is called explicitly, and first,
    // before a connection is made.
    void SetUp() override
    {
        MercLibrary::SetUp();
        std::string error;
        ASSERT_TRUE(device.start(&error)) << error;
        connect(2);
    }
    // Overwrites handle, so a test that wants other timings calls merc_disconnect() on the old
    // connection first. It returns only once the device counts one logged-in session, so an event
    // the device sends right afterwards has a session to go to.
    void connect(int timeoutSec, int heartbeatInterval = 5, int heartbeatCount = 4)
    {
        merc_connect_param_s p = connectParam("127.0.0.1", device.port(), &rec, "admin", "s3cret", timeoutSec);
        p.heartbeat_interval = heartbeatInterval;
        p.heartbeat_count = heartbeatCount;
        ASSERT_EQ(merc_connect(&p, &handle), MERC_RET_OK);
        ASSERT_TRUE(device.waitLoggedIn(1, 2000));
    }

    FakeMercDevice device;
    Recorder rec;
    merc_handle_t handle = nullptr;
};

} // namespace

// The setters run in table order and the device's record is compared index by index, so a row
// pairs a call with the command it must produce. The exact count also shows that the log-in made
// in SetUp() is not part of that record.
TEST_F(MercSession, SettingsCarryTheirBodyToTheDevice)
{
    using Setter = int (*)(merc_handle_t, uint8_t, const char *, uint32_t);
    struct Case {
        Setter call;
        uint16_t command;
    };
    const Case cases[] = {
        {merc_set_datetime, wire::CmdSetDatetime},
        {merc_set_video, wire::CmdSetVideo},
        {merc_set_audio, wire::CmdSetAudio},
        {merc_set_video_osd, wire::CmdSetVideoOsd},
        {merc_set_qwt, wire::CmdSetQwt},
        {merc_set_lamp, wire::CmdSetLamp},
        {merc_set_video_color, wire::CmdSetVideoColor},
        {merc_set_default_user, wire::CmdSetDefaultUser},
        {merc_set_system_info, wire::CmdSetSystemInfo},
        {merc_set_auto_maintain, wire::CmdSetAutoMaintain},
        {merc_set_gb28181, wire::CmdSetGb28181},
    };
    const char body[] = "{\"Key\":1}";
    // sizeof body passes 10 bytes, the 9 characters and their NUL; the device's copy is later
    // compared with the 9 characters alone.
    for (const Case &c : cases)
        EXPECT_EQ(c.call(handle, 0, body, sizeof body), MERC_RET_OK) << c.command;
    const auto seen = device.received();
    // Must be an ASSERT: the loop below runs to seen.size() and indexes cases with it, so a longer
    // record would read past the table.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].command, cases[i].command);
        EXPECT_EQ(seen[i].body, "{\"Key\":1}");
    }
}

// The values 3, 1, 20 and 3 differ from the zero a lost argument would probably leave, and 20 and
// 3 differ from each other, so swapped heartbeat arguments would show.
TEST_F(MercSession, CommandsCarryChannelAndArguments)
{
    EXPECT_EQ(merc_reboot(handle, 3), MERC_RET_OK);
    EXPECT_EQ(merc_reset(handle, 0, 1), MERC_RET_OK);
    EXPECT_EQ(merc_clear_custom_data(handle, 0), MERC_RET_OK);
    EXPECT_EQ(merc_set_heartbeat_param(handle, 20, 3), MERC_RET_OK);
    const auto seen = device.received();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].command, wire::CmdReboot);
    EXPECT_EQ(seen[0].channel, 3);
    EXPECT_EQ(seen[1].command, wire::CmdReset);
    EXPECT_EQ(seen[1].arg1, 1);
    EXPECT_EQ(seen[2].command, wire::CmdClearCustom);
    EXPECT_EQ(seen[3].command, wire::CmdSetHeartbeat);
    EXPECT_EQ(seen[3].arg1, 20);
    EXPECT_EQ(seen[3].arg2, 3);
}

// The length argument works both ways: the buffer's capacity goes in and the reply's size comes
// out. The JSON here has 26 characters, so 27 is expected.
TEST_F(MercSession, QueriesFillTheCallersBuffer)
{
    const std::string json = "{\"Time\":\"20240105T083000\"}";
    device.script(wire::CmdGetDatetime, {MERC_RET_OK, json, 0, {}});
    char reply[4096];
    uint32_t length = sizeof reply;
    ASSERT_EQ(merc_get_datetime(handle, 0, reply, &length), MERC_RET_OK);
    EXPECT_EQ(length, json.size() + 1) << "the length counts the NUL";
    EXPECT_EQ(std::string(reply), json);

    char tiny[8];
    // The previous call left 27 in length. Without this reset the library would be told that the
    // 8-byte buffer holds 27 bytes.
    length = sizeof tiny;
    EXPECT_EQ(merc_get_datetime(handle, 0, tiny, &length), MERC_RET_BUF_TOO_SMALL);

    device.script(wire::CmdGetWifiStrength, {MERC_RET_NO_CHANNEL, "", 0, {}});
    length = sizeof reply;
    EXPECT_EQ(merc_get_wifi_strength(handle, 0, reply, &length), MERC_RET_NO_CHANNEL)
        << "the device's own failure code comes back unchanged";
}

// The first request gives up after 1000 ms, but its answer comes at 1500 ms, while the second
// request is waiting. If replies were handed to whichever request is pending, the second call
// would return the "late" text.
TEST_F(MercSession, ALateReplyNeverCompletesANewerRequest)
{
    // The connection from SetUp() allows two seconds, in which the 1500 ms answer would still
    // arrive in time, so it is replaced by one that allows one second.
    merc_disconnect(handle);
    connect(1); // one-second requests
    device.script(wire::CmdGetDatetime, {MERC_RET_OK, "{\"late\":1}", 1500, {}});
    device.script(wire::CmdGetSystemInfo, {MERC_RET_OK, "{\"fresh\":1}", 0, {}});
    char reply[256];
    uint32_t length = sizeof reply;
    EXPECT_EQ(merc_get_datetime(handle, 0, reply, &length), MERC_RET_TIMEOUT);
    // The device answers the timed-out request first, then this one.
    length = sizeof reply;
    // The second request starts at about 1000 ms and is answered at about 1500 ms, which leaves
    // roughly half of its own second to spare.
    ASSERT_EQ(merc_get_system_info(handle, 0, reply, &length), MERC_RET_OK);
    EXPECT_EQ(std::string(reply), "{\"fresh\":1}");
}

// Four messages are sent and three events expected, in the order of sending. The reboot at the end
// also acts as a barrier: its reply follows the out-of-range status on the same connection, so the
// final count is taken after that status was handled.
TEST_F(MercSession, DeviceStatusAlarmAndFormatProgressReachTheCallbacks)
{
    device.sendStatus(MERC_RET_DEVICE_UPGRADING);
    device.sendAlarm(1, "{\"Type\":3,\"Status\":1}");
    device.sendDiskFormat(42);
    device.sendStatus(7); // outside the code range: dropped
    ASSERT_TRUE(rec.waitCount(3));
    const auto events = rec.events();
    // In a recorded event, kind tells the callback apart: 0 for status, 1 for alarm, 2 for disk
    // format. The code field holds the status code or, for a format, the progress.
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].code, MERC_RET_DEVICE_UPGRADING);
    EXPECT_EQ(events[0].handle, handle);
    EXPECT_EQ(events[1].kind, 1);
    EXPECT_EQ(events[1].channel, 1);
    EXPECT_EQ(events[1].text, "{\"Type\":3,\"Status\":1}");
    EXPECT_EQ(events[2].kind, 2);
    EXPECT_EQ(events[2].code, 42);
    EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_OK) << "the connection stays up";
    EXPECT_EQ(rec.events().size(), 3u);
}

// The event can only land in rec if the user data given at connect time came back with it. The
// count is read again after the disconnect, to show that closing a dead connection adds no second
// report.
TEST_F(MercSession, ADroppedConnectionIsReportedOnceWithItsUserData)
{
    device.dropSessions();
    ASSERT_TRUE(rec.waitCount(1));
    const auto events = rec.events();
    EXPECT_EQ(events[0].handle, handle);
    EXPECT_EQ(events[0].code, MERC_RET_PEER_CLOSED);
    // A dropped connection keeps its handle: requests on it fail with "not connected", and it
    // still takes a merc_disconnect() that succeeds.
    EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_NOT_CONNECTED);
    EXPECT_EQ(merc_disconnect(handle), MERC_RET_OK);
    EXPECT_EQ(rec.events().size(), 1u);
}

// A frame that breaks the protocol is reported as a lost link. A cut-off frame looks like one
// still arriving, so there the peer's close is what gets reported.
TEST_F(MercSession, DeviceFaultsEndTheLinkWithoutHarm)
{
    struct Case {
        const char *name;
        FakeMercDevice::Fault fault;
        int code;
    };
    const Case cases[] = {
        {"corrupt frame", FakeMercDevice::Fault::CorruptFrame, MERC_RET_LINK_LOST},
        {"oversized length", FakeMercDevice::Fault::OversizedLength, MERC_RET_LINK_LOST},
        {"truncated frame", FakeMercDevice::Fault::TruncatedFrame, MERC_RET_PEER_CLOSED},
    };
    for (const Case &c : cases) {
        // The loop variable is a reference into the array, so its address equals cases only in the
        // first round, which uses the connection from SetUp(). Later rounds need a new one, as the
        // fault ended the last.
        if (&c != cases) {
            merc_disconnect(handle);
            connect(2);
        }
        // rec collects events over all rounds, so each round waits for one more than it started
        // with and looks at the newest.
        const size_t before = rec.events().size();
        device.injectFault(c.fault);
        ASSERT_TRUE(rec.waitCount(before + 1)) << c.name;
        const Event e = rec.events().back();
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(e.handle, handle) << c.name;
        EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_NOT_CONNECTED) << c.name;
        // No merc_disconnect() has been called in this round yet, so the session count falls to
        // zero only if the library closes the link by itself.
        EXPECT_TRUE(device.waitLoggedIn(0, 2000)) << c.name;
    }
}

// These messages go through encodeMessage(), so their headers are well formed and the fault lies
// in the body alone. Each must end the link with one status event.
TEST_F(MercSession, MalformedBodiesEndTheLinkWithoutHarm)
{
    auto alarmWithoutNul = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::Alarm);
        const uint8_t body[] = {'{', '}'};
        return wire::encodeMessage(h, body, sizeof body);
    };
    auto shortStatus = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::Status);
        const uint8_t body[] = {100};
        return wire::encodeMessage(h, body, sizeof body);
    };
    // The body has its full four bytes; only the value is wrong, one above the highest allowed
    // progress of 100.
    auto formatBeyond100 = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::DiskFormat);
        std::vector<uint8_t> body;
        wire::putU32(body, 101);
        return wire::encodeMessage(h, body.data(), body.size());
    };
    // The prefix has its full size, so the length check passes and the type byte at offset 4
    // decides: 6 is one past the last valid type.
    auto frameTypeBeyond5 = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::LiveFrame);
        std::vector<uint8_t> body(wire::kMediaPrefixSize, 0);
        body[4] = 6;
        return wire::encodeMessage(h, body.data(), body.size());
    };
    // One byte less than the prefix needs, the closest length that must be refused.
    auto shortMediaPrefix = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::VodFrame);
        std::vector<uint8_t> body(wire::kMediaPrefixSize - 1, 0);
        return wire::encodeMessage(h, body.data(), body.size());
    };
    // The body ends right after the query id, without even the NUL of an empty text.
    auto queryResultWithoutText = [] {
        wire::Header h;
        h.type = uint8_t(wire::MsgType::VodQueryResult);
        std::vector<uint8_t> body(wire::kQueryIdSize, 0);
        return wire::encodeMessage(h, body.data(), body.size());
    };
    const std::pair<const char *, std::vector<uint8_t>> cases[] = {
        {"frame type beyond 5", frameTypeBeyond5()},
        {"short media prefix", shortMediaPrefix()},
        {"record result without text", queryResultWithoutText()},
        {"alarm text without NUL", alarmWithoutNul()},
        {"short status body", shortStatus()},
        {"format progress above 100", formatBeyond100()},
    };
    bool first = true;
    for (const auto &c : cases) {
        if (!first) {
            merc_disconnect(handle);
            connect(2);
        }
        first = false;
        const size_t before = rec.events().size();
        device.sendRaw(c.second);
        ASSERT_TRUE(rec.waitCount(before + 1)) << c.first;
        const Event e = rec.events().back();
        EXPECT_EQ(e.kind, 0) << c.first;
        EXPECT_EQ(e.code, MERC_RET_LINK_LOST) << c.first;
        EXPECT_EQ(e.handle, handle) << c.first;
        EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_NOT_CONNECTED) << c.first;
        EXPECT_TRUE(device.waitLoggedIn(0, 2000)) << c.first;
    }
}

// Heartbeat answers are switched off before connecting, so the new session never gets one.
// Interval 1 and count 1 let the loss show within the 5000 ms wait; the defaults of 5 and 4
// tolerate a longer silence.
TEST_F(MercSession, SilenceAfterLogInLosesTheHeartbeat)
{
    merc_disconnect(handle);
    device.setAnswerHeartbeats(false);
    connect(1, 1, 1);
    ASSERT_TRUE(rec.waitCount(1, 5000));
    EXPECT_EQ(rec.events()[0].code, MERC_RET_LINK_LOST);
}

// The sleep of 2500 ms outlasts two intervals of one second, so a link whose heartbeat answers
// were not counted would be reported lost by then.
TEST_F(MercSession, HeartbeatsKeepAnIdleLinkUp)
{
    merc_disconnect(handle);
    connect(1, 1, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_OK);
}

namespace
{

// Disconnects from inside its own status callback.
void disconnectFromCallback(merc_handle_t handle, int code, void *user)
{
    // The event is added after the disconnect returns, so a test woken by waitCount() knows that
    // the call has finished.
    EXPECT_EQ(merc_disconnect(handle), MERC_RET_OK);
    static_cast<Recorder *>(user)->add(makeEvent(handle, 0, code));
}

} // namespace

// After a disconnect from the callback the handle is gone, so a second one returns "invalid
// handle", unlike a connection the peer dropped, whose handle stays until it is disconnected.
TEST(MercCallbacks, ACallbackMayDisconnectItsOwnConnection)
{
    merc_init_param_s p = initParam();
    p.connect_status = disconnectFromCallback;
    Recorder rec;
    FakeMercDevice device;
    ASSERT_TRUE(device.start());
    ASSERT_EQ(merc_init(&p), MERC_RET_OK);
    // Declared after rec and device, so it is destroyed before them, while the user data handed to
    // the library still exists.
    ReleaseAtExit release;
    const merc_connect_param_s cp = connectParam("127.0.0.1", device.port(), &rec);
    merc_handle_t handle = nullptr;
    ASSERT_EQ(merc_connect(&cp, &handle), MERC_RET_OK);
    device.sendStatus(MERC_RET_DEVICE_UPGRADING);
    ASSERT_TRUE(rec.waitCount(1));
    EXPECT_TRUE(device.waitOpenSessions(0, 2000));
    EXPECT_EQ(merc_disconnect(handle), MERC_RET_INVALID_HANDLE);
    EXPECT_EQ(merc_release(), MERC_RET_OK);
}

namespace
{

// Releases first and records second: once the event is visible, the release has returned. Only the
// test's own recorder is touched after that.
void releaseFromCallback(merc_handle_t handle, int code, void *user)
{
    EXPECT_EQ(merc_release(), MERC_RET_OK);
    static_cast<Recorder *>(user)->add(makeEvent(handle, 0, code));
}

} // namespace

// Only one device sends a status, so the callback runs for one connection while the other is idle.
// The release made there has to close both.
TEST(MercCallbacks, ACallbackMayReleaseTheLibrary)
{
    merc_init_param_s p = initParam();
    p.connect_status = releaseFromCallback;
    Recorder rec;
    FakeMercDevice reporting;
    FakeMercDevice quiet;
    ASSERT_TRUE(reporting.start());
    ASSERT_TRUE(quiet.start());
    ASSERT_EQ(merc_init(&p), MERC_RET_OK);
    ReleaseAtExit release;
    const merc_connect_param_s toReporting = connectParam("127.0.0.1", reporting.port(), &rec);
    const merc_connect_param_s toQuiet = connectParam("127.0.0.1", quiet.port(), &rec);
    merc_handle_t first = nullptr;
    merc_handle_t second = nullptr;
    ASSERT_EQ(merc_connect(&toReporting, &first), MERC_RET_OK);
    ASSERT_EQ(merc_connect(&toQuiet, &second), MERC_RET_OK);
    reporting.sendStatus(MERC_RET_DEVICE_UPGRADING);
    ASSERT_TRUE(rec.waitCount(1));
    EXPECT_TRUE(reporting.waitOpenSessions(0, 2000));
    EXPECT_TRUE(quiet.waitOpenSessions(0, 2000)) << "the release closed the other connection too";
    EXPECT_EQ(merc_reboot(second, 0), MERC_RET_NOT_INITED);
    // The library can be initialised again at once.
    const merc_init_param_s again = initParam();
    EXPECT_EQ(merc_init(&again), MERC_RET_OK);
}

namespace
{

// Atomic because the test writes it while the library may read it through sdkInited() on another
// thread.
std::atomic<bool> g_sdkInited{true};
bool sdkInited()
{
    return g_sdkInited;
}

} // namespace

// While the query answers false, alarms are discarded rather than held back: the first recorded
// event is the second alarm. Requests are not gated, as the reboot succeeds in that state.
TEST(MercCallbacks, TheInitialisedQueryGatesDeviceCallbacks)
{
    merc_init_param_s p = initParam();
    p.sdk_inited = sdkInited;
    Recorder rec;
    FakeMercDevice device;
    ASSERT_TRUE(device.start());
    ASSERT_EQ(merc_init(&p), MERC_RET_OK);
    ReleaseAtExit release;
    const merc_connect_param_s cp = connectParam("127.0.0.1", device.port(), &rec);
    merc_handle_t handle = nullptr;
    ASSERT_EQ(merc_connect(&cp, &handle), MERC_RET_OK);
    g_sdkInited = false;
    device.sendAlarm(0, "{\"dropped\":1}");
    // Messages are handled in order: once this reply is in, so was the alarm.
    EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_OK);
    g_sdkInited = true;
    device.sendAlarm(0, "{\"kept\":1}");
    ASSERT_TRUE(rec.waitCount(1));
    EXPECT_EQ(rec.events()[0].text, "{\"kept\":1}");
    EXPECT_EQ(merc_release(), MERC_RET_OK);
}
