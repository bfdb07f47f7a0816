#include "services_answers.h"

namespace fake_onvif
{

namespace
{

QString item(const QString &name, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(name, value);
}

} // namespace

QByteArray answerEnvelope(const QString &body)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
               " xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\""
               " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
               " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
               " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
               " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
               " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
               " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
               " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\">"
               "<SOAP-ENV:Body>%1</SOAP-ENV:Body></SOAP-ENV:Envelope>\n")
        .arg(body)
        .toUtf8();
}

QByteArray getServicesAnswer(const QString &base, bool withPtz)
{
    struct Service {
        const char *ns;
        const char *path;
    };
    QList<Service> services{{"http://www.onvif.org/ver10/device/wsdl", kDevicePath},
                            {"http://www.onvif.org/ver10/media/wsdl", kMediaPath},
                            {"http://www.onvif.org/ver20/imaging/wsdl", kImagingPath},
                            {"http://www.onvif.org/ver10/events/wsdl", kEventsPath}};
    if (withPtz)
        services.append({"http://www.onvif.org/ver20/ptz/wsdl", kPtzPath});
    QString body = QStringLiteral("<tds:GetServicesResponse>");
    for (const Service &service : services) {
        body += QStringLiteral("<tds:Service>%1%2<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor>"
                               "</tds:Version></tds:Service>")
                    .arg(item(QStringLiteral("tds:Namespace"), QLatin1String(service.ns)),
                         item(QStringLiteral("tds:XAddr"), base + QLatin1String(service.path)));
    }
    body += QStringLiteral("</tds:GetServicesResponse>");
    return answerEnvelope(body);
}

QByteArray getCapabilitiesAnswer(const QString &base, bool withPtz)
{
    QString body = QStringLiteral("<tds:GetCapabilitiesResponse><tds:Capabilities>");
    body += QStringLiteral("<tt:Device>%1</tt:Device>").arg(item(QStringLiteral("tt:XAddr"), base + kDevicePath));
    body += QStringLiteral("<tt:Media>%1</tt:Media>").arg(item(QStringLiteral("tt:XAddr"), base + kMediaPath));
    if (withPtz)
        body += QStringLiteral("<tt:PTZ>%1</tt:PTZ>").arg(item(QStringLiteral("tt:XAddr"), base + kPtzPath));
    body += QStringLiteral("</tds:Capabilities></tds:GetCapabilitiesResponse>");
    return answerEnvelope(body);
}

QByteArray getDeviceInformationAnswer()
{
    return answerEnvelope(QStringLiteral("<tds:GetDeviceInformationResponse>"
                                         "<tds:Manufacturer>Acme</tds:Manufacturer><tds:Model>C-100</tds:Model>"
                                         "<tds:FirmwareVersion>1.2.3</tds:FirmwareVersion>"
                                         "<tds:SerialNumber>SN0001</tds:SerialNumber>"
                                         "<tds:HardwareId>HW-7</tds:HardwareId>"
                                         "</tds:GetDeviceInformationResponse>"));
}

QByteArray getProfilesAnswer()
{
    return answerEnvelope(QStringLiteral(
        "<trt:GetProfilesResponse>"
        "<trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>mainStream</tt:Name></trt:Profiles>"
        "<trt:Profiles token=\"Profile_2\" fixed=\"true\"><tt:Name>subStream</tt:Name></trt:Profiles>"
        "</trt:GetProfilesResponse>"));
}

QByteArray getStreamUriAnswer(const QString &uri)
{
    return answerEnvelope(QStringLiteral("<trt:GetStreamUriResponse><trt:MediaUri>%1</trt:MediaUri>"
                                         "</trt:GetStreamUriResponse>")
                              .arg(item(QStringLiteral("tt:Uri"), uri)));
}

QByteArray getSnapshotUriAnswer(const QString &uri)
{
    return answerEnvelope(QStringLiteral("<trt:GetSnapshotUriResponse><trt:MediaUri>%1</trt:MediaUri>"
                                         "</trt:GetSnapshotUriResponse>")
                              .arg(item(QStringLiteral("tt:Uri"), uri)));
}

