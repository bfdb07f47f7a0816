// Requests of a TAVO device on its command session, against the fake camera:
// every operation as one table (device result 100 -> 0, any other -> 11,
// body build failure -> 9, not connected -> 3, SDK not started -> 13, and
// nothing sent on a refusal), the readings, PTZ, the operations answered at
// once, and the KNetDevice forwarders that reorder their arguments.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../log_capture.h"
#include "../log_output_capture.h"
#include "tavo_test_support.h"

namespace tavo_test
{
namespace
{

using Call = std::function<KRetError(KNetDevice &)>;

// One row of the operations table, shared by the connected run and the run with the SDK released.
// The constructor's defaults fit the common case, so a plain row stops after its call; a row that
// needs an answer text has to spell out nullptr and true before it.
struct OpCase {
    // The id comes in as int because sums such as kPtzControl + PtzUp are worked out as int; it is
    // narrowed once, in the initialiser list.
    OpCase(const char *name, int msgId, Call call, Call badBody = nullptr, bool awaitsReply = true,
           std::string answer = std::string())
        : name(name), msgId(static_cast<uint16_t>(msgId)), call(std::move(call)), badBody(std::move(badBody)),
          awaitsReply(awaitsReply), answer(std::move(answer))
    {
    }
    const char *name;
    // Used twice for each row: to script the fake's reply and to pick the row's own message out of
    // what the fake received.
    uint16_t msgId;
    // Takes the device as an argument and captures nothing, so one row can be run again in each
    // state: not connected, connected, refused and with the SDK released.
    Call call;
    // The same call with a record its body builder refuses; null when the
    // builder takes every value of its record (fixed-shape bodies).
    Call badBody;
    // Also sets what the table expects of the cookie: non-zero when true, 0 when false. A false
    // row skips the refused round, because no result can come back to the caller.
    bool awaitsReply;   // talk audio goes out without a reply
    std::string answer; // the device's answer text for the readings
};

// Position 0 gives a record that the body builder takes, 99 one that it refuses with
// RetBuildFailed.
KOSDPara osdWithPosition(int position)
{
    KOSDPara osd;
    osd.timePosition = position;
    return osd;
}

// Works like osdWithPosition: language 0 can be built, 99 cannot.
KSystemPara systemWithLanguage(int language)
{
    KSystemPara system;
    system.language = language;
    return system;
}

std::vector<OpCase> operations()
{
    // Static, so that the sendTalkData lambda can use it without a capture and it still exists
    // when the row runs, after this function has returned. The row passes sizeof talk - 1, which
    // is 10 bytes without the closing NUL.
    static char talk[] = "g711-audio";
    return {
        {"rebootDevice", kRebootDevice, [](KNetDevice &d) { return d.rebootDevice(0); }},
        {"resetDevice simple", kResetDevice, [](KNetDevice &d) { return d.resetDevice(0, 0); }},
        {"resetDevice full", kResetDeviceFull, [](KNetDevice &d) { return d.resetDevice(1, 0); }},
        {"clearCustomData", kClearCustomData, [](KNetDevice &d) { return d.clearCustomData(); }},
        {"syncDeviceTime", kSetDeviceTime, [](KNetDevice &d) { return d.syncDeviceTime(); }},
        {"setVideoEncoder", kSetVideoEncoder, [](KNetDevice &d) { return d.setVideoEncoder(KVideoPara()); }},
        {"setAudioEncoder", kSetAudioEncoder, [](KNetDevice &d) { return d.setAudioEncoder(KAudioPara()); }},
        {"setVideoOSD", kSetVideoOsd, [](KNetDevice &d) { return d.setVideoOSD(osdWithPosition(0)); },
         [](KNetDevice &d) { return d.setVideoOSD(osdWithPosition(99)); }},
        {"setQWT", kSetQwt, [](KNetDevice &d) { return d.setQWT(KQwtPara()); }},
        {"setLamp", kSetLamp, [](KNetDevice &d) { return d.setLamp(KLampPara()); }},
        {"setVideoColor", kSetVideoColor, [](KNetDevice &d) { return d.setVideoColor(KImagePara()); }},
        {"setDefaultUser", kSetDefaultUser, [](KNetDevice &d) { return d.setDefaultUser(KAccountPara()); }},
        {"setSystem", kSetSystem, [](KNetDevice &d) { return d.setSystem(systemWithLanguage(0)); },
         [](KNetDevice &d) { return d.setSystem(systemWithLanguage(99)); }},
        {"ptzControl", kPtzControl + PtzUp, [](KNetDevice &d) { return d.ptzControl(PtzUp, 5, 0, 0); }},
        {"getStorageDiskInfo", kGetStorageDiskInfo,
         [](KNetDevice &d) {
             // The row looks at the return code alone and drops the reading;
             // ReadingsParseTheAnswer checks the values.
             KStorageDisk disk;
             return d.getStorageDiskInfo(disk);
         },
         nullptr, true, R"({"Disk":[{"TotalSpace":10,"Status":5}]})"},
        {"formatStorageDisk", kFormatStorageDisk, [](KNetDevice &d) { return d.formatStorageDisk([](int) {}); }},
        {"factoryTestMic", kFactoryTestMic, [](KNetDevice &d) { return d.factoryTestMic(); }},
        {"factoryTestSpeaker", kFactoryTestSpeaker, [](KNetDevice &d) { return d.factoryTestSpeaker(); }},
        {"factoryTestIRCut on", kFactoryTestIRCutOn, [](KNetDevice &d) { return d.factoryTestIRCut(1); }},
        {"factoryTestIRCut off", kFactoryTestIRCutOff, [](KNetDevice &d) { return d.factoryTestIRCut(0); }},
        {"factoryTestLamp on", kFactoryTestLampOn,
         [](KNetDevice &d) { return d.factoryTestLamp(static_cast<KLampType>(2)); }},
        {"factoryTestLamp off", kFactoryTestLampOff,
         [](KNetDevice &d) { return d.factoryTestLamp(static_cast<KLampType>(0)); }},
        {"factoryTestAlarmIn", kFactoryTestAlarmIn, [](KNetDevice &d) { return d.factoryTestAlarmIn(); }},
        {"factoryTestAlarmOut", kFactoryTestAlarmOut, [](KNetDevice &d) { return d.factoryTestAlarmOut(); }},
        {"getFactoryTestWifiSignal", kFactoryTestWifiSignal,
         [](KNetDevice &d) {
             // Unlike the disk row, this one depends on its answer text: a text that the parser
             // refuses would give RetParseFailed instead of RetSuccess.
             KWifiData wifi;
             return d.getFactoryTestWifiSignal(wifi);
         },
         nullptr, true, R"({"Quality":70,"Signal":-50,"Noise":-90})"},
        {"factoryTestMultiSensor", kFactoryTestMultiSensor, [](KNetDevice &d) { return d.factoryTestMultiSensor(); }},
        {"getFactoryTest4gSignal", kFactoryTest4GSignal,
         [](KNetDevice &d) {
             K4GSignal signal;
             return d.getFactoryTest4gSignal(signal);
         },
         nullptr, true, R"({"Signal":5,"Noise":-90})"},
        {"requestVideoIFrame", kRequestVideoIFrame, [](KNetDevice &d) { return d.requestVideoIFrame(0, 1); }},
        {"startTalk", kStartTalk, [](KNetDevice &d) { return d.startTalk(0); }},
        {"stopTalk", kStopTalk, [](KNetDevice &d) { return d.stopTalk(0); }},
        {"sendTalkData", kTalkData,
         [](KNetDevice &d) { return d.sendTalkData(talk, static_cast<int>(sizeof talk - 1), 0); }, nullptr, false},
    };
}

// Tests start with the SDK running and the device not connected, so each one that needs a session
// calls connectDevice itself.
class TavoOperations : public TavoDeviceTest
{
  protected:
    // Sends a request that the device answers and waits for its answer, so
    // that everything sent before it has reached the fake.
    void flushCommandSession()
    {
        camera.setReply(kClearCustomData, FakeReply());
        // A failing ASSERT in here leaves this helper but not the test that called it.
        ASSERT_EQ(device->clearCustomData(), RetSuccess);
    }
};

// Runs the rows before the connect, then takes each through up to three rounds on one session:
// accepted, refused by the camera, and refused by the body builder. A new operation is covered by
// adding its row to operations().
TEST_F(TavoOperations, EveryOperationAsOneTable)
{
    const std::vector<OpCase> cases = operations();

    // Not connected: 3, nothing leaves (there is no session to send on).
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // This has to run before connectDevice. A request that was kept back and sent after the
        // connect would reach the camera ahead of the flush and raise the count of 1 checked
        // below.
        EXPECT_EQ(c.call(*device), RetNotConnected);
    }
    connectDevice();
    flushCommandSession();
    // Only the flush itself reached the camera.
    EXPECT_EQ(camera.received().size(), 1u);

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what earlier rows sent, so that the count of 1 below belongs to this row.
        camera.clearReceived();
        FakeReply ok;
        ok.body = c.answer;
        // Scripted before the call, since the call's result depends on the camera's answer.
        camera.setReply(c.msgId, ok);
        EXPECT_EQ(c.call(*device), RetSuccess);
        // Talk audio returns without an answer, so its message may still be on the way when the
        // call is back; the wait covers that case.
        ASSERT_TRUE(waitForMessages(c.msgId));
        const auto sent = camera.receivedWithId(c.msgId);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].channel, kCommandChannel);
        EXPECT_EQ(sent[0].cookie != 0, c.awaitsReply);

        if (c.awaitsReply) {
            FakeReply refused;
            // A result other than 100 has to become RetDeviceError. The answer text stays valid,
            // so for the readings the failure can come only from the result and not from parsing.
            refused.result = 119;
            refused.body = c.answer;
            camera.setReply(c.msgId, refused);
            EXPECT_EQ(c.call(*device), RetDeviceError);
        }
        if (c.badBody) {
            // The earlier rounds of this row sent the same id, so they have to be dropped before
            // the check that nothing arrives.
            camera.clearReceived();
            EXPECT_EQ(c.badBody(*device), RetBuildFailed);
            // Without this the check below could pass just because a message had not arrived yet.
            flushCommandSession();
            EXPECT_TRUE(camera.receivedWithId(c.msgId).empty());
        }
    }
}

