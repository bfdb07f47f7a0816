// Every request of the MERC device through libmerc to the fake device: what
// reaches the device (command, channel, arguments, body), what a refusal
// gives, the guard in front of every request, and the replies the device
// parses.

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "merc_device_fixture.h"

#include "kmessage_parse.h"

using namespace merc_device_test;

namespace
{

// The body a builder makes, as the device should receive it.
std::string built(const std::function<int(char *, int)> &build)
{
    char buffer[KMessageParse::kBodyBufferSize] = {};
    const int length = build(buffer, sizeof buffer);
    return length > 0 ? std::string(buffer) : std::string("<build failed>");
}

struct Operation {
    const char *name;
    std::function<KRetError(KNetDevice &)> call;
    uint16_t command;
    uint8_t channel;
    int32_t arg1;
    int32_t arg2;
    std::string body;  // the exact body; "*" any non-empty body; "" none
    std::string reply; // the device's JSON answer on success
    const char *failText;
};

std::vector<Operation> operations()
{
    static const KVideoPara video;
    static const KVideoQualityHigh quality;
    static const KAudioPara audio;
    static KOSDPara osd;
    std::strcpy(osd.text, "gate 3");
    static const KQwtPara qwt;
    static const KLampPara lamp;
    static const KImagePara image;
    static KAccountPara account;
    std::strcpy(account.name, "admin");
    std::strcpy(account.password, "n3w-secret");
    static const KSystemPara system;
    static const KSystemMaintenance maintenance;
    static const KGB28181Para gb;
    const std::string sysInfo = R"({"DeviceType":"IPC","SerialNo":"MC0001","CloudID":"C1","DeviceModel":"QC-4MP",)"
                                R"("DeviceModel2":"QC-4MP-B","DeviceName":"IPC"})";
    return {
        {"syncDeviceTime", [](KNetDevice &d) { return d.syncDeviceTime(); }, wire::CmdSetDatetime, 0, 0, 0, "*", "",
         "set datetime err "},
        {"setVideoEncoder", [](KNetDevice &d) { return d.setVideoEncoder(video); }, wire::CmdSetVideo, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildVideo(video, b, s); }), "", "set video err "},
        {"setVideoQualityHigh", [](KNetDevice &d) { return d.setVideoQualityHigh(quality); }, wire::CmdSetVideo, 0, 0,
         0, built([](char *b, int s) { return KMessageParse::buildVideoQualityHigh(quality, b, s); }), "",
         "set video quality err "},
        {"setAudioEncoder", [](KNetDevice &d) { return d.setAudioEncoder(audio); }, wire::CmdSetAudio, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildAudio(audio, b, s); }), "", "set audio err "},
        {"setVideoOSD", [](KNetDevice &d) { return d.setVideoOSD(osd); }, wire::CmdSetVideoOsd, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildOSD(osd, true, b, s); }), "", "set video osd err "},
        {"setQWT", [](KNetDevice &d) { return d.setQWT(qwt); }, wire::CmdSetQwt, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildQwt(qwt, b, s); }), "", "set qwt err "},
        {"setLamp", [](KNetDevice &d) { return d.setLamp(lamp); }, wire::CmdSetLamp, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildLamp(lamp, b, s); }), "", "set lamp err "},
        {"setVideoColor", [](KNetDevice &d) { return d.setVideoColor(image); }, wire::CmdSetVideoColor, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildImage(image, b, s); }), "", "set video color err "},
        {"setDefaultUser", [](KNetDevice &d) { return d.setDefaultUser(account); }, wire::CmdSetDefaultUser, 0, 0, 0,
         "*", "", "set default user err "},
        {"setSystem", [](KNetDevice &d) { return d.setSystem(system); }, wire::CmdSetSystemInfo, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildSystem(system, b, s); }), "", "set system info err "},
        {"setSystemMaintenance", [](KNetDevice &d) { return d.setSystemMaintenance(maintenance); },
         wire::CmdSetAutoMaintain, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildSystemMaintenance(maintenance, b, s); }), "",
         "set auto maintain err "},
        {"setGB28181", [](KNetDevice &d) { return d.setGB28181(gb); }, wire::CmdSetGb28181, 0, 0, 0,
         built([](char *b, int s) { return KMessageParse::buildGB28181(gb, b, s); }), "", "set gb28181 err "},
        {"rebootDevice", [](KNetDevice &d) { return d.rebootDevice(0); }, wire::CmdReboot, 0, 0, 0, "", "",
         "reboot err "},
        {"resetDevice(mode 1, channel 0)", [](KNetDevice &d) { return d.resetDevice(1, 0); }, wire::CmdReset, 0, 1, 0,
         "", "", "reset err "},
        {"clearCustomData", [](KNetDevice &d) { return d.clearCustomData(); }, wire::CmdClearCustom, 0, 0, 0, "", "",
         "clear custom err "},
        {"getDeviceTime",
         [](KNetDevice &d) {
             QDateTime t;
             const KRetError r = d.getDeviceTime(t);
             if (r == RetSuccess) {
                 EXPECT_EQ(t, QDateTime(QDate(2024, 1, 5), QTime(8, 30, 0), Qt::UTC));
             }
             return r;
         },
         wire::CmdGetDatetime, 0, 0, 0, "", R"({"UTCDateTime":"2024-01-05 08:30:00"})", "get datetime err "},
        {"getStorageDiskInfo",
         [](KNetDevice &d) {
             KStorageDisk disk;
             const KRetError r = d.getStorageDiskInfo(disk);
             if (r == RetSuccess) {
                 EXPECT_EQ(disk.status, 5);
             }
             return r;
         },
         wire::CmdGetStorageDiskInfo, 0, 0, 0, "", R"({"Disk":[{"TotalSpace":10,"Status":5}]})", "get sd info err "},
        {"formatStorageDisk", [](KNetDevice &d) { return d.formatStorageDisk([](int) {}); }, wire::CmdFormatStorageDisk,
         0, 0, 0, "", "", "fmt sd err "},
        {"factoryTestMic", [](KNetDevice &d) { return d.factoryTestMic(); }, wire::CmdFactoryTestMic, 0, 1, 0, "", "",
         "factory test mic err "},
        {"factoryTestSpeaker", [](KNetDevice &d) { return d.factoryTestSpeaker(); }, wire::CmdFactoryTestSpeaker, 0, 0,
         0, "", "", "factory test speaker err "},
        {"factoryTestIRCut", [](KNetDevice &d) { return d.factoryTestIRCut(1); }, wire::CmdFactoryTestIrCut, 0, 1, 0,
         "", "", "factory test ircut err "},
        {"factoryTestLamp", [](KNetDevice &d) { return d.factoryTestLamp(static_cast<KLampType>(2)); },
         wire::CmdFactoryTestLamp, 0, 2, 0, "", "", "factory test lamp err "},
        {"getFactoryTestWifiSignal",
         [](KNetDevice &d) {
             KWifiData wifi;
             const KRetError r = d.getFactoryTestWifiSignal(wifi);
             if (r == RetSuccess) {
                 EXPECT_EQ(wifi.signal, -50);
             }
             return r;
         },
         wire::CmdGetWifiStrength, 0, 0, 0, "", R"({"Quality":70,"Signal":-50,"Noise":-90})", "get wifi strength err "},
        {"factoryTestMultiSensor", [](KNetDevice &d) { return d.factoryTestMultiSensor(); },
         wire::CmdFactoryTestSwitchSensor, 0, 0, 0, "", "", "factory test switch sensor err "},
        {"getFactoryTest4gSignal",
         [](KNetDevice &d) {
             K4GSignal signal;
             const KRetError r = d.getFactoryTest4gSignal(signal);
             if (r == RetSuccess) {
                 EXPECT_EQ(signal.noise, -90);
             }
             return r;
         },
         wire::CmdGetCellularStrength, 0, 0, 0, "", R"({"Signal":5,"Noise":-90})", "get cellular err "},
        {"ptzControl(up, speed 5)", [](KNetDevice &d) { return d.ptzControl(PtzUp, 5, 0, 0); }, wire::CmdPtzControl, 0,
         1, 5, "", "", "ptz ctrl cmd(1) err("},
        {"ptzControl(add preset 7)", [](KNetDevice &d) { return d.ptzControl(static_cast<KPtzCommand>(16), 0, 7, 0); },
         wire::CmdPtzAddPreset, 0, 0, 0, built([](char *b, int s) { return KMessageParse::buildPtz(16, 7, b, s); }), "",
         "ptz ctrl cmd(16) err("},
        {"ptzControl(delete preset 7)",
         [](KNetDevice &d) { return d.ptzControl(static_cast<KPtzCommand>(17), 0, 7, 0); }, wire::CmdPtzDeletePreset, 0,
         0, 0, built([](char *b, int s) { return KMessageParse::buildPtz(17, 7, b, s); }), "", "ptz ctrl cmd(17) err("},
        {"ptzControl(call preset 7)", [](KNetDevice &d) { return d.ptzControl(static_cast<KPtzCommand>(18), 0, 7, 0); },
         wire::CmdPtzCallPreset, 0, 0, 0, built([](char *b, int s) { return KMessageParse::buildPtz(18, 7, b, s); }),
         "", "ptz ctrl cmd(18) err("},
        {"startTalk", [](KNetDevice &d) { return d.startTalk(0); }, wire::CmdTalkStart, 0, 0, 0, "", "",
         "talk start err "},
        {"stopTalk", [](KNetDevice &d) { return d.stopTalk(0); }, wire::CmdTalkStop, 0, 0, 0, "", "", "talk stop err "},
        {"requestVideoIFrame(0, 1)", [](KNetDevice &d) { return d.requestVideoIFrame(0, 1); },
         wire::CmdLiveRequestIFrame, 0, 1, 0, "", "", "request i frame failed err "},
        {"getSystemInfo",
         [](KNetDevice &d) {
             KDevSrchUserData info;
             const KRetError r = d.getSystemInfo(0, info);
             if (r == RetSuccess) {
                 EXPECT_STREQ(info.DeviceModel2, "QC-4MP-B");
             }
             return r;
         },
         wire::CmdGetSystemInfo, 0, 0, 0, "", sysInfo, "get system info err "},
    };
}

} // namespace

