#ifndef CAMWIRE_ONVIF_DEVICEMGMT_TYPES_H
#define CAMWIRE_ONVIF_DEVICEMGMT_TYPES_H

// Plain records of the ONVIF device-management client: what the command
// queue hands to a device, and a device's network settings. Copied by value;
// usable from any thread.

#include <QMetaType>
#include <QString>

#include "camwire_global.h"

// Who a queued command is for: the device service address identifies the
// device, the user name and password log in to it.
struct CAMWIRE_EXPORT OnvifDeviceData {
    QString userName;
    QString userPwd;
    QString onvifAddr;
};

// Network settings of an ONVIF device, all as texts.
struct CAMWIRE_EXPORT OnvifNetConfig {
    QString interfaceName = QStringLiteral("eth0"); // also the interface's token
    QString mac = QStringLiteral("ff:ff:ff:ff:ff:ff");
    QString hostName = QStringLiteral("xxx");
    QString dhcp = QStringLiteral("false"); // "true" or "false"
    QString ip = QStringLiteral("192.168.0.100");
    QString mask = QStringLiteral("255.255.255.0"); // dotted
    QString gateway = QStringLiteral("192.168.0.1");
    QString dnsDhcp = QStringLiteral("false");
    QString dns = QStringLiteral("9.9.9.9");
};

Q_DECLARE_METATYPE(OnvifDeviceData)
Q_DECLARE_METATYPE(OnvifNetConfig)

#endif