TEST_F(TavoOperations, EveryOperationAnswers13WithoutTheSdk)
{
    connectDevice();
    camera.clearReceived();
    // Released after the connect on purpose: the operations must answer RetNotInited and not
    // RetNotConnected, so the SDK check has to come before the one for a session.
    KNetSdk::Instance()->release();
    for (const OpCase &c : operations()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*device), RetNotInited);
    }
    EXPECT_TRUE(camera.received().empty());
}

TEST_F(TavoOperations, ARecordFlaggingAnOutsideUpgradeRefusesRequests)
{
    connectDevice();
    camera.clearReceived();
    // Changes a copy of the record and writes it back, so that the other fields, such as the
    // protocol bits, keep their values.
    KDevSrchUserData record = device->getUserData();
    record.upgrading = 1;
    device->setUserData(record);
    // The flag shows in the status at once, without a new report from the camera, and the requests
    // below are refused because of it.
    EXPECT_EQ(device->getConnectStatus(), ChannelUpgrading);
    EXPECT_EQ(device->rebootDevice(0), RetNotConnected);
    EXPECT_EQ(device->setQWT(KQwtPara()), RetNotConnected);
    EXPECT_TRUE(camera.receivedWithId(kRebootDevice).empty());
    EXPECT_TRUE(camera.receivedWithId(kSetQwt).empty());
}

