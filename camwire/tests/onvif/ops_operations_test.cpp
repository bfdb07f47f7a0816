// Every operation of the ONVIF service client against a fake camera: the
// request it sends (SOAP action), the service address it goes to, its
// time-out and what it reads back.
#include <QDateTime>
#include <QStringList>

#include <functional>

#include "onvif_devicemgmt_settings.h"
#include "ops_test_support.h"

using namespace ops_test;
using quillet::test::FakeOnvifAuth;

namespace
{

// Runs the client's operations against the fake camera and compares three things: the value that
// comes back, the requests the server logged and the exchanges recorded with address and time-out.
// A table describes the normal case of each operation, and one loop checks all its entries. Most
// operations need the addresses that discoverServices collects first; one test leaves that out to
// show the client without them. The later tests replace single answers with faults, incomplete or
// unreadable text, or change the default password.
struct Sent {
    std::string action;
    const char *path;
    int timeoutMs;
};

struct OperationCase {
    const char *name;
    // Turns whatever the operation returns into one string, so that booleans, lists and structures
    // fit the same table. A boolean success becomes "1".
    std::function<QString(OnvifDevice &)> run;
    // The requests in the order they must arrive; one operation may send several.
    std::vector<Sent> sent;
    QString result;
};

// The separator keeps empty or shifted fields visible in a failure message.
QString joined(const QStringList &parts)
{
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST_F(OpsFixture, EachOperationSendsItsRequestToItsServiceWithItsTimeOut)
{
    using namespace quillet::test;
    // Without this step the media, imaging and PTZ operations would have no address and send
    // nothing.
    discoverServices();
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 8, 7), Qt::UTC);
    const std::vector<OperationCase> cases = {
        {"getCapabilities",
         [](OnvifDevice &d) { return QString::number(d.getCapabilities()); },
         {{"GetCapabilities", kServicesDevicePath, 1500}},
         "1"},
        {"getServices",
         [](OnvifDevice &d) { return QString::number(d.getServices()); },
         {{"GetServices", kServicesDevicePath, 1500}},
         "1"},
        {"getDeviceInfo",
         [](OnvifDevice &d) {
             const OnvifDeviceInfo info = d.getDeviceInfo();
             return joined({info.manufacturer, info.model, info.firmwareVersion, info.serialNumber, info.hardwareId});
         },
         {{"GetDeviceInformation", kServicesDevicePath, 1500}},
         "Acme|C-100|1.2.3|SN0001|HW-7"},
        {"getProfiles",
         [](OnvifDevice &d) {
             const auto profiles = d.getProfiles();
             // The token is read in a later statement than the profiles, so the state after the
             // call is what gets compared.
             return joined({QString::number(profiles.size()), d.currentProfileToken()});
         },
         {{"GetProfiles", kServicesMediaPath, 4500}},
         "2|Profile_1"},
        {"getStreamUri",
         [](OnvifDevice &d) { return d.getStreamUri(QStringLiteral("Profile_1")); },
         {{"GetStreamUri", kServicesMediaPath, 1500}},
         "rtsp://127.0.0.1:554/media/chn/1"},
        {"getVideoSources",
         [](OnvifDevice &d) {
             const auto sources = d.getVideoSources();
             // The size is checked before indexing, so a short list fails the comparison instead
             // of being read past its end.
             return sources.size() == 2 ? joined({sources[0].token, QString::number(sources[0].width),
                                                  QString::number(sources[0].sharpness), sources[1].token})
                                        : QString();
         },
         {{"GetVideoSources", kServicesMediaPath, 1500}},
         "VideoSource_1|1920|80|VideoSource_2"},
        {"getImageOption",
         [](OnvifDevice &d) {
             OnvifImageSetting setting;
             // The result goes into the caller's structure. The values compared are the first
             // minimum and the last maximum of the four ranges, so a shift between the ranges
             // would show.
             d.getImageOption(QStringLiteral("VideoSource_1"), setting);
             return joined({QString::number(setting.brightnessMin), QString::number(setting.sharpnessMax)});
         },
         {{"GetOptions", kServicesImagingPath, 1500}},
         "1|103"},
        {"getImageSetting",
         [](OnvifDevice &d) {
             OnvifImageSetting setting;
             d.getImageSetting(QStringLiteral("VideoSource_1"), setting);
             return joined({QString::number(setting.brightness), QString::number(setting.sharpness)});
         },
         {{"GetImagingSettings", kServicesImagingPath, 1500}},
         "40|43"},
        // The picture flag sends the generic request to the imaging service.
        {"setImageSetting",
         [](OnvifDevice &d) { return QString::number(d.setImageSetting(QStringLiteral("VideoSource_1"), {})); },
         {{"SetImagingSettings", kServicesImagingPath, 2000}},
         "1"},
        {"getPresets",
         [](OnvifDevice &d) {
             const auto presets = d.getPresets(QStringLiteral("Profile_1"));
             // The negative, fractional y checks that sign and decimals survive the conversion.
             return presets.size() == 2 ? joined({presets[0].name, QString::number(presets[0].y), presets[1].name})
                                        : QString();
         },
         {{"GetPresets", kServicesPtzPath, 3500}},
         "door|-0.25|ptz1"},
        {"ptzControl",
         [](OnvifDevice &d) { return QString::number(d.ptzControl(3, QStringLiteral("Profile_1"), 0.5, 0, 0)); },
         {{"ContinuousMove", kServicesPtzPath, 1500}},
         "1"},
        {"ptzPreset",
         [](OnvifDevice &d) {
             // Action 0 with a preset token is the call that has to become GotoPreset.
             return QString::number(d.ptzPreset(0, QStringLiteral("Profile_1"), QStringLiteral("1")));
         },
         {{"GotoPreset", kServicesPtzPath, 1500}},
         "1"},
        {"getSnapshotUri",
         [](OnvifDevice &d) { return d.getSnapshotUri(QStringLiteral("Profile_1")).section(QLatin1Char('/'), 3); },
         {{"GetSnapshotUri", kServicesMediaPath, 1500}},
         "snapshot/1.jpg"},
        {"snapImage",
         [](OnvifDevice &d) { return QString::number(d.snapImage(QStringLiteral("Profile_1")).isNull()); },
         {{"GetSnapshotUri", kServicesMediaPath, 1500}, {"GET /snapshot/1.jpg", kServicesSnapshotPath, 1500}},
         "1"},
        {"systemReboot",
         [](OnvifDevice &d) { return d.systemReboot(); },
         {{"SystemReboot", kServicesDevicePath, 2000}},
         "Message:Rebooting"},
        {"getNtp",
         [](OnvifDevice &d) { return d.getNtp(); },
         {{"GetNTP", kServicesDevicePath, 2000}},
         "DNSname:pool.example"},
        {"setNtp",
         [](OnvifDevice &d) { return QString::number(d.setNtp(QStringLiteral("10.0.0.1"), true)); },
         {{"SetNTP", kServicesDevicePath, 2000}},
         "1"},
        {"getDateTime",
         [](OnvifDevice &d) { return d.getDateTime(); },
         {{"GetSystemDateAndTime", kServicesDevicePath, 2000}},
         "2024-05-02 04:04:05 CST-8"},
        {"setDateTime",
         [when](OnvifDevice &d) { return QString::number(d.setDateTime(when)); },
         {{"SetSystemDateAndTime", kServicesDevicePath, 2000}},
         "1"},
        {"getNetConfig",
         [](OnvifDevice &d) {
             const OnvifNetConfig c = d.getNetConfig();
             return joined({c.hostName, c.gateway, c.dns, c.dnsDhcp, c.interfaceName, c.mac, c.ip, c.dhcp, c.mask});
         },
         {{"GetHostname", kServicesDevicePath, 2000},
          {"GetNetworkDefaultGateway", kServicesDevicePath, 2000},
          {"GetDNS", kServicesDevicePath, 2000},
          {"GetNetworkInterfaces", kServicesDevicePath, 2000}},
         "cam-17|192.168.5.1|192.168.5.53|true|eth0|00:11:22:33:44:55|192.168.5.20|false|255.255.254.0"},
        {"setNetConfig",
         [](OnvifDevice &d) { return QString::number(d.setNetConfig(OnvifNetConfig())); },
         {{"SetHostname", kServicesDevicePath, 2000},
          {"SetNetworkDefaultGateway", kServicesDevicePath, 2000},
          {"SetDNS", kServicesDevicePath, 2000},
          {"SetNetworkInterfaces", kServicesDevicePath, 2000}},
         "1"},
    };
    // The snapshot answer is no picture here; the picture cases are in the
    // snapshot tests.
    for (const OperationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs still hold the discovery or the case before, and the checks below count from
        // index 0, so both have to be emptied before the operation runs.
        server.clearReceived();
        exchanges().clear();
        EXPECT_EQ(c.run(*device), c.result);
        const auto received = server.received();
        // The sizes must match before the loop, which indexes both logs by the expected list. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(received.size(), c.sent.size());
        ASSERT_EQ(exchanges().size(), c.sent.size());
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(received[i].action, c.sent[i].action);
            EXPECT_EQ(received[i].path, c.sent[i].path);
            // The server sees only the path; the recorded exchange also shows that host and port
            // were right.
            EXPECT_EQ(exchanges()[i].address, url(c.sent[i].path));
            // Time-outs differ by operation, for example 4500 for getProfiles but 1500 for
            // getStreamUri, so a shared default would fail here.
            EXPECT_EQ(exchanges()[i].timeoutMs, c.sent[i].timeoutMs);
        }
    }
}