QByteArray getVideoSourcesAnswer()
{
    return answerEnvelope(QStringLiteral(
        "<trt:GetVideoSourcesResponse>"
        "<trt:VideoSources token=\"VideoSource_1\"><tt:Framerate>25</tt:Framerate>"
        "<tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
        "<tt:Imaging><tt:Brightness>50</tt:Brightness><tt:ColorSaturation>60</tt:ColorSaturation>"
        "<tt:Contrast>70</tt:Contrast><tt:Sharpness>80</tt:Sharpness></tt:Imaging></trt:VideoSources>"
        "<trt:VideoSources token=\"VideoSource_2\"><tt:Framerate>15</tt:Framerate>"
        "<tt:Resolution><tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution></trt:VideoSources>"
        "</trt:GetVideoSourcesResponse>"));
}

QByteArray getOptionsAnswer()
{
    return answerEnvelope(QStringLiteral(
        "<timg:GetOptionsResponse><timg:ImagingOptions>"
        "<tt:Brightness><tt:Min>1</tt:Min><tt:Max>100</tt:Max></tt:Brightness>"
        "<tt:ColorSaturation><tt:Min>2</tt:Min><tt:Max>101</tt:Max></tt:ColorSaturation>"
        "<tt:Contrast><tt:Min>3</tt:Min><tt:Max>102</tt:Max></tt:Contrast>"
        "<tt:Sharpness><tt:Min>4</tt:Min><tt:Max>103</tt:Max></tt:Sharpness>"
        "</timg:ImagingOptions></timg:GetOptionsResponse>"));
}

QByteArray getImagingSettingsAnswer()
{
    return answerEnvelope(QStringLiteral(
        "<timg:GetImagingSettingsResponse><timg:ImagingSettings>"
        "<tt:Brightness>40</tt:Brightness><tt:ColorSaturation>41</tt:ColorSaturation>"
        "<tt:Contrast>42</tt:Contrast><tt:Sharpness>43</tt:Sharpness>"
        "</timg:ImagingSettings></timg:GetImagingSettingsResponse>"));
}

QByteArray getPresetsAnswer()
{
    return answerEnvelope(QStringLiteral(
        "<tptz:GetPresetsResponse>"
        "<tptz:Preset token=\"1\"><tt:Name>door</tt:Name><tt:PTZPosition>"
        "<tt:PanTilt x=\"0.5\" y=\"-0.25\"/><tt:Zoom x=\"0.1\"/></tt:PTZPosition></tptz:Preset>"
        "<tptz:Preset token=\"2\"></tptz:Preset>"
        "</tptz:GetPresetsResponse>"));
}

QByteArray emptyResponse(const QString &prefix, const QString &response)
{
    return answerEnvelope(QStringLiteral("<%1:%2></%1:%2>").arg(prefix, response));
}

QByteArray getSystemDateAndTimeAnswer(const QString &tz, int year, int month, int day, int hour, int minute,
                                      int second)
{
    const QString date = QStringLiteral("<tt:Date><tt:Year>%1</tt:Year><tt:Month>%2</tt:Month><tt:Day>%3</tt:Day>"
                                        "</tt:Date><tt:Time><tt:Hour>%4</tt:Hour><tt:Minute>%5</tt:Minute>"
                                        "<tt:Second>%6</tt:Second></tt:Time>")
                             .arg(year)
                             .arg(month)
                             .arg(day)
                             .arg(hour)
                             .arg(minute)
                             .arg(second);
    // The local time follows the UTC time, as cameras write it; the reader
    // must take the first of each element.
    return answerEnvelope(QStringLiteral("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
                                         "<tt:DateTimeType>Manual</tt:DateTimeType>"
                                         "<tt:DaylightSavings>false</tt:DaylightSavings>"
                                         "<tt:TimeZone><tt:TZ>%1</tt:TZ></tt:TimeZone>"
                                         "<tt:UTCDateTime>%2</tt:UTCDateTime>"
                                         "<tt:LocalDateTime><tt:Date><tt:Year>1999</tt:Year><tt:Month>9</tt:Month>"
                                         "<tt:Day>9</tt:Day></tt:Date><tt:Time><tt:Hour>9</tt:Hour>"
                                         "<tt:Minute>9</tt:Minute><tt:Second>9</tt:Second></tt:Time>"
                                         "</tt:LocalDateTime>"
                                         "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")
                              .arg(tz, date));
}