TEST_F(TavoOperations, LogTextsOfFailures)
{
    connectDevice();
    // The rows differ in how the text is put together, so each one is compared with a complete log
    // line, spacing included.
    struct Case {
        uint16_t msgId;
        std::function<KRetError(KNetDevice &)> call;
        const char *text; // the whole line after the tag
    };
    // The 3 in the PTZ text is the value of PtzLeft, and 119 is the result that the loop scripts
    // for each row.
    const Case cases[] = {
        {kSetDefaultUser, [](KNetDevice &d) { return d.setDefaultUser(KAccountPara()); }, "set default user err119"},
        {kSetAudioEncoder, [](KNetDevice &d) { return d.setAudioEncoder(KAudioPara()); }, "set audio encoder err 119"},
        {kRebootDevice, [](KNetDevice &d) { return d.rebootDevice(0); }, "reboot err 119"},
        {kPtzControl + PtzLeft, [](KNetDevice &d) { return d.ptzControl(PtzLeft, 1, 0, 0); },
         "ptz ctrl cmd(3) err(119)"},
        {kStartTalk, [](KNetDevice &d) { return d.startTalk(0); }, "start talk err 119"},
        {kRequestVideoIFrame, [](KNetDevice &d) { return d.requestVideoIFrame(0, 0); }, "request i frame err 119"},
    };
    for (const Case &c : cases) {
        // A new capture for each row, so that a line logged for an earlier row cannot satisfy this
        // one.
        LogCapture capture;
        FakeReply refused;
        refused.result = 119;
        camera.setReply(c.msgId, refused);
        EXPECT_EQ(c.call(*device), RetDeviceError);
        EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) ") + QLatin1String(c.text)))
            << qPrintable(capture.joined());
    }
    LogCapture capture;
    // No reply is scripted, because the record is refused before anything is sent; the -1 in the
    // log is the builder's result, not the camera's.
    EXPECT_EQ(device->setVideoOSD(osdWithPosition(99)), RetBuildFailed);
    EXPECT_TRUE(capture.all().contains(QStringLiteral("(tvdvipl) build osd err -1"))) << qPrintable(capture.joined());
}

