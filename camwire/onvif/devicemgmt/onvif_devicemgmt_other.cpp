/*
 * Turns ONVIF device-management and imaging operations into SOAP exchanges that wait for their
 * answer. Readers hand an operation name and a list of keys to request, which flattens the answer
 * into one text; setters hand a body built by OnvifBodies to set, which checks what kind of answer
 * came back. Both paths meet in exchange, where the security header is added and the service
 * address is chosen. The device given to the constructor supplies header and addresses and, as
 * QObject parent, also owns this object.
 */
#include "onvif_devicemgmt_other.h"

#include <QStringList>

#include "onvif_devicemgmt_bodies.h"
#include "onvif_devicemgmt_call.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_request.h"
#include "onvif_soap.h"
#include "onvif_text.h"

OnvifOther::OnvifOther(OnvifDevice *device) : QObject(device), device(device) {}

// The flag does more than label the exchange, it also selects the address: "设置图片参数" contains "图片"
// and goes to imageAddr, while "设置NTP" goes to onvifAddr. Rewording a flag can therefore redirect
// its request.
bool OnvifOther::exchange(const QString &text, const QString &flag, bool isName, OnvifQuery &answer)
{
    if (text.isEmpty())
        return false;
    const QString envelope = buildEnvelope(device->getSecurityHeader(), text, isName);
    // Imaging values go to the imaging service, everything else to the
    // device service.
    const QString address = flag.contains(QStringLiteral("图片")) ? device->imageAddr : device->onvifAddr;
    return OnvifServiceCall::post(device, address, envelope, 2000, flag, answer);
}

// Looks up each key in the answer and joins what it finds. With keys "Name|Port" and the values
// "HTTP" and "80" the result is "Name:HTTP  Port:80". An empty result means that the exchange
// failed or that no keys were given, because a successful exchange yields at least one item.
QString OnvifOther::request(const QString &text, const QString &keys, const QString &flag, bool isName, bool exactTag)
{
    OnvifQuery query;
    // The keys are tested first, so a call without keys sends nothing.
    if (keys.isEmpty() || !exchange(text, flag, isName, query))
        return QString();

    const QStringList keyList = keys.split(QLatin1Char('|'));
    QStringList items;
    for (const QString &key : keyList) {
        const QString value = exactTag ? query.getTagValue(key) : query.getValue(key);
        // "-1" is taken as "no value", and its key is left out of the result.
        if (value != QLatin1String("-1"))
            items << key + QLatin1Char(':') + value;
    }
    // When no key had a value, the first one is listed bare: "Message:" still tells an answered
    // reboot from the empty text of a failed one.
    if (items.isEmpty())
        items << keyList.first() + QLatin1Char(':');
    return items.join(QStringLiteral("  "));
}

bool OnvifOther::set(const QString &body, const QString &response, const QString &flag)
{
    // The device answers a change it made with the response element;
    // anything else that parses (another operation's answer) changed nothing.
    OnvifQuery answer;
    // The element name is read only after a successful exchange. For setNtp, an answer holding
    // "SetNTPResponse" gives true and one holding any other element gives false.
    return exchange(body, flag, false, answer) && answer.getBodyElementName() == response;
}

QString OnvifOther::systemReboot()
{
    return request(QStringLiteral("SystemReboot"), QStringLiteral("Message"), QStringLiteral("重启设备"), true, false);
}

QString OnvifOther::hardReset()
{
    return request(QStringLiteral("HardReset"), QStringLiteral("Message"), QStringLiteral("复位硬件"), true, false);
}

QString OnvifOther::getZeroConfig()
{
    return request(QStringLiteral("GetZeroConfiguration"), QStringLiteral("InterfaceToken|Enabled|Addresses"),
                   QStringLiteral("获取自动配置参数"), true, false);
}

QString OnvifOther::getNtp()
{
    return request(QStringLiteral("GetNTP"), QStringLiteral("DNSname|IPv4Address"), QStringLiteral("获取NTP"), true,
                   false);
}

QString OnvifOther::getHostName()
{
    return request(QStringLiteral("GetHostname"), QStringLiteral("Name"), QStringLiteral("获取主机名称"), true, false);
}

QString OnvifOther::getGateway()
{
    return request(QStringLiteral("GetNetworkDefaultGateway"), QStringLiteral("IPv4Address"),
                   QStringLiteral("获取网关地址"), true, false);
}

QString OnvifOther::getDns()
{
    return request(QStringLiteral("GetDNS"), QStringLiteral("IPv4Address|SearchDomain|FromDHCP"),
                   QStringLiteral("获取DNS地址"), true, false);
}

QString OnvifOther::getProtocol()
{
    return request(QStringLiteral("GetNetworkProtocols"), QStringLiteral("Name|Port"), QStringLiteral("获取支持协议"),
                   true, false);
}

bool OnvifOther::setProtocol()
{
    return true;
}

bool OnvifOther::setHostName(const QString &hostname)
{
    return set(OnvifBodies::setHostname(hostname), QStringLiteral("SetHostnameResponse"),
               QStringLiteral("设置主机名称"));
}

bool OnvifOther::setGateway(const QString &gateway)
{
    return set(OnvifBodies::setGateway(gateway), QStringLiteral("SetNetworkDefaultGatewayResponse"),
               QStringLiteral("设置网关地址"));
}

bool OnvifOther::setDns(const QString &dns, const QString &dhcp)
{
    return set(OnvifBodies::setDns(dns, dhcp), QStringLiteral("SetDNSResponse"), QStringLiteral("设置DNS地址"));
}

bool OnvifOther::setNtp(const QString &ntp, bool isIp)
{
    return set(OnvifBodies::setNtp(ntp, isIp), QStringLiteral("SetNTPResponse"), QStringLiteral("设置NTP"));
}

// Takes `ntp` as something other than an IP address; a caller that has an address needs the
// two-argument form.
bool OnvifOther::setNtp(const QString &ntp)
{
    return setNtp(ntp, false);
}

bool OnvifOther::setInterface(const OnvifNetConfig &netConfig)
{
    // The record keeps the mask as dotted text, while the body builder is given a prefix, hence
    // the conversion.
    return set(OnvifBodies::setNetworkInterfaces(netConfig, maskToPrefix(netConfig.mask)),
               QStringLiteral("SetNetworkInterfacesResponse"), QStringLiteral("设置网卡信息"));
}

bool OnvifOther::setImageSetting(const QString &videoSource, const OnvifImageSetting &imageSetting)
{
    // The flag below has to keep "图片", or exchange would send this body to the device service.
    return set(OnvifBodies::setImagingSettings(videoSource, imageSetting.brightness, imageSetting.colorSaturation,
                                               imageSetting.contrast, imageSetting.sharpness),
               QStringLiteral("SetImagingSettingsResponse"), QStringLiteral("设置图片参数"));
}

// Applies the settings as four separate requests, not as one transaction: after a false result the
// host name, gateway or DNS may already have changed. An empty host name, IP, mask or gateway
// stops the call before anything is sent, whereas `dns` is passed on unchecked.
bool OnvifOther::setNetConfig(const OnvifNetConfig &netConfig)
{
    if (netConfig.hostName.isEmpty() || netConfig.ip.isEmpty() || netConfig.mask.isEmpty() ||
        netConfig.gateway.isEmpty())
        return false;
    // The first three are sent for what they change; only the interface's
    // answer decides the result.
    setHostName(netConfig.hostName);
    setGateway(netConfig.gateway);
    setDns(netConfig.dns, netConfig.dnsDhcp);
    return setInterface(netConfig);
}
