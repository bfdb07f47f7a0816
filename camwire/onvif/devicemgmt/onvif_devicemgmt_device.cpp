/*
 * Holds the state of one device and joins the objects that talk to it. The public operations
 * forward to a service object, which reads addresses and credentials from here, sends through the
 * shared OnvifRequest and passes the reply back to checkData. Results such as service addresses,
 * the profile token and the time zone are stored here for later operations. Signals of the
 * request, event and snapshot objects are relayed, so a listener needs to connect only to this
 * object.
 */
#include "onvif_devicemgmt_device.h"

#include <QNetworkReply>

#include "onvif_devicemgmt_base.h"
#include "onvif_devicemgmt_other.h"
#include "onvif_devicemgmt_settings.h"
#include "onvif_events.h"
#include "onvif_media_video.h"
#include "onvif_ptz.h"
#include "onvif_request.h"
#include "onvif_soap.h"
#include "onvif_snapshot.h"

// The time zone starts as "CST-8", so that setDateTime with NTP has a zone to send before
// getDateTime has stored the device's own.
OnvifDevice::OnvifDevice()
    : QObject(nullptr), userName(OnvifServiceSettings::defaultUserName()),
      userPwd(OnvifServiceSettings::defaultUserPwd()), timeZone(QStringLiteral("CST-8"))
{
    // Registered by name so that these types can travel as arguments of queued signals and slots
    // between threads.
    qRegisterMetaType<OnvifDeviceData>("OnvifDeviceData");
    qRegisterMetaType<OnvifNetConfig>("OnvifNetConfig");
    qRegisterMetaType<OnvifEventInfo>("OnvifEventInfo");
    // The objects get this device as parent or owner argument and use it through a back pointer,
    // so they must not outlive it.
    request = new OnvifRequest(this);
    base = new OnvifBase(this);
    ptz = new OnvifPtz(this);
    video = new OnvifVideo(this);
    event = new OnvifEvent(this);
    snap = new OnvifSnap(this);
    other = new OnvifOther(this);

    connect(request, &OnvifRequest::sendData, this, &OnvifDevice::sendData);
    connect(request, &OnvifRequest::receiveData, this, &OnvifDevice::receiveData);
    // Events take a detour: the request hands them to the event object, and the device relays that
    // object's own signal, which also carries a URL. qOverload is needed because OnvifEvent has
    // two members named receiveEvent.
    connect(request, &OnvifRequest::receiveEvent, event, qOverload<const OnvifEventInfo &>(&OnvifEvent::receiveEvent));
    connect(event, &OnvifEvent::receiveInfo, this, &OnvifDevice::receiveInfo);
    connect(event, qOverload<const QString &, const OnvifEventInfo &>(&OnvifEvent::receiveEvent), this,
            &OnvifDevice::receiveEvent);
    connect(snap, &OnvifSnap::receiveInfo, this, &OnvifDevice::receiveInfo);
}

OnvifDevice::~OnvifDevice() = default;

QString OnvifDevice::getSecurityHeader() const
{
    // The credentials are read at each call, so a change through setUserInfo takes effect with the
    // next header built.
    return buildSecurityHeader(buildUsernameToken(userName, userPwd));
}

QString OnvifDevice::getUsernameToken() const
{
    return buildUsernameToken(userName, userPwd);
}

void OnvifDevice::setUserInfo(const QString &userName, const QString &userPwd)
{
    this->userName = userName;
    this->userPwd = userPwd;
}

void OnvifDevice::setOnvifAddr(const QString &onvifAddr)
{
    // Only the entry address changes. The media, PTZ, imaging and event addresses stay as they
    // were until getServices or getCapabilities reads them anew.
    this->onvifAddr = onvifAddr;
}

void OnvifDevice::setDeviceData(const OnvifDeviceData &deviceData)
{
    userName = deviceData.userName;
    userPwd = deviceData.userPwd;
    onvifAddr = deviceData.onvifAddr;
}

void OnvifDevice::setDeviceInfo(const OnvifDeviceInfo &deviceInfo)
{
    this->deviceInfo = deviceInfo;
}

bool OnvifDevice::checkData(QNetworkReply *reply, QByteArray &data, const QString &flag)
{
    if (!reply)
        return false;
    // deleteLater only schedules the deletion for the event loop, so the reply can still be read
    // below, and every return path from here on releases it.
    reply->deleteLater();
    // Still arriving at the time-out: the bytes so far are a cut-off answer
    // (a picture missing its lower half, a truncated SOAP body), never the
    // answer. Releasing the reply cancels the transfer.
    if (!reply->isFinished()) {
        data.clear();
        return false;
    }
    // Read before the error test, so after a transport error data may hold the body of the error
    // answer; callers must go by the return value.
    data = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        // The identifier is Qt's error number, not the HTTP status: a 404 answer is reported as
        // 203, ContentNotFoundError.
        reportError(flag, QString::number(int(reply->error())), reply->errorString());
        return false;
    }
    // An empty answer fails without a receiveError signal, as does a time-out above; only
    // transport errors are reported here.
    if (data.isEmpty())
        return false;
    // Picture bytes are no SOAP data.
    if (flag != QStringLiteral("收到截图"))
        emit receiveData(data);
    return true;
}