TEST_F(TavoOperations, ReadingsParseTheAnswer)
{
    connectDevice();

    FakeReply wifi;
    wifi.body = R"({"Quality":70,"Signal":-50,"Noise":-90})";
    camera.setReply(kFactoryTestWifiSignal, wifi);
    KWifiData w;
    EXPECT_EQ(device->getFactoryTestWifiSignal(w), RetSuccess);
    EXPECT_EQ(w.quality, 70);
    EXPECT_EQ(w.signal, -50);
    EXPECT_EQ(w.noise, -90);

    // An answer the parser refuses: 10 for the signal tests...
    LogCapture capture;
    wifi.body = "not json";
    camera.setReply(kFactoryTestWifiSignal, wifi);
    // The camera accepted the request and only its text is unusable, which gives a code of its
    // own, different from RetDeviceError.
    EXPECT_EQ(device->getFactoryTestWifiSignal(w), RetParseFailed);
    EXPECT_TRUE(capture.contains(QStringLiteral("(tvdvipl) parse wifi data err -1")));
    FakeReply signal;
    // This is valid JSON, but it has neither "Signal" nor "Noise", the keys of the answer that the
    // operations table uses for this call.
    signal.body = R"({"signal":0})";
    camera.setReply(kFactoryTest4GSignal, signal);
    K4GSignal s;
    EXPECT_EQ(device->getFactoryTest4gSignal(s), RetParseFailed);
    EXPECT_TRUE(capture.contains(QStringLiteral("(tvdvipl) parse 4g signal err -1")));

    // ... and still 0 for the storage information.
    FakeReply disk;
    disk.body = R"({"Disk":[{"TotalSpace":10,"Status":5}]})";
    camera.setReply(kGetStorageDiskInfo, disk);
    KStorageDisk d;
    EXPECT_EQ(device->getStorageDiskInfo(d), RetSuccess);
    EXPECT_EQ(d.status, 5);
    disk.body = "garbage";
    camera.setReply(kGetStorageDiskInfo, disk);
    // The record is written even so: its status goes from the 5 read before to StorageNoDisk, so a
    // caller has to look at the status and not at the return code.
    EXPECT_EQ(device->getStorageDiskInfo(d), RetSuccess);
    EXPECT_EQ(d.status, StorageNoDisk);

    // An answer longer than the 4096-byte buffer is read only as far as it
    // was copied: a document within the copied part is read...
    disk.body = R"({"Disk":[{"TotalSpace":10,"Status":6}]})" + std::string(6000, ' ');
    // The document takes 39 characters and the rest is spaces, so a cut at 4096 bytes removes
    // nothing but padding.
    camera.setReply(kGetStorageDiskInfo, disk);
    EXPECT_EQ(device->getStorageDiskInfo(d), RetSuccess);
    EXPECT_EQ(d.status, 6);
    // ... and one that goes on past it is cut there, so its disk beyond the
    // cut is never seen.
    disk.body = R"({"Pad":")" + std::string(6000, 'x') + R"(","Disk":[{"TotalSpace":10,"Status":7}]})";
    // The cut falls among the 6000 x's, so the string is never closed and the text no longer
    // parses. As with "garbage", the status goes from 6 to StorageNoDisk while the result stays
    // RetSuccess.
    camera.setReply(kGetStorageDiskInfo, disk);
    EXPECT_EQ(device->getStorageDiskInfo(d), RetSuccess);
    EXPECT_EQ(d.status, StorageNoDisk);
    // Counts the whole test, as nothing was cleared in between: status 5, garbage, status 6 and
    // the answer that was cut.
    EXPECT_EQ(commandMessages(kGetStorageDiskInfo).size(), 4u);
}

