// Reply readers: canned answers of ONVIF devices in, records out.
#include <gtest/gtest.h>

#include <cstdlib>

#include "onvif_query.h"

namespace
{

const char *const kRootOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
                              " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
                              " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
                              " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
                              " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
                              " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
                              " xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\""
                              " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Body>";
const char *const kRootClose = "</s:Body></s:Envelope>";

QByteArray answer(const QByteArray &inner)
{
    return QByteArray(kRootOpen) + inner + kRootClose;
}

// ---- probe matches ----

struct ProbeCase {
    const char *name;
    QByteArray xml;
    const char *sender;
    const char *onvifAddr;
    const char *ip;
    const char *deviceName;
    const char *location;
    const char *hardware;
};

QByteArray probeMatch(const QByteArray &xaddrs, const QByteArray &scopes = "")
{
    return answer("<d:ProbeMatches><d:ProbeMatch><d:Scopes>" + scopes + "</d:Scopes>" + xaddrs +
                  "</d:ProbeMatch></d:ProbeMatches>");
}

const ProbeCase kProbeCases[] = {
    {"ipv6_first",
     probeMatch("<d:XAddrs>http://[fe80::20]/onvif/device_service http://192.168.1.20/onvif/device_service</d:XAddrs>"),
     "192.168.1.20", "http://192.168.1.20/onvif/device_service", "192.168.1.20", "", "", ""},
    {"sender_is_text_containment", probeMatch("<d:XAddrs>http://192.168.1.20/onvif/device_service</d:XAddrs>"),
     "192.168.1.2", "http://192.168.1.20/onvif/device_service", "192.168.1.20", "", "", ""},
    {"several_addresses_picks_sender",
     probeMatch("<d:XAddrs>http://10.0.0.5/a http://198.18.0.2:8080/onvif/device_service</d:XAddrs>"), "198.18.0.2",
     "http://198.18.0.2:8080/onvif/device_service", "198.18.0.2", "", "", ""},
    {"no_part_has_sender", probeMatch("<d:XAddrs>http://10.0.0.5/a http://10.0.0.6/b</d:XAddrs>"), "198.18.0.2",
     "http://10.0.0.5/a http://10.0.0.6/b", "10.0.0.5", "", "", ""},
    {"empty_sender_takes_first", probeMatch("<d:XAddrs>http://10.0.0.5/a http://10.0.0.6/b</d:XAddrs>"), "",
     "http://10.0.0.5/a", "10.0.0.5", "", "", ""},
    {"no_xaddrs", probeMatch(""), "10.0.0.5", "", "", "", "", ""},
    {"two_xaddrs", probeMatch("<d:XAddrs>http://10.0.0.5/a</d:XAddrs><d:XAddrs>http://10.0.0.5/b</d:XAddrs>"),
     "10.0.0.5", "", "", "", "", ""},
    {"ipv6_only", probeMatch("<d:XAddrs>http://[fe80::20]/onvif/device_service</d:XAddrs>"), "", "", "", "", "", ""},
    {"scopes",
     probeMatch("<d:XAddrs>http://10.0.0.5/a</d:XAddrs>",
                "onvif://www.onvif.org/name/Cam1 onvif://www.onvif.org/location/Hall "
                "onvif://www.onvif.org/hardware/IPC-9 onvif://www.onvif.org/type/video"),
     "10.0.0.5", "http://10.0.0.5/a", "10.0.0.5", "Cam1", "Hall", "IPC-9"},
    {"scope_with_percent20_is_cut",
     probeMatch("<d:XAddrs>http://10.0.0.5/a</d:XAddrs>", "onvif://www.onvif.org/name/Front%20Door"), "10.0.0.5",
     "http://10.0.0.5/a", "10.0.0.5", "Front", "", ""},
    {"default_namespace_only",
     "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body>"
     "<ProbeMatches xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><ProbeMatch>"
     "<XAddrs>http://10.0.0.5/a</XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>",
     "10.0.0.5", "", "", "", "", ""},
};

class ProbeMatchReader : public testing::TestWithParam<ProbeCase>
{
};

TEST_P(ProbeMatchReader, FillsDeviceInfo)
{
    const ProbeCase &c = GetParam();
    OnvifQuery query;
    ASSERT_TRUE(query.setData(c.xml, QString()));
    OnvifDeviceInfo info;
    query.getProbeMatch(info, QString::fromLatin1(c.sender));
    EXPECT_EQ(info.onvifAddr.toStdString(), c.onvifAddr);
    EXPECT_EQ(info.ip.toStdString(), c.ip);
    EXPECT_EQ(info.name.toStdString(), c.deviceName);
    EXPECT_EQ(info.location.toStdString(), c.location);
    EXPECT_EQ(info.hardware.toStdString(), c.hardware);
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeMatchReader, testing::ValuesIn(kProbeCases),
                         [](const testing::TestParamInfo<ProbeCase> &info) { return std::string(info.param.name); });

TEST(OnvifQuery, NotXmlFails)
{
    OnvifQuery query;
    EXPECT_FALSE(query.setData("not <xml", QString()));
    EXPECT_FALSE(query.setData(QByteArray(), QString()));
    EXPECT_FALSE(query.setData(answer(""), "/nonexistent/answer.xml"));
}

// ---- hostile answers ----

QByteArray nested(int depth, bool closed)
{
    QByteArray xml = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    if (closed) {
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
    }
    return xml;
}

struct HostileCase {
    const char *name;
    QByteArray xml;
    bool accepted;
};

const HostileCase kHostileCases[] = {
    {"nested_to_the_limit", nested(OnvifQuery::kMaxDepth, true), true},
    {"one_level_deeper", nested(OnvifQuery::kMaxDepth + 1, true), false},
    {"two_thousand_levels", nested(2000, true), false},
    {"at_the_size_limit", "<a>" + QByteArray(OnvifQuery::kMaxBytes - 7, 'x') + "</a>", true},
    {"over_the_size_limit", "<a>" + QByteArray(OnvifQuery::kMaxBytes - 6, 'x') + "</a>", false},
    {"document_type_declaration", "<!DOCTYPE a [<!ENTITY e \"<b><b><b/></b></b>\">]><a>&e;</a>", false},
};

class HostileAnswers : public testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileAnswers, AreRefusedBeforeTheTreeIsBuilt)
{
    const HostileCase &c = GetParam();
    OnvifQuery query;
    EXPECT_EQ(query.setData(c.xml, QString()), c.accepted);
    EXPECT_EQ(query.document().isNull(), !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileAnswers, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

// Sixty thousand open elements overflow the stack of a recursive parse. Read
// in a child process, so that a parse that is not bounded fails this test
// instead of ending the whole run.
TEST(OnvifQuery, SixtyThousandLevelsEndNoProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray deep = nested(60000, false);
    EXPECT_EXIT(
        {
            OnvifQuery query;
            std::_Exit(query.setData(deep, QString()) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(OnvifQuery, PrefixesComeFromTheRoot)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer(""), QString()));
    EXPECT_EQ(query.schemaPrefix(), "tt");
    EXPECT_EQ(query.devicePrefix(), "tds");
    EXPECT_EQ(query.mediaPrefix(), "trt");
    EXPECT_EQ(query.ptzPrefix(), "tptz");
    EXPECT_EQ(query.eventsPrefix(), "tev");
    EXPECT_EQ(query.addressingPrefix(), "wsa5");
    EXPECT_EQ(query.discoveryPrefix(), "d");
    EXPECT_EQ(query.notificationPrefix(), "");
}

// ---- service addresses ----

TEST(OnvifQuery, CapabilitiesSortAddressesByKeyword)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<tds:GetCapabilitiesResponse><tds:Capabilities>"
                                     "<tt:Device><tt:XAddr>http://10.0.0.5/onvif/device_service</tt:XAddr></tt:Device>"
                                     "<tt:Events><tt:XAddr>http://10.0.0.5/event_service</tt:XAddr></tt:Events>"
                                     "<tt:Imaging><tt:XAddr>http://10.0.0.5/imaging</tt:XAddr></tt:Imaging>"
                                     "<tt:Media><tt:XAddr>http://media-host/onvif/image_service</tt:XAddr></tt:Media>"
                                     "<tt:PTZ><tt:XAddr>http://10.0.0.5/onvif/ptz_service</tt:XAddr></tt:PTZ>"
                                     "<tt:Analytics><tt:XAddr>http://10.0.0.5/onvif/analytics</tt:XAddr></tt:Analytics>"
                                     "</tds:Capabilities></tds:GetCapabilitiesResponse>"),
                              QString()));
    const OnvifServiceAddr addr = query.getCapabilities();
    EXPECT_EQ(addr.device, "http://10.0.0.5/onvif/device_service");
    EXPECT_EQ(addr.events, "http://10.0.0.5/onvif/event_service") << "normalised";
    EXPECT_EQ(addr.imaging, "") << "\"imaging\" holds none of the keywords";
    EXPECT_EQ(addr.media, "http://media-host/onvif/image_service") << "host name with media wins";
    EXPECT_EQ(addr.ptz, "http://10.0.0.5/onvif/ptz_service");
    EXPECT_EQ(addr.analytics, "http://10.0.0.5/onvif/analytics");
    EXPECT_EQ(addr.media2, "");
}