TEST_F(MercDeviceTest, EveryRequestReachesTheDeviceAndARefusalGives11)
{
    connectDevice();
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        FakeMercDevice::Script ok;
        ok.reply = op.reply;
        fake_->script(op.command, ok);
        fake_->clearReceived();
        EXPECT_EQ(op.call(device_), RetSuccess);
        FakeMercDevice::Received got;
        ASSERT_TRUE(lastRequest(op.command, got));
        EXPECT_EQ(fake_->received().size(), 1u) << "one request per operation";
        EXPECT_EQ(got.channel, op.channel);
        EXPECT_EQ(got.arg1, op.arg1);
        EXPECT_EQ(got.arg2, op.arg2);
        if (op.body == "*") {
            EXPECT_FALSE(got.body.empty());
            EXPECT_EQ(got.bytes.size(), got.body.size() + 1) << "the body goes with its NUL";
        } else {
            EXPECT_EQ(got.body, op.body);
        }

        FakeMercDevice::Script refused;
        refused.result = 101;
        fake_->script(op.command, refused);
        LogCapture log;
        EXPECT_EQ(op.call(device_), RetDeviceError);
        const QString expected =
            QStringLiteral("(mcdvipl) ") + QString::fromUtf8(op.failText) +
            (QString::fromUtf8(op.failText).endsWith('(') ? QStringLiteral("101)") : QStringLiteral("101"));
        EXPECT_TRUE(log.contains(expected)) << qPrintable(log.joined());
        EXPECT_EQ(device_.getConnectStatus(), ChannelConnected) << "a refusal leaves the connection";
    }
}

