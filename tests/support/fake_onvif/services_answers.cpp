/*
 * Builds the XML answers of a fake ONVIF camera by joining strings, and registers them with a
 * FakeOnvifServer. Each builder writes one response element and passes it through
 * FakeOnvifServer::envelope, which supplies the surrounding message. The builders keep no state,
 * so their output depends on their arguments and the constants in the text. addServicesAnswers
 * ties them together: it takes the server's own address, puts it into the service addresses and
 * stores one finished text per operation name. Since the texts are made at that moment, the
 * server's address must be final before the call.
 */
#include "services_answers.h"

#include <utility>
#include <vector>

#include "fake_onvif_server.h"

namespace quillet::test
{

namespace
{

// Wraps a value in one element: ("tt:Name", "eth0") gives <tt:Name>eth0</tt:Name>. The name is
// used for both the opening and the closing tag, so it can't carry attributes; elements with a
// token are written out by hand. The value goes in verbatim, so callers pass text that is already
// valid XML content.
std::string item(const std::string &name, const std::string &value)
{
    return "<" + name + ">" + value + "</" + name + ">";
}

std::string xaddr(const std::string &base, const char *path)
{
    return base + path;
}

} // namespace

// Lists one Service element per table entry, in table order. This answer carries the imaging and
// events addresses, which servicesGetCapabilities leaves out.
std::string servicesGetServices(const std::string &base, bool withPtz)
{
    // The pair keeps the path as a bare pointer, which is enough because the path constants point
    // at string literals that live as long as the program.
    std::vector<std::pair<std::string, const char *>> services{
        {"http://www.onvif.org/ver10/device/wsdl", kServicesDevicePath},
        {"http://www.onvif.org/ver10/media/wsdl", kServicesMediaPath},
        {"http://www.onvif.org/ver20/imaging/wsdl", kServicesImagingPath},
        {"http://www.onvif.org/ver10/events/wsdl", kServicesEventsPath}};
    // PTZ comes last, so the four other services keep their places whether or not the camera has
    // PTZ.
    if (withPtz)
        services.emplace_back("http://www.onvif.org/ver20/ptz/wsdl", kServicesPtzPath);
    std::string body = "<tds:GetServicesResponse>";
    for (const auto &service : services) {
        // The version is the same 2.60 for each service, whatever its namespace says; a client
        // that needs to tell services apart has to go by the namespace.
        body += "<tds:Service>" + item("tds:Namespace", service.first) +
                item("tds:XAddr", xaddr(base, service.second)) +
                "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    }
    body += "</tds:GetServicesResponse>";
    return FakeOnvifServer::envelope(body);
}

// Older way to find the services, with one named element per service instead of a namespace. Only
// Device, Media and, on request, PTZ appear, so a client that relies on this answer alone learns
// no imaging or events address.
std::string servicesGetCapabilities(const std::string &base, bool withPtz)
{
    std::string body = "<tds:GetCapabilitiesResponse><tds:Capabilities>";
    body += "<tt:Device>" + item("tt:XAddr", xaddr(base, kServicesDevicePath)) + "</tt:Device>";
    body += "<tt:Media>" + item("tt:XAddr", xaddr(base, kServicesMediaPath)) + "</tt:Media>";
    if (withPtz)
        body += "<tt:PTZ>" + item("tt:XAddr", xaddr(base, kServicesPtzPath)) + "</tt:PTZ>";
    body += "</tds:Capabilities></tds:GetCapabilitiesResponse>";
    return FakeOnvifServer::envelope(body);
}

// The five values all differ, so a client that mixes up two fields shows it in a plain comparison.
// The adjacent literals join into one text with no whitespace between the elements.
std::string servicesGetDeviceInformation()
{
    return FakeOnvifServer::envelope("<tds:GetDeviceInformationResponse>"
                                     "<tds:Manufacturer>Acme</tds:Manufacturer><tds:Model>C-100</tds:Model>"
                                     "<tds:FirmwareVersion>1.2.3</tds:FirmwareVersion>"
                                     "<tds:SerialNumber>SN0001</tds:SerialNumber>"
                                     "<tds:HardwareId>HW-7</tds:HardwareId>"
                                     "</tds:GetDeviceInformationResponse>");
}

// Two profiles that differ in token and name, so tests can check both the order and the choice of
// a profile. They carry no encoder or source configuration, which a client must accept as absent.
std::string servicesGetProfiles()
{
    return FakeOnvifServer::envelope(
        "<trt:GetProfilesResponse>"
        "<trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>mainStream</tt:Name></trt:Profiles>"
        "<trt:Profiles token=\"Profile_2\" fixed=\"true\"><tt:Name>subStream</tt:Name></trt:Profiles>"
        "</trt:GetProfilesResponse>");
}

// The address is copied into the XML as it stands, so an ampersand between query parameters has to
// arrive as &amp;.
std::string servicesGetStreamUri(const std::string &uri)
{
    return FakeOnvifServer::envelope("<trt:GetStreamUriResponse><trt:MediaUri>" + item("tt:Uri", uri) +
                                     "</trt:MediaUri></trt:GetStreamUriResponse>");
}

// Same layout as the stream address answer; only the response element's name differs, and the same
// rule about ampersands holds.
std::string servicesGetSnapshotUri(const std::string &uri)
{
    return FakeOnvifServer::envelope("<trt:GetSnapshotUriResponse><trt:MediaUri>" + item("tt:Uri", uri) +
                                     "</trt:MediaUri></trt:GetSnapshotUriResponse>");
}

// The first source's values are 50, 60, 70 and 80, none of which occurs in
// servicesGetImagingSettings, so a test can tell which answer a value came from. The token
// VideoSource_1 is also the source named by the notification in servicesPullMessages.
std::string servicesGetVideoSources()
{
    return FakeOnvifServer::envelope(
        "<trt:GetVideoSourcesResponse>"
        "<trt:VideoSources token=\"VideoSource_1\"><tt:Framerate>25</tt:Framerate>"
        "<tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
        "<tt:Imaging><tt:Brightness>50</tt:Brightness><tt:ColorSaturation>60</tt:ColorSaturation>"
        "<tt:Contrast>70</tt:Contrast><tt:Sharpness>80</tt:Sharpness></tt:Imaging></trt:VideoSources>"
        "<trt:VideoSources token=\"VideoSource_2\"><tt:Framerate>15</tt:Framerate>"
        "<tt:Resolution><tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution></trt:VideoSources>"
        "</trt:GetVideoSourcesResponse>");
}

// Each range is shifted by one from the one before, from 1..100 for brightness to 4..103 for
// sharpness, so limits assigned to the wrong setting are noticed.
std::string servicesGetOptions()
{
    return FakeOnvifServer::envelope("<timg:GetOptionsResponse><timg:ImagingOptions>"
                                     "<tt:Brightness><tt:Min>1</tt:Min><tt:Max>100</tt:Max></tt:Brightness>"
                                     "<tt:ColorSaturation><tt:Min>2</tt:Min><tt:Max>101</tt:Max></tt:ColorSaturation>"
                                     "<tt:Contrast><tt:Min>3</tt:Min><tt:Max>102</tt:Max></tt:Contrast>"
                                     "<tt:Sharpness><tt:Min>4</tt:Min><tt:Max>103</tt:Max></tt:Sharpness>"
                                     "</timg:ImagingOptions></timg:GetOptionsResponse>");
}

// The values 40 to 43 are distinct and lie inside the matching ranges of servicesGetOptions, for
// example sharpness 43 within 4..103. Keep them inside if either answer changes.
std::string servicesGetImagingSettings()
{
    return FakeOnvifServer::envelope("<timg:GetImagingSettingsResponse><timg:ImagingSettings>"
                                     "<tt:Brightness>40</tt:Brightness><tt:ColorSaturation>41</tt:ColorSaturation>"
                                     "<tt:Contrast>42</tt:Contrast><tt:Sharpness>43</tt:Sharpness>"
                                     "</timg:ImagingSettings></timg:GetImagingSettingsResponse>");
}

// The first preset has a name and a full position, with a negative tilt to exercise the sign. The
// second has nothing but its token, so a client must cope with a missing name and position.
std::string servicesGetPresets()
{
    return FakeOnvifServer::envelope(
        "<tptz:GetPresetsResponse>"
        "<tptz:Preset token=\"1\"><tt:Name>door</tt:Name><tt:PTZPosition>"
        "<tt:PanTilt x=\"0.5\" y=\"-0.25\"/><tt:Zoom x=\"0.1\"/></tt:PTZPosition></tptz:Preset>"
        "<tptz:Preset token=\"2\"></tptz:Preset>"
        "</tptz:GetPresetsResponse>");
}

// The prefix has to be one that the envelope declares, otherwise the element belongs to no known
// namespace.
std::string servicesEmptyResponse(const std::string &prefix, const std::string &response)
{
    return FakeOnvifServer::envelope("<" + prefix + ":" + response + "></" + prefix + ":" + response + ">");
}

// The fields are written as plain numbers without padding, so month 5 becomes "5" and not "05",
// and no range is checked. The time zone is only reported: it doesn't shift the UTC fields.
std::string servicesGetSystemDateAndTime(const std::string &tz, int year, int month, int day, int hour, int minute,
                                         int second)
{
    // Both time blocks come from this one helper, so they have the same layout and differ only in
    // their numbers.
    auto dateTime = [](int y, int mo, int d, int h, int mi, int s) {
        return "<tt:Date>" + item("tt:Year", std::to_string(y)) + item("tt:Month", std::to_string(mo)) +
               item("tt:Day", std::to_string(d)) + "</tt:Date><tt:Time>" + item("tt:Hour", std::to_string(h)) +
               item("tt:Minute", std::to_string(mi)) + item("tt:Second", std::to_string(s)) + "</tt:Time>";
    };
    // The local time is fixed at 9 September 1999, 09:09:09. A client that reads LocalDateTime in
    // place of UTCDateTime ends up decades off instead of a few hours, which a test can't miss.
    return FakeOnvifServer::envelope(
        "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
        "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
        "<tt:TimeZone>" +
        item("tt:TZ", tz) + "</tt:TimeZone><tt:UTCDateTime>" + dateTime(year, month, day, hour, minute, second) +
        "</tt:UTCDateTime><tt:LocalDateTime>" + dateTime(1999, 9, 9, 9, 9, 9) +
        "</tt:LocalDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>");
}

std::string servicesGetHostname(const std::string &name)
{
    return FakeOnvifServer::envelope("<tds:GetHostnameResponse><tds:HostnameInformation>"
                                     "<tt:FromDHCP>false</tt:FromDHCP>" +
                                     item("tt:Name", name) + "</tds:HostnameInformation></tds:GetHostnameResponse>");
}

std::string servicesGetGateway(const std::string &gateway)
{
    return FakeOnvifServer::envelope("<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>" +
                                     item("tt:IPv4Address", gateway) +
                                     "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>");
}

// fromDhcp changes only the flag. The server address stands under DNSManual in both cases, so that
// is where a client finds it even when the flag says true.
std::string servicesGetDns(const std::string &dns, const std::string &searchDomain, bool fromDhcp)
{
    // Left empty, this adds nothing to the text below, so the element is absent rather than
    // present without content.
    const std::string domain = searchDomain.empty() ? std::string() : item("tt:SearchDomain", searchDomain);
    return FakeOnvifServer::envelope("<tds:GetDNSResponse><tds:DNSInformation>" +
                                     item("tt:FromDHCP", fromDhcp ? "true" : "false") + domain +
                                     "<tt:DNSManual><tt:Type>IPv4</tt:Type>" + item("tt:IPv4Address", dns) +
                                     "</tt:DNSManual></tds:DNSInformation></tds:GetDNSResponse>");
}

std::string servicesGetNetworkInterfaces(const std::string &name, const std::string &mac, const std::string &ip,
                                         int prefix, bool dhcp)
{
    return FakeOnvifServer::envelope(
        "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"" + name +
        "\"><tt:Enabled>true</tt:Enabled><tt:Info>" + item("tt:Name", name) + item("tt:HwAddress", mac) +
        "<tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual>" +
        item("tt:Address", ip) + item("tt:PrefixLength", std::to_string(prefix)) + "</tt:Manual>" +
        item("tt:DHCP", dhcp ? "true" : "false") +
        "</tt:Config></tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>");
}

// Both times are constants, not the real clock. What counts is their distance: from 10:00:00 to
// 10:10:00 the subscription lasts ten minutes by the camera's own time.
std::string servicesCreatePullPoint(const std::string &pullPoint)
{
    return FakeOnvifServer::envelope("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>" +
                                     item("wsa:Address", pullPoint) +
                                     "</tev:SubscriptionReference>"
                                     "<wsnt:CurrentTime>2024-05-01T10:00:00Z</wsnt:CurrentTime>"
                                     "<wsnt:TerminationTime>2024-05-01T10:10:00Z</wsnt:TerminationTime>"
                                     "</tev:CreatePullPointSubscriptionResponse>");
}

// Carries at most one notification. The termination time comes from the caller so that a test can
// move it from one pull to the next, while the current time stays at the value
// servicesCreatePullPoint reports.
std::string servicesPullMessages(const std::string &terminationTime, const std::string &dataName,
                                 const std::string &dataValue)
{
    std::string message;
    // Without a name the message stays empty and dataValue is ignored; the answer is then what a
    // pull that ran out of time looks like. The topic is the same motion alarm whatever dataName
    // is.
    if (!dataName.empty()) {
        message = "<wsnt:NotificationMessage><wsnt:Topic>tns1:VideoSource/MotionAlarm</wsnt:Topic>"
                  "<wsnt:Message><tt:Message UtcTime=\"2024-05-01T10:00:00Z\">"
                  "<tt:Source><tt:SimpleItem Name=\"Source\" Value=\"VideoSource_1\"/></tt:Source>"
                  "<tt:Data><tt:SimpleItem Name=\"" +
                  dataName + "\" Value=\"" + dataValue +
                  "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
    }
    return FakeOnvifServer::envelope("<tev:PullMessagesResponse><tev:CurrentTime>2024-05-01T10:00:00Z"
                                     "</tev:CurrentTime>" +
                                     item("tev:TerminationTime", terminationTime) + message +
                                     "</tev:PullMessagesResponse>");
}

void addServicesAnswers(FakeOnvifServer &server, const std::string &snapshotBase)
{
    // An empty path yields the bare address that the builders append their own paths to.
    const std::string base = server.url("");
    server.addAnswer("GetServices", servicesGetServices(base));
    server.addAnswer("GetCapabilities", servicesGetCapabilities(base));
    server.addAnswer("GetDeviceInformation", servicesGetDeviceInformation());
    server.addAnswer("GetProfiles", servicesGetProfiles());
    // A fixed address that doesn't follow the server's port, unlike the service addresses above.
    server.addAnswer("GetStreamUri", servicesGetStreamUri("rtsp://127.0.0.1:554/media/chn/1"));
    server.addAnswer("GetSnapshotUri",
                     servicesGetSnapshotUri((snapshotBase.empty() ? base : snapshotBase) + kServicesSnapshotPath));
    server.addAnswer("GetVideoSources", servicesGetVideoSources());
    server.addAnswer("GetOptions", servicesGetOptions());
    server.addAnswer("GetImagingSettings", servicesGetImagingSettings());
    server.addAnswer("GetPresets", servicesGetPresets());
    // The response name is derived from the operation name: "Stop" is answered with an empty
    // tptz:StopResponse. SetPreset isn't in this list because its answer must return a token.
    for (const char *ptz : {"Stop", "AbsoluteMove", "RelativeMove", "ContinuousMove", "GotoPreset", "RemovePreset",
                            "GotoHomePosition", "SetHomePosition"})
        server.addAnswer(ptz, servicesEmptyResponse("tptz", std::string(ptz) + "Response"));
    // Token 7 is neither of the tokens 1 and 2 in servicesGetPresets, so a client that returns an
    // existing preset's token is caught.
    server.addAnswer("SetPreset", FakeOnvifServer::envelope("<tptz:SetPresetResponse><tptz:PresetToken>7"
                                                            "</tptz:PresetToken></tptz:SetPresetResponse>"));
    server.addAnswer("SystemReboot", FakeOnvifServer::envelope("<tds:SystemRebootResponse><tds:Message>Rebooting"
                                                               "</tds:Message></tds:SystemRebootResponse>"));
    server.addAnswer("HardReset", servicesEmptyResponse("tds", "HardResetResponse"));
    // Names the same interface, eth0, as GetNetworkInterfaces below, but switched off and without
    // an address.
    server.addAnswer("GetZeroConfiguration",
                     FakeOnvifServer::envelope("<tds:GetZeroConfigurationResponse><tds:ZeroConfiguration>"
                                               "<tt:InterfaceToken>eth0</tt:InterfaceToken><tt:Enabled>false"
                                               "</tt:Enabled></tds:ZeroConfiguration>"
                                               "</tds:GetZeroConfigurationResponse>"));
    // The time server is given by DNS name, so a client that looks only for an IP address finds
    // none.
    server.addAnswer("GetNTP", FakeOnvifServer::envelope("<tds:GetNTPResponse><tds:NTPInformation>"
                                                         "<tt:FromDHCP>false</tt:FromDHCP><tt:NTPManual>"
                                                         "<tt:Type>DNS</tt:Type><tt:DNSname>pool.example</tt:DNSname>"
                                                         "</tt:NTPManual></tds:NTPInformation></tds:GetNTPResponse>"));
    server.addAnswer("GetHostname", servicesGetHostname("cam-17"));
    server.addAnswer("GetNetworkDefaultGateway", servicesGetGateway("192.168.5.1"));
    server.addAnswer("GetDNS", servicesGetDns("192.168.5.53", std::string(), true));
    server.addAnswer("GetNetworkProtocols",
                     FakeOnvifServer::envelope("<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols>"
                                               "<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>80"
                                               "</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>"));
    // In POSIX notation CST-8 is eight hours ahead of UTC, so 20:04:05 on 1 May is 04:04:05 on 2
    // May locally. The conversion crosses midnight and so tests the date as well.
    server.addAnswer("GetSystemDateAndTime", servicesGetSystemDateAndTime("CST-8", 2024, 5, 1, 20, 4, 5));
    server.addAnswer("GetNetworkInterfaces",
                     servicesGetNetworkInterfaces("eth0", "00:11:22:33:44:55", "192.168.5.20", 23, false));
    // Setters get a bare acknowledgement built like the PTZ ones. Nothing here ties them to the
    // matching getters, whose texts are already fixed.
    for (const char *set : {"SetHostname", "SetNetworkDefaultGateway", "SetDNS", "SetNTP", "SetNetworkInterfaces",
                            "SetSystemDateAndTime"})
        server.addAnswer(set, servicesEmptyResponse("tds", std::string(set) + "Response"));
    server.addAnswer("SetImagingSettings", servicesEmptyResponse("timg", "SetImagingSettingsResponse"));
    // The pull point lies on this same server, so the client's next pulls arrive here too.
    server.addAnswer("CreatePullPointSubscription", servicesCreatePullPoint(server.url(kServicesPullPointPath)));
}

} // namespace quillet::test