TEST(OnvifQuery, ServicesPairNamespacesWithAddresses)
{
    OnvifQuery query;
    ASSERT_TRUE(
        query.setData(answer("<tds:GetServicesResponse>"
                             "<tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl</tds:Namespace>"
                             "<tds:XAddr>http://10.0.0.5/onvif/device_service</tds:XAddr></tds:Service>"
                             "<tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace>"
                             "<tds:XAddr>http://10.0.0.5/media2</tds:XAddr></tds:Service>"
                             "<tds:Service><tds:Namespace>http://www.onvif.org/ver20/ptz/wsdl</tds:Namespace>"
                             "<tds:XAddr>http://10.0.0.5/onvif/ptz</tds:XAddr></tds:Service>"
                             "<tds:Service><tds:Namespace>http://www.onvif.org/ver10/deviceIO/wsdl</tds:Namespace>"
                             "<tds:XAddr>http://10.0.0.5/onvif/io</tds:XAddr></tds:Service>"
                             "</tds:GetServicesResponse>"),
                      QString()));
    const OnvifServiceAddr addr = query.getServices();
    EXPECT_EQ(addr.device, "http://10.0.0.5/onvif/device_service");
    EXPECT_EQ(addr.media2, "http://10.0.0.5/onvif/media2");
    EXPECT_EQ(addr.ptz, "http://10.0.0.5/onvif/ptz");
    EXPECT_EQ(addr.media, "");
}