// A camera sending malformed encode messages (every 40 ms in the field)
// gets each of their error lines written once; the repeats are counted, and
// a minute later one line says how many were dropped.
TEST_F(TavoOperations, MalformedEncodeFloodIsLoggedOnceThenCounted)
{
    // Static because the clock function below captures nothing, and atomic because a log line may
    // be written on another thread than the one that moves the time on. It counts milliseconds.
    static std::atomic<uint64_t> clock{1000000};
    // Time stands still until the test advances it, so a slow run cannot end the one-minute window
    // early.
    camwire::setLogClock([] { return clock.load(); });
    LogOutputCapture written;
    connectDevice();
    std::mutex seenMutex;
    std::vector<int> seen;
    camera.setReply(kFormatStorageDisk, FakeReply());
    // The format serves as a way to get progress reports back: the function given here records
    // each mark that floodThenMark sends.
    ASSERT_EQ(device->formatStorageDisk([&](int percent) {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(percent);
    }),
              RetSuccess);
    // The session's messages are handled in order: once the format progress
    // sent after them is seen, every encode message before it was handled.
    const auto floodThenMark = [&](int messages, int mark) {
        for (int i = 0; i < messages; ++i)
            camera.sendEncode("{\"Video\":", kCommandChannel);
        // Each call needs a mark of its own. With the same one twice, the wait would be satisfied
        // by the earlier report before the new messages were handled.
        camera.sendDiskFormat(static_cast<uint32_t>(mark), kCommandChannel);
        return camera.waitFor(
            [&] {
                std::lock_guard<std::mutex> lock(seenMutex);
                return !seen.empty() && seen.back() == mark;
            },
            kWaitMs);
    };

    // Of 50 messages the first is logged and 49 are counted, for both of the lines that a
    // malformed message causes.
    ASSERT_TRUE(floodThenMark(50, 1));
    EXPECT_EQ(written.count(QStringLiteral("(kntsdkipl)parse json err")), 1) << qPrintable(written.joined());
    EXPECT_EQ(written.count(QStringLiteral("(kmsgps)throw 1")), 1) << qPrintable(written.joined());

    clock += 60 * 1000;
    // One more message after the minute brings out the summary of the 49 dropped repeats and is
    // itself logged again.
    ASSERT_TRUE(floodThenMark(1, 2));
    EXPECT_EQ(written.count(QStringLiteral("(kntsdkipl)parse json err [repeated 49 more times in 60 s, not logged]")),
              1)
        << qPrintable(written.joined());
    EXPECT_EQ(written.count(QStringLiteral("(kmsgps)throw 1 [repeated 49 more times in 60 s, not logged]")), 1)
        << qPrintable(written.joined());
    // The summary starts with the same text and is counted too: the first line, the summary and
    // the new line make 3.
    EXPECT_EQ(written.count(QStringLiteral("(kntsdkipl)parse json err")), 3) << qPrintable(written.joined());
    EXPECT_EQ(written.count(QStringLiteral("(kmsgps)throw 1")), 3) << qPrintable(written.joined());
    // The clock was set for the log as a whole, not for this capture, so it is taken out again
    // before other tests log.
    camwire::setLogClock(nullptr);
}