TEST_F(MercDeviceTest, RequestsOutsideAConnectionSendNothing)
{
    // Not connected yet: 3 for each, with the handle and status logged.
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        LogCapture log;
        EXPECT_EQ(op.call(device_), RetNotConnected);
        EXPECT_TRUE(log.contains(QStringLiteral("status=0"))) << qPrintable(log.joined());
    }
    // Connected, then disconnected: the handle is gone, still 3.
    connectDevice();
    device_.disconnect();
    EXPECT_EQ(device_.getConnectStatus(), ChannelDisconnected);
    fake_->clearReceived();
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(device_), RetNotConnected);
    }
    EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), RetNotConnected) << "no handle after a disconnect";
    // SDK released: 13 before anything else.
    KNetSdkImpl::instance()->release();
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        LogCapture log;
        EXPECT_EQ(op.call(device_), RetNotInited);
        EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) sdk not inited")));
    }
    EXPECT_TRUE(fake_->received().empty());
}

TEST_F(MercDeviceTest, AlarmPortTestsAreUnsupportedAndPtzOutsideItsCommandsSendsNothing)
{
    EXPECT_EQ(device_.factoryTestAlarmIn(), RetUnsupported) << "not connected";
    connectDevice();
    EXPECT_EQ(device_.factoryTestAlarmIn(), RetUnsupported);
    EXPECT_EQ(device_.factoryTestAlarmOut(), RetUnsupported);

    struct PtzCase {
        int command;
        KRetError result;
    };
    for (const PtzCase &c : {PtzCase{19, RetSuccess}, PtzCase{20, RetInvalidParam}, PtzCase{-1, RetInvalidParam},
                             PtzCase{255, RetInvalidParam}}) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(device_.ptzControl(static_cast<KPtzCommand>(c.command), 1, 1, 0), c.result);
    }
    // Nothing reached the device; a request after them is the first one.
    EXPECT_EQ(device_.rebootDevice(0), RetSuccess);
    ASSERT_TRUE(fake_->waitReceived(1, 2000));
    ASSERT_EQ(fake_->received().size(), 1u);
    EXPECT_EQ(fake_->received()[0].command, wire::CmdReboot);
}