TEST(OnvifQuery, ServicesWithUnevenListsGiveNothing)
{
    QByteArray inner = "<tds:GetServicesResponse>";
    for (int i = 0; i < 4; ++i)
        inner += "<tds:Namespace>http://www.onvif.org/ver10/device/wsdl</tds:Namespace>";
    for (int i = 0; i < 3; ++i)
        inner += "<tds:XAddr>http://10.0.0.5/onvif/device_service</tds:XAddr>";
    inner += "</tds:GetServicesResponse>";
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer(inner), QString()));
    const OnvifServiceAddr addr = query.getServices();
    EXPECT_TRUE(addr.device.isEmpty() && addr.media.isEmpty() && addr.media2.isEmpty() && addr.imaging.isEmpty() &&
                addr.events.isEmpty() && addr.analytics.isEmpty() && addr.ptz.isEmpty());
}

struct FixCase {
    const char *in;
    const char *out;
};

class FixAddr : public testing::TestWithParam<FixCase>
{
};

TEST_P(FixAddr, InsertsOnvifAsFourthPart)
{
    QString addr = QString::fromLatin1(GetParam().in);
    OnvifQuery::fixAddr(addr);
    EXPECT_EQ(addr.toStdString(), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Table, FixAddr,
                         testing::Values(FixCase{"", ""}, FixCase{"http://h/onvif/x", "http://h/onvif/x"},
                                         FixCase{"http://h/x", "http://h/onvif/x"},
                                         FixCase{"http://h/a/b", "http://h/onvif/a/b"},
                                         FixCase{"http://h", "http://h/onvif"}, FixCase{"h/x", "h/x"},
                                         FixCase{"nohost", "nohost"}));

// ---- device information ----

TEST(OnvifQuery, DeviceInfoSkipsRepeatedFields)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<tds:GetDeviceInformationResponse>"
                                     "<tds:Manufacturer>Acme</tds:Manufacturer><tds:Model>M1</tds:Model>"
                                     "<tds:Model>M2</tds:Model><tds:FirmwareVersion>1.2</tds:FirmwareVersion>"
                                     "<tds:SerialNumber>SN9</tds:SerialNumber><tds:HardwareId>HW3</tds:HardwareId>"
                                     "</tds:GetDeviceInformationResponse>"),
                              QString()));
    OnvifDeviceInfo info;
    info.model = "kept";
    query.getDeviceInfo(info);
    EXPECT_EQ(info.manufacturer, "Acme");
    EXPECT_EQ(info.model, "kept");
    EXPECT_EQ(info.firmwareVersion, "1.2");
    EXPECT_EQ(info.serialNumber, "SN9");
    EXPECT_EQ(info.hardwareId, "HW3");
}

