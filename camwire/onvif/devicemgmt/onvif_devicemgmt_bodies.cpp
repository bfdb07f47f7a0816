/*
 * Turns setting values into the XML text that goes inside a SOAP Body; the envelope is not written
 * here. Each set function fills its own BodyWriter in document order and returns the joined lines.
 * A namespace given to an element becomes its default xmlns, which its children inherit. So schema
 * elements directly under a device or imaging element each name kSchemaNs, while those inside a
 * container opened with kSchemaNs leave it out.
 */
#include "onvif_devicemgmt_bodies.h"

#include <QStringList>

#include "onvif_devicemgmt_types.h"
#include "onvif_text.h"

namespace
{

const char kDeviceNs[] = "http://www.onvif.org/ver10/device/wsdl";
const char kImagingNs[] = "http://www.onvif.org/ver20/imaging/wsdl";
const char kSchemaNs[] = "http://www.onvif.org/ver10/schema";

// Builds an indented body, two blanks per level, lines joined with CR LF. The
// operation element sits two levels deep, under the envelope's Body.
class BodyWriter
{
  public:
    // Writes the start tag at the current depth, then goes one level deeper. Nothing checks the
    // nesting: each open needs a close with the same name, in reverse order. The name is written
    // unescaped, so it must be a fixed element name and not a caller's text.
    void open(const QString &name, const char *ns = nullptr)
    {
        lines_ << indent() + QStringLiteral("<%1%2>").arg(name, nsAttribute(ns));
        ++depth_;
    }
    void close(const QString &name)
    {
        // The depth drops before the line is written, so that the end tag lines up with its start
        // tag.
        --depth_;
        lines_ << indent() + QStringLiteral("</%1>").arg(name);
    }
    // An element holding text, escaped here.
    void value(const QString &name, const QString &text, const char *ns = nullptr)
    {
        // The three-argument arg() replaces all markers in one pass, so a text that itself
        // contains "%1" or "%2" is kept as it is. Chained arg() calls would substitute into it.
        lines_ << indent() + QStringLiteral("<%1%2>%3</%1>").arg(name, nsAttribute(ns), xmlEscape(text));
    }
    QString text() const { return lines_.join(QStringLiteral("\r\n")); }

  private:
    // The starting depth of 2 gives the operation element 4 blanks, its children 6, and so on.
    QString indent() const { return QString(2 * depth_, QLatin1Char(' ')); }
    static QString nsAttribute(const char *ns)
    {
        // A null ns adds no attribute, which leaves the element in the namespace of its parent.
        return ns ? QStringLiteral(" xmlns=\"%1\"").arg(QLatin1String(ns)) : QString();
    }

    QStringList lines_;
    int depth_ = 2;
};

} // namespace