TEST_F(MercDeviceTest, RepliesThatDoNotParse)
{
    connectDevice();
    struct ReplyCase {
        const char *name;
        uint16_t command;
        const char *reply;
        std::function<KRetError()> call;
        KRetError result;
        const char *log; // expected log text, or null
    };
    KDevSrchUserData info;
    std::strcpy(info.DeviceModel, "untouched");
    const std::vector<ReplyCase> cases = {
        {"device time", wire::CmdGetDatetime, R"({"UTCDateTime":"yesterday"})",
         [&] {
             QDateTime t;
             return device_.getDeviceTime(t);
         },
         RetUnsupported, nullptr},
        {"storage", wire::CmdGetStorageDiskInfo, "garbage",
         [&] {
             KStorageDisk d;
             return device_.getStorageDiskInfo(d);
         },
         RetSuccess, nullptr},
        {"wifi", wire::CmdGetWifiStrength, R"({"Quality":70})",
         [&] {
             KWifiData w;
             return device_.getFactoryTestWifiSignal(w);
         },
         RetParseFailed, "(mcdvipl) parse wifi data err "},
        {"cellular", wire::CmdGetCellularStrength, R"({"signal":0})",
         [&] {
             K4GSignal s;
             return device_.getFactoryTest4gSignal(s);
         },
         RetParseFailed, "(mcdvipl) parse cellular signal err "},
        {"system info without DeviceModel2", wire::CmdGetSystemInfo, R"({"SerialNo":"X","DeviceModel":"old"})",
         [&] { return device_.getSystemInfo(0, info); }, RetUnsupported, nullptr},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMercDevice::Script s;
        s.reply = c.reply;
        fake_->script(c.command, s);
        LogCapture log;
        EXPECT_EQ(c.call(), c.result);
        if (c.log) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << qPrintable(log.joined());
        }
    }
    EXPECT_STREQ(info.DeviceModel, "untouched");
}

TEST_F(MercDeviceTest, FormatProgressReachesTheStoredFunction)
{
    connectDevice();
    std::atomic<int> last{-1};
    EXPECT_EQ(device_.formatStorageDisk([&last](int percent) { last = percent; }), RetSuccess);
    fake_->sendDiskFormat(40);
    EXPECT_TRUE(waitUntil([&] { return last == 40; }));
    // Refused while offline: the stored function stays.
    device_.disconnect();
    EXPECT_EQ(device_.formatStorageDisk([&last](int) { last = -2; }), RetNotConnected);
    connectDevice();
    fake_->sendDiskFormat(70);
    EXPECT_TRUE(waitUntil([&] { return last == 70; })) << last;
}

TEST_F(MercDeviceTest, OsdTextFollowsTheFirmwareVersion)
{
    KOSDPara osd;
    osd.textEnable = 1;
    std::strcpy(osd.text, "\xe9\x97\xa8 3"); // a CJK character, then ASCII
    struct Case {
        const char *version;
        bool utf8;
    };
    for (const Case &c : {Case{"V1.09.45", true}, Case{"V1.09.44", false}}) {
        SCOPED_TRACE(c.version);
        device_.setUserData(mercRecord(c.version));
        connectDevice();
        fake_->clearReceived();
        char expected[KMessageParse::kBodyBufferSize] = {};
        const int length = KMessageParse::buildOSD(osd, c.utf8, expected, sizeof expected);
        if (length <= 0) {
            // No GBK codec on this system: the body cannot be built.
            EXPECT_EQ(device_.setVideoOSD(osd), RetBuildFailed);
        } else {
            EXPECT_EQ(device_.setVideoOSD(osd), RetSuccess);
            FakeMercDevice::Received got;
            ASSERT_TRUE(lastRequest(wire::CmdSetVideoOsd, got));
            EXPECT_EQ(got.body, std::string(expected));
        }
        device_.disconnect();
        ASSERT_TRUE(fake_->waitLoggedIn(0, 2000));
    }
}