// ---- media ----

QByteArray profile(const char *token, int limits)
{
    QByteArray ptz;
    for (int i = 0; i < limits; ++i)
        ptz += "<tt:Min>-" + QByteArray::number(i + 1) + "</tt:Min><tt:Max>" + QByteArray::number(i + 1) + "</tt:Max>";
    return QByteArray("<trt:Profiles token=\"") + token + "\" fixed=\"true\"><tt:Name>" + token +
           "-name</tt:Name><tt:PTZConfiguration>" + ptz + "</tt:PTZConfiguration></trt:Profiles>";
}

TEST(OnvifQuery, ProfilesTakeLimitsOnlyInThrees)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<trt:GetProfilesResponse>" + profile("P3", 3) + profile("P2", 2) +
                                     profile("P4", 4) + "<trt:Profiles/></trt:GetProfilesResponse>"),
                              QString()));
    const QList<OnvifProfileInfo> profiles = query.getProfiles();
    ASSERT_EQ(profiles.size(), 4);
    EXPECT_EQ(profiles[0].token, "P3");
    EXPECT_EQ(profiles[0].name, "P3-name");
    EXPECT_EQ(profiles[0].fixed, "true");
    EXPECT_DOUBLE_EQ(profiles[0].xMin, -1);
    EXPECT_DOUBLE_EQ(profiles[0].yMin, -2);
    EXPECT_DOUBLE_EQ(profiles[0].zMin, -3);
    EXPECT_DOUBLE_EQ(profiles[0].xMax, 1);
    EXPECT_DOUBLE_EQ(profiles[0].yMax, 2);
    EXPECT_DOUBLE_EQ(profiles[0].zMax, 3);
    for (int i : {1, 2}) {
        EXPECT_DOUBLE_EQ(profiles[i].xMin, 0) << i;
        EXPECT_DOUBLE_EQ(profiles[i].zMax, 0) << i;
    }
    EXPECT_EQ(profiles[3].token, "");
    EXPECT_EQ(profiles[3].name, "");
}

TEST(OnvifQuery, UrisAndAddress)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://10.0.0.5/s1</tt:Uri>"
                                     "</trt:MediaUri></trt:GetStreamUriResponse>"
                                     "<wsa5:Address>http://10.0.0.5/pull/1</wsa5:Address>"),
                              QString()));
    EXPECT_EQ(query.getStreamUri(), "rtsp://10.0.0.5/s1");
    EXPECT_EQ(query.getSnapshotUri(), "rtsp://10.0.0.5/s1");
    EXPECT_EQ(query.getAddress(), "http://10.0.0.5/pull/1");
}

TEST(OnvifQuery, WithoutSchemaPrefixNothingIsRead)
{
    OnvifQuery query;
    ASSERT_TRUE(
        query.setData("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                      "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"><s:Body>"
                      "<trt:GetStreamUriResponse><trt:MediaUri>"
                      "<tt:Uri xmlns:tt=\"http://www.onvif.org/ver10/schema\">rtsp://x</tt:Uri></trt:MediaUri>"
                      "</trt:GetStreamUriResponse>"
                      "<trt:Profiles token=\"A\"><tt:Name xmlns:tt=\"http://www.onvif.org/ver10/schema\">n</tt:Name>"
                      "</trt:Profiles></s:Body></s:Envelope>",
                      QString()));
    EXPECT_EQ(query.getStreamUri(), "");
    const QList<OnvifProfileInfo> profiles = query.getProfiles();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].name, "");
    OnvifImageSetting setting;
    query.getImageSetting(setting);
    EXPECT_DOUBLE_EQ(setting.brightness, 0);
}