namespace OnvifBodies
{

QString formatNumber(double value)
{
    // Trailing zeros are dropped, so 50.0 becomes "50"; digits beyond the sixth are rounded away,
    // so 1234567 becomes "1.23457e+06".
    return QString::asprintf("%g", value);
}

QString setHostname(const QString &hostname)
{
    BodyWriter body;
    body.open(QStringLiteral("SetHostname"), kDeviceNs);
    body.value(QStringLiteral("FromDHCP"), QStringLiteral("false"));
    body.value(QStringLiteral("Name"), hostname);
    body.close(QStringLiteral("SetHostname"));
    return body.text();
}

QString setGateway(const QString &gateway)
{
    BodyWriter body;
    body.open(QStringLiteral("SetNetworkDefaultGateway"), kDeviceNs);
    body.value(QStringLiteral("IPv4Address"), gateway);
    body.close(QStringLiteral("SetNetworkDefaultGateway"));
    return body.text();
}

QString setDns(const QString &dns, const QString &dhcp)
{
    BodyWriter body;
    body.open(QStringLiteral("SetDNS"), kDeviceNs);
    // The switch is written as the caller's text, not derived from a bool, so the caller must hand
    // over "true" or "false".
    body.value(QStringLiteral("FromDHCP"), dhcp);
    body.open(QStringLiteral("DNSManual"));
    body.value(QStringLiteral("Type"), QStringLiteral("IPv4"), kSchemaNs);
    body.value(QStringLiteral("IPv4Address"), dns, kSchemaNs);
    body.close(QStringLiteral("DNSManual"));
    body.close(QStringLiteral("SetDNS"));
    return body.text();
}

QString setNtp(const QString &ntp, bool isIp)
{
    BodyWriter body;
    body.open(QStringLiteral("SetNTP"), kDeviceNs);
    body.value(QStringLiteral("FromDHCP"), QStringLiteral("false"));
    body.open(QStringLiteral("NTPManual"));
    // Type and the element after it are chosen by the same flag and must agree: "IPv4" goes with
    // IPv4Address, "DNS" with DNSname. The ntp text itself is not checked against isIp.
    body.value(QStringLiteral("Type"), isIp ? QStringLiteral("IPv4") : QStringLiteral("DNS"), kSchemaNs);
    body.value(isIp ? QStringLiteral("IPv4Address") : QStringLiteral("DNSname"), ntp, kSchemaNs);
    body.close(QStringLiteral("NTPManual"));
    body.close(QStringLiteral("SetNTP"));
    return body.text();
}

QString setNetworkInterfaces(const OnvifNetConfig &netConfig, int prefixLength)
{
    BodyWriter body;
    body.open(QStringLiteral("SetNetworkInterfaces"), kDeviceNs);
    body.value(QStringLiteral("InterfaceToken"), netConfig.interfaceName);
    body.open(QStringLiteral("NetworkInterface"));
    // Enabled and the MTU of 1500 are fixed, so sending any address change also switches the
    // interface on and sets that MTU.
    body.value(QStringLiteral("Enabled"), QStringLiteral("true"), kSchemaNs);
    body.value(QStringLiteral("MTU"), QStringLiteral("1500"), kSchemaNs);
    // The namespace is set once on this container; Enabled, Manual, its children and DHCP below
    // inherit it.
    body.open(QStringLiteral("IPv4"), kSchemaNs);
    body.value(QStringLiteral("Enabled"), QStringLiteral("true"));
    body.open(QStringLiteral("Manual"));
    body.value(QStringLiteral("Address"), netConfig.ip);
    body.value(QStringLiteral("PrefixLength"), QString::number(prefixLength));
    body.close(QStringLiteral("Manual"));
    body.value(QStringLiteral("DHCP"), netConfig.dhcp);
    body.close(QStringLiteral("IPv4"));
    body.close(QStringLiteral("NetworkInterface"));
    body.close(QStringLiteral("SetNetworkInterfaces"));
    return body.text();
}

QString setImagingSettings(const QString &videoSource, double brightness, double colorSaturation, double contrast,
                           double sharpness)
{
    BodyWriter body;
    body.open(QStringLiteral("SetImagingSettings"), kImagingNs);
    body.value(QStringLiteral("VideoSourceToken"), videoSource);
    body.open(QStringLiteral("ImagingSettings"));
    // The four values are written as given, without a range check; the limits are up to the
    // caller.
    body.value(QStringLiteral("Brightness"), formatNumber(brightness), kSchemaNs);
    body.value(QStringLiteral("ColorSaturation"), formatNumber(colorSaturation), kSchemaNs);
    body.value(QStringLiteral("Contrast"), formatNumber(contrast), kSchemaNs);
    body.value(QStringLiteral("Sharpness"), formatNumber(sharpness), kSchemaNs);
    body.close(QStringLiteral("ImagingSettings"));
    body.value(QStringLiteral("ForcePersistence"), QStringLiteral("true"));
    body.close(QStringLiteral("SetImagingSettings"));
    return body.text();
}

QString setSystemDateAndTime(const QDateTime &datetime, bool ntp, const QString &timeZone)
{
    // The single-letter fields give numbers without leading zeros: 5 March 2024, 07:08:09 becomes
    // "2024-3-5-7-8-9" and splits into six parts. An invalid datetime gives an empty string and so
    // a single part.
    const QStringList parts = datetime.toString(QStringLiteral("yyyy-M-d-h-m-s")).split(QLatin1Char('-'));
    BodyWriter body;
    body.open(QStringLiteral("SetSystemDateAndTime"), kDeviceNs);
    body.value(QStringLiteral("DateTimeType"), ntp ? QStringLiteral("NTP") : QStringLiteral("Manual"));
    body.value(QStringLiteral("DaylightSavings"), QStringLiteral("false"));
    body.open(QStringLiteral("TimeZone"));
    // In POSIX zone notation the sign counts westward, so "CST-8" means 8 hours ahead of UTC.
    body.value(QStringLiteral("TZ"), ntp ? timeZone : QStringLiteral("CST-8"), kSchemaNs);
    body.close(QStringLiteral("TimeZone"));
    // The size test guards the at() calls below: with an invalid datetime the whole UTCDateTime
    // element is left out.
    if (!ntp && parts.size() == 6) {
        body.open(QStringLiteral("UTCDateTime"));
        body.open(QStringLiteral("Date"), kSchemaNs);
        body.value(QStringLiteral("Year"), parts.at(0));
        body.value(QStringLiteral("Month"), parts.at(1));
        body.value(QStringLiteral("Day"), parts.at(2));
        body.close(QStringLiteral("Date"));
        body.open(QStringLiteral("Time"), kSchemaNs);
        body.value(QStringLiteral("Hour"), parts.at(3));
        body.value(QStringLiteral("Minute"), parts.at(4));
        body.value(QStringLiteral("Second"), parts.at(5));
        body.close(QStringLiteral("Time"));
        body.close(QStringLiteral("UTCDateTime"));
    }
    body.close(QStringLiteral("SetSystemDateAndTime"));
    return body.text();
}

} // namespace OnvifBodies