QByteArray getHostnameAnswer(const QString &name)
{
    return answerEnvelope(QStringLiteral("<tds:GetHostnameResponse><tds:HostnameInformation>"
                                         "<tt:FromDHCP>false</tt:FromDHCP>%1"
                                         "</tds:HostnameInformation></tds:GetHostnameResponse>")
                              .arg(item(QStringLiteral("tt:Name"), name)));
}

QByteArray getGatewayAnswer(const QString &gateway)
{
    return answerEnvelope(QStringLiteral("<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>%1"
                                         "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>")
                              .arg(item(QStringLiteral("tt:IPv4Address"), gateway)));
}

QByteArray getDnsAnswer(const QString &dns, const QString &searchDomain, bool fromDhcp)
{
    const QString domain = searchDomain.isEmpty() ? QString() : item(QStringLiteral("tt:SearchDomain"), searchDomain);
    return answerEnvelope(QStringLiteral("<tds:GetDNSResponse><tds:DNSInformation>%1%2"
                                         "<tt:DNSManual><tt:Type>IPv4</tt:Type>%3</tt:DNSManual>"
                                         "</tds:DNSInformation></tds:GetDNSResponse>")
                              .arg(item(QStringLiteral("tt:FromDHCP"),
                                        fromDhcp ? QStringLiteral("true") : QStringLiteral("false")),
                                   domain, item(QStringLiteral("tt:IPv4Address"), dns)));
}

QByteArray getNetworkInterfacesAnswer(const QString &name, const QString &mac, const QString &ip, int prefix,
                                      bool dhcp)
{
    return answerEnvelope(
        QStringLiteral("<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"%1\">"
                       "<tt:Enabled>true</tt:Enabled><tt:Info>%2%3<tt:MTU>1500</tt:MTU></tt:Info>"
                       "<tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual>%4%5</tt:Manual>%6"
                       "</tt:Config></tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>")
            .arg(name, item(QStringLiteral("tt:Name"), name), item(QStringLiteral("tt:HwAddress"), mac),
                 item(QStringLiteral("tt:Address"), ip), item(QStringLiteral("tt:PrefixLength"), QString::number(prefix)),
                 item(QStringLiteral("tt:DHCP"), dhcp ? QStringLiteral("true") : QStringLiteral("false"))));
}

QByteArray createPullPointAnswer(const QString &pullPoint)
{
    return answerEnvelope(QStringLiteral("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>"
                                         "<wsa5:Address>%1</wsa5:Address></tev:SubscriptionReference>"
                                         "<wsnt:CurrentTime>2024-05-01T10:00:00Z</wsnt:CurrentTime>"
                                         "<wsnt:TerminationTime>2024-05-01T10:10:00Z</wsnt:TerminationTime>"
                                         "</tev:CreatePullPointSubscriptionResponse>")
                              .arg(pullPoint));
}

QByteArray pullMessagesAnswer(const QString &terminationTime, const QString &dataName, const QString &dataValue)
{
    QString message;
    if (!dataName.isEmpty()) {
        message = QStringLiteral("<wsnt:NotificationMessage><wsnt:Topic>tns1:VideoSource/MotionAlarm</wsnt:Topic>"
                                 "<wsnt:Message><tt:Message UtcTime=\"2024-05-01T10:00:00Z\">"
                                 "<tt:Source><tt:SimpleItem Name=\"Source\" Value=\"VideoSource_1\"/></tt:Source>"
                                 "<tt:Data><tt:SimpleItem Name=\"%1\" Value=\"%2\"/></tt:Data>"
                                 "</tt:Message></wsnt:Message></wsnt:NotificationMessage>")
                      .arg(dataName, dataValue);
    }
    return answerEnvelope(QStringLiteral("<tev:PullMessagesResponse><tev:CurrentTime>2024-05-01T10:00:00Z"
                                         "</tev:CurrentTime><tev:TerminationTime>%1</tev:TerminationTime>%2"
                                         "</tev:PullMessagesResponse>")
                              .arg(terminationTime, message));
}

QByteArray faultAnswer(const QString &reason)
{
    return answerEnvelope(QStringLiteral("<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender"
                                         "</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason>"
                                         "<SOAP-ENV:Text xml:lang=\"en\">%1</SOAP-ENV:Text></SOAP-ENV:Reason>"
                                         "</SOAP-ENV:Fault>")
                              .arg(reason));
}

} // namespace fake_onvif