TEST(OnvifQuery, VideoSources)
{
    OnvifQuery query;
    ASSERT_TRUE(
        query.setData(answer("<trt:GetVideoSourcesResponse>"
                             "<trt:VideoSources token=\"V1\"><tt:Framerate>25</tt:Framerate>"
                             "<tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
                             "<tt:Imaging><tt:Brightness>50</tt:Brightness><tt:ColorSaturation>40"
                             "</tt:ColorSaturation><tt:Contrast>30</tt:Contrast><tt:Sharpness>20"
                             "</tt:Sharpness></tt:Imaging></trt:VideoSources>"
                             "<trt:VideoSources token=\"V2\"><tt:Framerate>12.5</tt:Framerate>"
                             "<tt:Resolution><tt:Width>640</tt:Width></tt:Resolution></trt:VideoSources>"
                             "</trt:GetVideoSourcesResponse>"),
                      QString()));
    const QList<OnvifVideoSource> sources = query.getVideoSources();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].token, "V1");
    EXPECT_DOUBLE_EQ(sources[0].framerate, 25);
    EXPECT_EQ(sources[0].width, 1920);
    EXPECT_EQ(sources[0].height, 1080);
    EXPECT_DOUBLE_EQ(sources[0].brightness, 50);
    EXPECT_DOUBLE_EQ(sources[0].colorSaturation, 40);
    EXPECT_DOUBLE_EQ(sources[0].contrast, 30);
    EXPECT_DOUBLE_EQ(sources[0].sharpness, 20);
    EXPECT_DOUBLE_EQ(sources[1].framerate, 12.5);
    EXPECT_EQ(sources[1].width, 0) << "a resolution needs both children";
    EXPECT_DOUBLE_EQ(sources[1].brightness, 0);
}

// ---- imaging ----

TEST(OnvifQuery, ImageOptionRanges)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<timg:GetOptionsResponse xmlns:timg=\"x\"><timg:ImagingOptions>"
                                     "<tt:Brightness><tt:Min>1</tt:Min><tt:Max>99</tt:Max></tt:Brightness>"
                                     "<tt:Contrast><tt:Min>5</tt:Min></tt:Contrast>"
                                     "</timg:ImagingOptions></timg:GetOptionsResponse>"),
                              QString()));
    OnvifImageSetting setting;
    setting.brightness = 7;
    query.getImageOption(setting);
    EXPECT_DOUBLE_EQ(setting.brightness, 7) << "values untouched";
    EXPECT_DOUBLE_EQ(setting.brightnessMin, 1);
    EXPECT_DOUBLE_EQ(setting.brightnessMax, 99);
    EXPECT_DOUBLE_EQ(setting.contrastMin, 5);
    EXPECT_DOUBLE_EQ(setting.contrastMax, 0) << "present without Max";
    EXPECT_DOUBLE_EQ(setting.colorSaturationMin, 0) << "absent";
    EXPECT_DOUBLE_EQ(setting.colorSaturationMax, 255);
    EXPECT_DOUBLE_EQ(setting.sharpnessMax, 255);
}

TEST(OnvifQuery, ImageSettingValues)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<timg:GetImagingSettingsResponse xmlns:timg=\"x\"><timg:ImagingSettings>"
                                     "<tt:Brightness>60</tt:Brightness><tt:Contrast>45.5</tt:Contrast>"
                                     "</timg:ImagingSettings></timg:GetImagingSettingsResponse>"),
                              QString()));
    OnvifImageSetting setting;
    setting.brightnessMax = 100;
    query.getImageSetting(setting);
    EXPECT_DOUBLE_EQ(setting.brightness, 60);
    EXPECT_DOUBLE_EQ(setting.contrast, 45.5);
    EXPECT_DOUBLE_EQ(setting.colorSaturation, 0);
    EXPECT_DOUBLE_EQ(setting.brightnessMax, 100) << "ranges untouched";
}

// ---- PTZ ----

TEST(OnvifQuery, Presets)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer("<tptz:GetPresetsResponse>"
                                     "<tptz:Preset token=\"1\"><tt:Name>Door</tt:Name><tt:PTZPosition>"
                                     "<tt:PanTilt x=\"0.5\" y=\"-0.25\"/><tt:Zoom x=\"0.75\"/></tt:PTZPosition>"
                                     "</tptz:Preset>"
                                     "<tptz:Preset token=\"2\"><tt:PTZPosition><tt:PanTilt x=\"0.5\" y=\"0.5\"/>"
                                     "</tt:PTZPosition></tptz:Preset>"
                                     "</tptz:GetPresetsResponse>"),
                              QString()));
    const QList<OnvifPresetInfo> presets = query.getPresets();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].token, "1");
    EXPECT_EQ(presets[0].name, "Door");
    EXPECT_DOUBLE_EQ(presets[0].x, 0.5);
    EXPECT_DOUBLE_EQ(presets[0].y, -0.25);
    EXPECT_DOUBLE_EQ(presets[0].z, 0.75);
    EXPECT_EQ(presets[1].name, "ptz1");
    EXPECT_DOUBLE_EQ(presets[1].x, 0);
    EXPECT_DOUBLE_EQ(presets[1].y, 0);
    EXPECT_DOUBLE_EQ(presets[1].z, 0);
}