TEST_F(OpsFixture, WithoutServiceAddressesNothingIsSentAndResultsAreEmpty)
{
    // discoverServices was not called, so the device knows no media, imaging or PTZ address. Each
    // call has to notice this itself and return its empty value.
    EXPECT_TRUE(device->getProfiles().isEmpty());
    EXPECT_TRUE(device->getStreamUri(QStringLiteral("Profile_1")).isEmpty());
    EXPECT_TRUE(device->getVideoSources().isEmpty());
    EXPECT_TRUE(device->getPresets(QStringLiteral("Profile_1")).isEmpty());
    EXPECT_FALSE(device->ptzControl(1, QStringLiteral("Profile_1"), 0, 0, 0));
    EXPECT_FALSE(device->ptzPreset(3, QStringLiteral("Profile_1")));
    EXPECT_TRUE(device->getSnapshotUri(QStringLiteral("Profile_1")).isEmpty());
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    OnvifImageSetting setting;
    // A value set beforehand tells an untouched structure from one that was reset to 0.
    setting.brightness = 7;
    device->getImageSetting(QStringLiteral("VideoSource_1"), setting);
    EXPECT_EQ(setting.brightness, 7);
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(OpsFixture, CapabilitiesWithoutPtzEmptyThePtzAddress)
{
    discoverServices();
    // The address must be there first, or finding it empty later would show nothing.
    ASSERT_FALSE(device->getPtzAddr().isEmpty());
    // The last argument leaves PTZ out of the answer.
    server.addAnswer("GetCapabilities", quillet::test::servicesGetCapabilities(server.url(""), false));
    EXPECT_TRUE(device->getCapabilities());
    // A successful answer without PTZ clears the old address instead of keeping it. The media
    // address, which the answer does contain, stays usable.
    EXPECT_TRUE(device->getPtzAddr().isEmpty());
    EXPECT_EQ(device->getMediaAddr(), url(quillet::test::kServicesMediaPath));
    EXPECT_EQ(device->getOnvifAddr(), deviceUrl());
}

TEST_F(OpsFixture, AnHttpErrorWithAFaultReportsTheOperationAndGivesTheEmptyResult)
{
    discoverServices();
    quillet::test::FakeOnvifAnswer fault;
    // The status is an error, but the body is still a SOAP fault that the client can read and
    // report.
    fault.status = 500;
    fault.body =
        quillet::test::FakeOnvifServer::envelope("<s:Fault><s:Reason><s:Text>no</s:Text></s:Reason></s:Fault>");
    server.addAnswer("GetNTP", fault);
    server.addAnswer("GetProfiles", fault);
    EXPECT_TRUE(device->getNtp().isEmpty());
    EXPECT_TRUE(device->getProfiles().isEmpty());
    // One error for each failed call, in call order, so the first belongs to getNtp.
    ASSERT_EQ(signalTexts.errors.size(), 2);
    // Only the start is compared: the operation's own flag, which tells a reader of the errors
    // which call failed.
    EXPECT_TRUE(signalTexts.errors[0].startsWith(QStringLiteral("获取NTP -> 错误标识: ")));
    EXPECT_TRUE(signalTexts.errors[1].startsWith(QStringLiteral("获取媒体文件 -> 错误标识: ")));
}

TEST_F(OpsFixture, AGenericAnswerWithoutItsKeysGivesTheFirstKey)
{
    server.addAnswer("GetNTP", quillet::test::servicesEmptyResponse("tds", "GetNTPResponse"));
    // The response element was there but held none of the keys, so the result is the first key
    // with no value. It is not empty, unlike the result after a fault, so a caller testing isEmpty
    // would take it for an answer.
    EXPECT_EQ(device->getNtp(), QStringLiteral("DNSname:"));
}

// A SOAP Fault (whatever the HTTP status), an answer that is no XML, and for
// a setting an answer without its response element are failures; a Fault is
// reported with the operation's flag.
TEST_F(OpsFixture, AFaultOrAnUnreadableAnswerIsAFailure)
{
    using quillet::test::FakeOnvifAnswer;
    using quillet::test::FakeOnvifServer;
    struct Answer {
        const char *name;
        int status;
        std::string body;
        // Set for an answer that is a failure only to operations that insist on their own response
        // element.
        bool settingsOnly;
        // Whether the failure must also raise an error signal; here only faults do.
        bool reported;
    };
    const std::string fault = FakeOnvifServer::envelope(
        "<s:Fault><s:Code><s:Value>s:Receiver</s:Value><s:Subcode><s:Value>ter:Action</s:Value></s:Subcode>"
        "</s:Code><s:Reason><s:Text xml:lang=\"en\">not now</s:Text></s:Reason></s:Fault>");
    // Complete, this is well-formed. The cut_short case keeps the first half, where elements are
    // still open, so it cannot be parsed.
    const std::string answer = FakeOnvifServer::envelope("<tds:SetNTPResponse/>");
    const Answer answers[] = {
        {"fault_with_200", 200, fault, false, true},
        {"fault_with_500", 500, fault, false, true},
        {"not_xml", 200, "OK", false, false},
        {"cut_short", 200, answer.substr(0, answer.size() / 2), false, false},
        {"another_response", 200, quillet::test::servicesEmptyResponse("tds", "GetNTPResponse"), true, false},
    };
    struct Operation {
        const char *name;
        const char *action;
        // Marks the operations that also get the answer with a foreign response element.
        bool setting;
        // Has to give false for each bad answer and true for the proper one. For getServices it
        // also gives true when the media address is gone, so one false proves both that the call
        // failed and that the address was kept.
        std::function<bool(OnvifDevice &)> succeeds;
    };
    const Operation operations[] = {
        {"setNtp", "SetNTP", true, [](OnvifDevice &d) { return d.setNtp(QStringLiteral("pool.example")); }},
        {"setDateTime", "SetSystemDateAndTime", true,
         [](OnvifDevice &d) { return d.setDateTime(QDateTime::currentDateTimeUtc()); }},
        {"setImageSetting", "SetImagingSettings", true,
         [](OnvifDevice &d) { return d.setImageSetting(QStringLiteral("VideoSource_1"), {}); }},
        {"ptzControl", "ContinuousMove", false,
         [](OnvifDevice &d) { return d.ptzControl(3, QStringLiteral("Profile_1"), 0.5, 0, 0); }},
        {"ptzPreset", "GotoPreset", false,
         [](OnvifDevice &d) { return d.ptzPreset(0, QStringLiteral("Profile_1"), QStringLiteral("1")); }},
        {"getServices", "GetServices", false,
         // A refused answer also keeps the addresses learnt before.
         [](OnvifDevice &d) { return d.getServices() || d.getMediaAddr().isEmpty(); }},
        {"systemReboot", "SystemReboot", false, [](OnvifDevice &d) { return !d.systemReboot().isEmpty(); }},
    };
    // The PTZ and imaging operations need their addresses here, or the check for exactly one
    // request would fail.
    discoverServices();
    for (const Operation &operation : operations) {
        for (const Answer &a : answers) {
            // The foreign response is tried on settings only. Three settings with five answers and
            // four other operations with four make 31 combinations.
            if (a.settingsOnly && !operation.setting)
                continue;
            SCOPED_TRACE(testing::Message() << operation.name << " answered " << a.name);
            FakeOnvifAnswer reply;
            reply.status = a.status;
            reply.body = a.body;
            server.addAnswer(operation.action, reply);
            server.clearReceived();
            // The list of errors grows through the whole test, so only the difference to this
            // count belongs to the current answer.
            const int errorsBefore = signalTexts.errors.size();
            EXPECT_FALSE(operation.succeeds(*device));
            // Exactly one request: a failed answer must not make the client send the operation
            // again.
            ASSERT_EQ(server.receivedCount(), 1u);
            EXPECT_EQ(server.received()[0].action, operation.action);
            // Checks both directions: a fault must add an error, and an unreadable or foreign
            // answer must fail without adding one.
            EXPECT_EQ(signalTexts.errors.size() > errorsBefore, a.reported);
        }
        // Puts the proper answers back. The same call then has to succeed, which shows that the
        // failures came from the answers and not from the arguments, and the next operation starts
        // from a working camera.
        quillet::test::addServicesAnswers(server);
        EXPECT_TRUE(operation.succeeds(*device)) << operation.name << " with its own answer";
    }
}

TEST_F(OpsFixture, ANewDeviceUsesAdminTheDefaultPasswordSettingAndCst8)
{
    // No user, password or zone is given, so what is read next are the initial values.
    OnvifDevice fresh;
    EXPECT_EQ(fresh.currentUserName(), QStringLiteral("admin"));
    EXPECT_EQ(fresh.currentTimeZone(), QStringLiteral("CST-8"));
    SignalTexts texts;
    // Watching starts before the first request, so that the password checks at the end cover the
    // signals of the whole exchange.
    texts.watch(&fresh);
    fresh.setOnvifAddr(deviceUrl());

    // The camera accepts only a token made from the default password.
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "580371");
    EXPECT_TRUE(fresh.getServices());
    ASSERT_EQ(server.receivedCount(), 1u);
    // The server has checked the token itself, so the success above does not rest on a camera that
    // accepts anything.
    EXPECT_TRUE(server.received()[0].wsSecurityOk);

    // A changed setting reaches the next new device, not this one.
    OnvifServiceSettings::setDefaultUserPwd(QStringLiteral("site-Secret-9"));
    // Has to be created after the setting changed, because a device takes the default password
    // when it is made.
    OnvifDevice changed;
    changed.setOnvifAddr(deviceUrl());
    texts.watch(&changed);
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "site-Secret-9");
    EXPECT_TRUE(changed.getServices());
    // The older device still uses the former password, which the camera no longer accepts.
    EXPECT_FALSE(fresh.getServices());
    // The setting is shared by the whole process, so it must be put back, or devices made by later
    // tests would start with the changed password.
    OnvifServiceSettings::setDefaultUserPwd(QStringLiteral("580371"));

    // Both devices report into the same collector, so these two checks cover the accepted and the
    // refused requests: no signal text may contain a password.
    EXPECT_FALSE(texts.anyContains(QStringLiteral("580371")));
    EXPECT_FALSE(texts.anyContains(QStringLiteral("site-Secret-9")));
}