void OnvifDevice::reportError(const QString &flag, const QString &id, const QString &text)
{
    // All three texts are inserted in one pass, so a percent sign followed by a digit in a
    // device's message is not taken for a marker.
    emit receiveError(QStringLiteral("%1 -> 错误标识: %2  错误信息: %3").arg(flag, id, text));
}

OnvifDeviceInfo OnvifDevice::getDeviceInfo()
{
    // The result is not checked: after a failed request deviceInfo is unchanged, and the values
    // known before are returned.
    base->getDeviceInfo(deviceInfo);
    return deviceInfo;
}

bool OnvifDevice::getServices()
{
    return base->getServices();
}

bool OnvifDevice::getCapabilities()
{
    return base->getCapabilities();
}

QList<OnvifProfileInfo> OnvifDevice::getProfiles()
{
    return base->getProfiles();
}

QString OnvifDevice::getStreamUri(const QString &profileToken)
{
    return base->getStreamUri(profileToken);
}

bool OnvifDevice::ptzControl(uchar type, const QString &profileToken, double x, double y, double z)
{
    return ptz->ptzControl(type, profileToken, x, y, z);
}

bool OnvifDevice::ptzPreset(uchar type, const QString &profileToken, const QString &presetToken,
                            const QString &presetName)
{
    return ptz->ptzPreset(type, profileToken, presetToken, presetName);
}

bool OnvifDevice::ptzPreset(uchar type, const QString &profileToken, const QString &presetToken)
{
    // The shorter overloads pass empty strings for the missing preset token and name.
    return ptz->ptzPreset(type, profileToken, presetToken, QString());
}

bool OnvifDevice::ptzPreset(uchar type, const QString &profileToken)
{
    return ptz->ptzPreset(type, profileToken, QString(), QString());
}

QList<OnvifPresetInfo> OnvifDevice::getPresets(const QString &profileToken)
{
    return ptz->getPresets(profileToken);
}

QList<OnvifVideoSource> OnvifDevice::getVideoSources()
{
    return video->getVideoSources();
}

void OnvifDevice::getImageOption(const QString &videoSource, OnvifImageSetting &imageSetting)
{
    video->getImageOption(videoSource, imageSetting);
}

void OnvifDevice::getImageSetting(const QString &videoSource, OnvifImageSetting &imageSetting)
{
    video->getImageSetting(videoSource, imageSetting);
}

bool OnvifDevice::setImageSetting(const QString &videoSource, const OnvifImageSetting &imageSetting)
{
    // Writing image values is done by the OnvifOther object, although reading them goes through
    // the video object.
    return other->setImageSetting(videoSource, imageSetting);
}

QString OnvifDevice::getEvent(const QString &timeout)
{
    return event->getEvent(timeout);
}

QString OnvifDevice::getEvent()
{
    return event->getEvent();
}

void OnvifDevice::pullMessage(const QString &timeout)
{
    event->pullMessage(timeout);
}

void OnvifDevice::pullMessage()
{
    event->pullMessage();
}

QString OnvifDevice::getSnapshotUri(const QString &profileToken)
{
    return snap->getSnapshotUri(profileToken);
}

QImage OnvifDevice::snapImage(const QString &profileToken)
{
    return snap->snapImage(profileToken);
}

QString OnvifDevice::systemReboot()
{
    return other->systemReboot();
}

QString OnvifDevice::getNtp()
{
    return other->getNtp();
}

bool OnvifDevice::setNtp(const QString &ntp, bool isIp)
{
    return other->setNtp(ntp, isIp);
}

bool OnvifDevice::setNtp(const QString &ntp)
{
    // Without the flag the server is taken to be a DNS name; an IPv4 address needs the
    // two-argument form with isIp true.
    return other->setNtp(ntp, false);
}

OnvifNetConfig OnvifDevice::getNetConfig()
{
    return other->getNetConfig();
}

bool OnvifDevice::setNetConfig(const OnvifNetConfig &netConfig)
{
    return other->setNetConfig(netConfig);
}

QString OnvifDevice::getDateTime()
{
    // Besides returning the text, this stores the device's zone in timeZone, which a later
    // setDateTime with NTP sends back. Read the time first if the device's own zone is to be kept.
    return other->getDateTime();
}

bool OnvifDevice::setDateTime(const QDateTime &datetime, bool ntp)
{
    // The datetime must be valid even with ntp true, or nothing is sent and the result is false.
    return other->setDateTime(datetime, ntp);
}

bool OnvifDevice::setDateTime(const QDateTime &datetime)
{
    return other->setDateTime(datetime, false);
}
