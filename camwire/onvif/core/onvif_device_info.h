#ifndef CAMWIRE_ONVIF_DEVICE_INFO_H
#define CAMWIRE_ONVIF_DEVICE_INFO_H
// One camera found by WS-Discovery, filled further by the device
// information answer. A plain value record; it crosses threads in queued
// signals under the meta-type name "OnvifDeviceInfo".

#include <QMetaType>
#include <QString>

#include "camwire_global.h"

struct CAMWIRE_EXPORT OnvifDeviceInfo {
    QString onvifAddr; // device service address from the answer's XAddrs
    QString ip;        // the IPv4 address inside onvifAddr
    QString name;      // scope ".../name/<value>"
    QString location;  // scope ".../location/<value>"
    QString hardware;  // scope ".../hardware/<value>"
    QString manufacturer;
    QString model;
    QString firmwareVersion;
    QString serialNumber; // set to onvifAddr by the manager before reporting
    QString hardwareId;
};

Q_DECLARE_METATYPE(OnvifDeviceInfo)

#endif
