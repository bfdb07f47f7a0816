// Network configuration of an ONVIF device (part of OnvifOther).

#include <QStringList>

#include "onvif_devicemgmt_device.h"
#include "onvif_devicemgmt_other.h"
#include "onvif_text.h"

namespace
{

QString afterLastColon(const QString &item)
{
    return item.section(QLatin1Char(':'), -1);
}

// "tt:HwAddress:00:11:22:33:44:55" without its key: the value may hold colons.
QString withoutKey(const QString &item, const QString &key)
{
    // The extra 1 skips the colon after the key: "tt:HwAddress" has 12 characters, so the value
    // starts at index 13. The key is not compared, so item and key must belong together.
    return item.mid(key.size() + 1);
}

// Fills name, address, hardware address and DHCP switch from the interface
// items (keys in this order).
void takeInterfaceItems(const QStringList &parts, const QStringList &keys, OnvifNetConfig &config)
{
    // The fixed indexes need at least four entries in both lists; the callers check the number of
    // parts first.
    config.interfaceName = withoutKey(parts.at(0), keys.at(0));
    config.mac = withoutKey(parts.at(1), keys.at(1));
    config.ip = withoutKey(parts.at(2), keys.at(2));
    config.dhcp = withoutKey(parts.at(3), keys.at(3));
}

} // namespace

OnvifNetConfig OnvifOther::getInterface()
{
    OnvifNetConfig config;
    const QString keys = QStringLiteral("tt:Name|tt:HwAddress|tt:Address|tt:DHCP");
    const QStringList parts =
        request(QStringLiteral("GetNetworkInterfaces"), keys, QStringLiteral("获取网卡信息"), true, true)
            .split(QStringLiteral("  "));
    // Items are matched to keys by position, so any count other than four could put a value in the
    // wrong field. The configuration is then returned with none of these fields filled.
    if (parts.size() == 4)
        takeInterfaceItems(parts, keys.split(QLatin1Char('|')), config);
    return config;
}

OnvifNetConfig OnvifOther::getNetConfig()
{
    OnvifNetConfig config;
    // Host name, gateway, DNS and interface are asked for separately, so one failed request does
    // not stop the others and the result may be partly filled.
    config.hostName = afterLastColon(getHostName());
    config.gateway = afterLastColon(getGateway());

    const QStringList dnsParts = request(QStringLiteral("GetDNS"), QStringLiteral("IPv4Address|SearchDomain|FromDHCP"),
                                         QStringLiteral("获取NDS地址"), true, false)
                                     .split(QStringLiteral("  "));
    if (dnsParts.size() > 1) {
        config.dns = afterLastColon(dnsParts.at(0));
        config.dnsDhcp = afterLastColon(dnsParts.at(1));
    }

    const QString keys = QStringLiteral("tt:Name|tt:HwAddress|tt:Address|tt:DHCP|tt:PrefixLength");
    const QStringList parts =
        request(QStringLiteral("GetNetworkInterfaces"), keys, QStringLiteral("获取网卡信息"), true, true)
            .split(QStringLiteral("  "));
    // The prefix length makes a fifth key here; with any other count the interface fields and the
    // mask stay unset.
    if (parts.size() == 5) {
        const QStringList keyList = keys.split(QLatin1Char('|'));
        takeInterfaceItems(parts, keyList, config);
        // "tt:PrefixLength:24" yields 24, which is turned into a mask; text that is no number
        // makes toInt return 0.
        config.mask = prefixToMask(withoutKey(parts.at(4), keyList.at(4)).toInt());
    }
    return config;
}
