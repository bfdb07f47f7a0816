#ifndef CAMWIRE_ONVIF_DEVICEMGMT_OTHER_H
#define CAMWIRE_ONVIF_DEVICEMGMT_OTHER_H

// OnvifOther: the device-management operations of an ONVIF device (date and
// time, host name, gateway, DNS, network interface, NTP, protocols, zero
// configuration, reboot, hard reset) and the imaging values, all through one
// generic request whose result is a "key:value" list. Used only by its
// OnvifDevice, in the thread that runs the ONVIF commands; every call waits
// for the answer.

#include <QDateTime>
#include <QObject>
#include <QString>

#include "onvif_devicemgmt_types.h"
#include "onvif_query.h"

class OnvifDevice;

class OnvifOther : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifOther(OnvifDevice *device);

  public slots:
    QString systemReboot();
    QString hardReset();
    QString getZeroConfig();
    QString getNtp();
    QString getHostName();
    QString getGateway();
    QString getDns();
    QString getProtocol();
    QString getDateTime();

    bool setNtp(const QString &ntp, bool isIp);
    bool setNtp(const QString &ntp);
    bool setHostName(const QString &hostname);
    bool setGateway(const QString &gateway);
    bool setDns(const QString &dns, const QString &dhcp);
    bool setInterface(const OnvifNetConfig &netConfig);
    bool setProtocol();
    bool setNetConfig(const OnvifNetConfig &netConfig);
    bool setDateTime(const QDateTime &datetime, bool ntp);
    bool setDateTime(const QDateTime &datetime);
    bool setImageSetting(const QString &videoSource, const OnvifImageSetting &imageSetting);

    OnvifNetConfig getInterface();
    OnvifNetConfig getNetConfig();

  private:
    // text: the operation's name (isName) or a whole body; keys: names
    // separated by "|". The result lists "key:value" items two blanks apart.
    QString request(const QString &text, const QString &keys, const QString &flag, bool isName, bool exactTag);
    // Posts the envelope of `text` (see request) and reads the answer; false
    // for an empty text or a failed exchange.
    bool exchange(const QString &text, const QString &flag, bool isName, OnvifQuery &answer);
    // A setting: true when the answer passed the exchange and its Body holds
    // the response element `response`.
    bool set(const QString &body, const QString &response, const QString &flag);

    OnvifDevice *device;
};

#endif