// ---- events ----

struct EventCase {
    const char *name;
    QByteArray inner;
    OnvifEventInfo expected;
};

const QByteArray kMessage = "<tt:Message><tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" "
                            "Value=\"VS1\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"true\"/>"
                            "</tt:Data></tt:Message>";

const EventCase kEventCases[] = {
    {"full",
     "<tev:PullMessagesResponse><tev:TerminationTime>2026-12-17T10:00:00Z</tev:TerminationTime>" + kMessage +
         "</tev:PullMessagesResponse>",
     {"2026-12-17T10:00:00Z", "VideoSourceConfigurationToken", "VS1", "IsMotion", "true"}},
    {"two_messages_keep_only_time",
     "<tev:PullMessagesResponse><tev:TerminationTime>T</tev:TerminationTime>" + kMessage + kMessage +
         "</tev:PullMessagesResponse>",
     {"T", "", "", "", ""}},
    {"no_termination_time",
     "<tev:PullMessagesResponse>" + kMessage + "</tev:PullMessagesResponse>",
     {"", "", "", "", ""}},
    {"no_notification", "<tds:GetSystemDateAndTimeResponse/>", {"", "", "", "", ""}},
};

class EventReader : public testing::TestWithParam<EventCase>
{
};

TEST_P(EventReader, FillsEventInfo)
{
    OnvifQuery query;
    ASSERT_TRUE(query.setData(answer(GetParam().inner), QString()));
    const OnvifEventInfo event = query.getEventInfo();
    const OnvifEventInfo &e = GetParam().expected;
    EXPECT_EQ(event.terminationTime, e.terminationTime);
    EXPECT_EQ(event.sourceName, e.sourceName);
    EXPECT_EQ(event.sourceValue, e.sourceValue);
    EXPECT_EQ(event.dataName, e.dataName);
    EXPECT_EQ(event.dataValue, e.dataValue);
}

INSTANTIATE_TEST_SUITE_P(Table, EventReader, testing::ValuesIn(kEventCases),
                         [](const testing::TestParamInfo<EventCase> &info) { return std::string(info.param.name); });

// ---- raw readers ----

struct RawCase {
    const char *name;
    QByteArray xml;
    const char *argument;
    const char *tagValue;
    const char *value;
    const char *valueBetween;
};

const RawCase kRawCases[] = {
    {"plain_tag", "<r><tt:Enabled>true</tt:Enabled></r>", "tt:Enabled", "true", "true", "true"},
    {"tag_with_attributes", "<r><tt:Item a=\"1\">x</tt:Item></r>", "tt:Item", "-1", "a=\"1\">x", "a=\"1\">x"},
    {"name_once", "<r><tt:Item/></r>", "tt:Item", "-1", "-1", "-1"},
    {"absent", "<r><a>1</a></r>", "tt:Missing", "-1", "-1", "-1"},
    {"empty_value", "<r><v></v></r>", "v", "", "", "-1"},
};

class RawReaders : public testing::TestWithParam<RawCase>
{
};

TEST_P(RawReaders, CutTextOutOfTheBytes)
{
    const RawCase &c = GetParam();
    OnvifQuery query;
    ASSERT_TRUE(query.setData(c.xml, QString()));
    EXPECT_EQ(query.getTagValue(c.argument).toStdString(), c.tagValue);
    EXPECT_EQ(query.getValue(c.argument).toStdString(), c.value);
    EXPECT_EQ(query.getValueBetween(c.argument).toStdString(), c.valueBetween);
}

INSTANTIATE_TEST_SUITE_P(Table, RawReaders, testing::ValuesIn(kRawCases),
                         [](const testing::TestParamInfo<RawCase> &info) { return std::string(info.param.name); });

TEST(OnvifQuery, ElementAndChildText)
{
    OnvifQuery query;
    ASSERT_TRUE(
        query.setData(answer("<tds:X><tt:Name>a</tt:Name></tds:X><tds:X><tt:Name>b</tt:Name></tds:X>"), QString()));
    EXPECT_EQ(query.getElementText("Name", "tt"), "a");
    EXPECT_EQ(query.getElementText("Nope", "tt"), "");
    const QDomElement second = query.document().elementsByTagName("tds:X").at(1).toElement();
    EXPECT_EQ(query.getChildText(second, "Name"), "b");
}

} // namespace
