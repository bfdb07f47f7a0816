#ifndef CAMWIRE_ONVIF_DEVICEMGMT_DEVICE_H
#define CAMWIRE_ONVIF_DEVICEMGMT_DEVICE_H

// OnvifDevice: the SOAP service client of one ONVIF device. It keeps the
// device's credentials, service addresses, first media profile token, last
// stream and snapshot addresses, time zone and device information, owns one
// object per service and offers one slot per operation, forwarding each to
// the object that does the work.
//
// Thread: made, used and deleted only in the thread that runs the ONVIF
// command queue (OnvifThread). Every operation is synchronous: it waits in a
// local event loop of that thread for the device's answer or a time-out.
// Signals are emitted in that thread. The password is never part of a signal
// or a log line.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include "camwire_global.h"
#include "onvif_devicemgmt_types.h"
#include "onvif_query.h"
#include "onvif_device_info.h"

class QNetworkReply;
class OnvifRequest;
class OnvifBase;
class OnvifPtz;
class OnvifVideo;
class OnvifEvent;
class OnvifSnap;
class OnvifOther;

class CAMWIRE_EXPORT OnvifDevice : public QObject
{
    Q_OBJECT

  public:
    OnvifDevice();
    ~OnvifDevice() override;

    QString getOnvifAddr() const { return onvifAddr; }
    QString getMediaAddr() const { return mediaAddr; }
    QString getPtzAddr() const { return ptzAddr; }
    QString getImageAddr() const { return imageAddr; }
    QString getEventAddr() const { return eventAddr; }
    // The last values read from the device (for the command queue and tests).
    QString currentStreamUri() const { return streamUri; }
    QString currentSnapshotUri() const { return snapshotUri; }
    QString currentProfileToken() const { return profileToken; }
    QString currentTimeZone() const { return timeZone; }
    QString currentUserName() const { return userName; }
    OnvifDeviceInfo currentDeviceInfo() const { return deviceInfo; }
    // The SOAP Header with a fresh WS-Security UsernameToken, new every call.
    QString getSecurityHeader() const;
    // The bare content of such a UsernameToken.
    QString getUsernameToken() const;

    OnvifRequest *requestObject() const { return request; }

  public slots:
    void setUserInfo(const QString &userName, const QString &userPwd);
    void setOnvifAddr(const QString &onvifAddr);
    void setDeviceData(const OnvifDeviceData &deviceData);
    void setDeviceInfo(const OnvifDeviceInfo &deviceInfo);

    // Reads all bytes of the reply into data and releases the reply; reports
    // a transport or HTTP error with the operation's flag. True for a whole
    // (not cut off by the time-out), error-free, non-empty answer.
    bool checkData(QNetworkReply *reply, QByteArray &data, const QString &flag);
    // receiveError with the text every failed operation reports: its flag,
    // the error's identifier and its message.
    void reportError(const QString &flag, const QString &id, const QString &text);

    OnvifDeviceInfo getDeviceInfo();
    bool getServices();
    bool getCapabilities();
    QList<OnvifProfileInfo> getProfiles();
    QString getStreamUri(const QString &profileToken);

    bool ptzControl(uchar type, const QString &profileToken, double x, double y, double z);
    bool ptzPreset(uchar type, const QString &profileToken, const QString &presetToken, const QString &presetName);
    bool ptzPreset(uchar type, const QString &profileToken, const QString &presetToken);
    bool ptzPreset(uchar type, const QString &profileToken);
    QList<OnvifPresetInfo> getPresets(const QString &profileToken);

    QList<OnvifVideoSource> getVideoSources();
    void getImageOption(const QString &videoSource, OnvifImageSetting &imageSetting);
    void getImageSetting(const QString &videoSource, OnvifImageSetting &imageSetting);
    bool setImageSetting(const QString &videoSource, const OnvifImageSetting &imageSetting);

    QString getEvent(const QString &timeout);
    QString getEvent();
    void pullMessage(const QString &timeout);
    void pullMessage();

    QString getSnapshotUri(const QString &profileToken);
    QImage snapImage(const QString &profileToken);

    QString systemReboot();
    QString getNtp();
    bool setNtp(const QString &ntp, bool isIp);
    bool setNtp(const QString &ntp);
    OnvifNetConfig getNetConfig();
    bool setNetConfig(const OnvifNetConfig &netConfig);
    QString getDateTime();
    bool setDateTime(const QDateTime &datetime, bool ntp);
    bool setDateTime(const QDateTime &datetime);

  signals:
    void sendData(const QByteArray &data, const QString &url);
    void receiveData(const QByteArray &data);
    void receiveInfo(const QString &data);
    void receiveError(const QString &data);
    void receiveEvent(const QString &url, const OnvifEventInfo &event);

  private:
    // The service objects read and store the device's fields.
    friend class OnvifBase;
    friend class OnvifOther;
    friend class OnvifVideo;
    friend class OnvifPtz;
    friend class OnvifSnap;
    friend class OnvifEvent;

    QString userName;
    QString userPwd;
    QString onvifAddr;
    QString mediaAddr;
    QString ptzAddr;
    QString imageAddr;
    QString eventAddr;
    QString streamUri;
    QString snapshotUri;
    QString profileToken;
    QString timeZone;
    OnvifRequest *request;
    OnvifBase *base;
    OnvifPtz *ptz;
    OnvifVideo *video;
    OnvifEvent *event;
    OnvifSnap *snap;
    OnvifOther *other;
    OnvifDeviceInfo deviceInfo;
};

#endif