TEST_F(TavoOperations, FormatKeepsItsProgressFunctionEvenWhenRefused)
{
    connectDevice();
    std::vector<int> seen;
    std::mutex seenMutex;
    FakeReply refused;
    refused.result = 119;
    camera.setReply(kFormatStorageDisk, refused);
    EXPECT_EQ(device->formatStorageDisk([&](int percent) {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(percent);
    }),
              RetDeviceError);
    // Sent although the format was refused: the 42 arrives only if the device kept the function
    // from the failed call.
    camera.sendDiskFormat(42, kCommandChannel);
    ASSERT_TRUE(camera.waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(seenMutex);
            return !seen.empty();
        },
        kWaitMs));
    // The progress function may run on another thread, so the final comparison takes the lock as
    // well.
    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seen, std::vector<int>{42});
}

TEST_F(TavoOperations, PtzCommandsBodiesAndRange)
{
    connectDevice();
    struct Case {
        // An int and not a KPtzCommand, so that the table can hold values outside the range, such
        // as 20, -1 and 255.
        int command;
        int speed;
        int presetId;
        KRetError result;
        std::string body; // empty: no body
    };
    // Preset bodies end in a NUL that counts towards their length: {"ID":7} is 8 characters, so 9
    // bytes are expected. The name test_002 is fixed and does not follow the preset id.
    const Case cases[] = {
        {PtzStop, 0, 0, RetSuccess, ""},
        {PtzAddPreset, 4, 3, RetSuccess, std::string(R"({"ID":3,"Name":"test_002"})") + '\0'},
        {PtzDeletePreset, 4, 7, RetSuccess, std::string(R"({"ID":7})") + '\0'},
        {PtzCallPreset, 4, 2, RetSuccess, std::string(R"({"ID":2})") + '\0'},
        {PtzTavoOnly, 9, 0, RetSuccess, ""},
        {20, 1, 0, RetInvalidParam, ""},
        {-1, 1, 0, RetInvalidParam, ""},
        {255, 1, 0, RetInvalidParam, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        camera.clearReceived();
        EXPECT_EQ(device->ptzControl(static_cast<KPtzCommand>(c.command), c.speed, c.presetId, 0), c.result);
        if (c.result != RetSuccess) {
            // Nothing at all was sent: the next request is the first message.
            camera.setReply(kClearCustomData, FakeReply());
            ASSERT_EQ(device->clearCustomData(), RetSuccess);
            ASSERT_TRUE(waitForMessages(kClearCustomData));
            EXPECT_EQ(camera.received().size(), 1u);
            continue;
        }
        // The command is part of the message id: PtzLeft, which is 3, goes out as kPtzControl + 3.
        const uint16_t id = static_cast<uint16_t>(kPtzControl + c.command);
        ASSERT_TRUE(waitForMessages(id));
        const auto sent = camera.receivedWithId(id);
        ASSERT_EQ(sent.size(), 1u);
        // The speed travels in the parameter, while the preset id appears only in the body.
        EXPECT_EQ(sent[0].param, static_cast<uint32_t>(c.speed));
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[0].body_len, c.body.size());
    }
}

TEST_F(TavoOperations, OperationsAnsweredAtOnceSendNothing)
{
    // Before any connect, and with the SDK released as well.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // An arbitrary date that the call has to leave as it was, since RetUnsupported comes with
        // no reading.
        QDateTime time(QDate(2001, 2, 3), QTime(4, 5, 6));
        EXPECT_EQ(device->getDeviceTime(time), RetUnsupported);
        EXPECT_EQ(time, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        EXPECT_EQ(device->setVideoQualityHigh(KVideoQualityHigh()), RetSuccess);
        EXPECT_EQ(device->setSystemMaintenance(KSystemMaintenance()), RetSuccess);
        // Unsupported rather than a success that would use up a workbook row.
        EXPECT_EQ(device->setGB28181(KGB28181Para()), RetUnsupported);
        // Pass 0 runs with the SDK started and pass 1 after this release. The same answers in both
        // show that these calls do not depend on the SDK, unlike those that give RetNotInited.
        KNetSdk::Instance()->release();
    }
    // Emptied first, because a plain assignment would construct the new object before destroying
    // the old one.
    sdk.reset();
    sdk = std::make_unique<ScopedTavoSdk>();
    ASSERT_EQ(sdk->result, RetSuccess);
    connectDevice();
    camera.clearReceived();
    EXPECT_EQ(device->setGB28181(KGB28181Para()), RetUnsupported);
    EXPECT_EQ(device->setSystemMaintenance(KSystemMaintenance()), RetSuccess);
    EXPECT_EQ(device->setVideoQualityHigh(KVideoQualityHigh()), RetSuccess);
    camera.setReply(kClearCustomData, FakeReply());
    ASSERT_EQ(device->clearCustomData(), RetSuccess);
    ASSERT_TRUE(waitForMessages(kClearCustomData));
    EXPECT_EQ(camera.received().size(), 1u);
    EXPECT_TRUE(camera.receivedWithId(kSetGb28181).empty());
}

// The three forwarders of KNetDevice whose argument order differs from the
// device's slots deliver each argument to its own field at the camera.
TEST_F(TavoOperations, ForwardersDeliverModeChannelAndCommand)
{
    connectDevice();
    struct Case {
        const char *name;
        std::function<KRetError(KNetDevice &)> call;
        uint16_t msgId;
        uint32_t param;
        std::string body;
    };
    // Every byte differs, so a body of the wrong length or from the wrong place shows up in the
    // comparison.
    static char audio[] = "\x01\x02\x03\x04\x05";
    // The numbers within a call differ, so that swapped arguments change what arrives:
    // sendTalkData(audio, 5, 3) would send 3 bytes instead of 5, and the preset row would show 9
    // as its speed and 6 as its ID.
    const Case cases[] = {
        // mode 1 with channel 0 is the full reset; mode 0 with channel 1 the simple one
        {"resetDevice(1, 0)", [](KNetDevice &d) { return d.resetDevice(1, 0); }, kResetDeviceFull, 0, ""},
        {"resetDevice(0, 1)", [](KNetDevice &d) { return d.resetDevice(0, 1); }, kResetDevice, 0, ""},
        {"sendTalkData(data, 5, 3)", [](KNetDevice &d) { return d.sendTalkData(audio, 5, 3); }, kTalkData, 0,
         std::string(audio, 5)},
        {"sendTalkData(data, 2, 0)", [](KNetDevice &d) { return d.sendTalkData(audio, 2, 0); }, kTalkData, 0,
         std::string(audio, 2)},
        // command, speed, preset id, channel
        {"ptzControl(AddPreset, 6, 9, 1)", [](KNetDevice &d) { return d.ptzControl(PtzAddPreset, 6, 9, 1); },
         kPtzControl + PtzAddPreset, 6, std::string(R"({"ID":9,"Name":"test_002"})") + '\0'},
        {"ptzControl(Right, 7, 0, 3)", [](KNetDevice &d) { return d.ptzControl(PtzRight, 7, 0, 3); },
         kPtzControl + PtzRight, 7, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        camera.clearReceived();
        EXPECT_EQ(c.call(*device), RetSuccess);
        ASSERT_TRUE(waitForMessages(c.msgId));
        // Reads everything received and not just the expected id, so an extra message would fail
        // the row too.
        const auto sent = camera.received();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].msg_id, c.msgId);
        EXPECT_EQ(sent[0].param, c.param);
        EXPECT_EQ(sent[0].body, c.body);
    }
}

TEST_F(TavoOperations, SyncDeviceTimeSendsLocalAndUtcTime)
{
    connectDevice();
    // No reply is scripted here; the fake's answer without one already counts as success.
    ASSERT_EQ(device->syncDeviceTime(), RetSuccess);
    ASSERT_TRUE(waitForMessages(kSetDeviceTime));
    const std::string body = camera.receivedWithId(kSetDeviceTime).at(0).body;
    // Looks for the keys and the opening quote only, because the values depend on when the test
    // runs.
    EXPECT_NE(body.find("\"DateTime\":\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"UTCDateTime\":\""), std::string::npos) << body;
    // The closing NUL is part of the body that is sent, as with the PTZ presets.
    EXPECT_EQ(body.back(), '\0');
}

} // namespace
} // namespace tavo_test
