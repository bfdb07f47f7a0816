/*
 * Asks the device basic SOAP questions and keeps the answers that later commands need in the
 * shared OnvifDevice. Each method builds a request body, posts it through OnvifServiceCall::post
 * and, on success, takes the result out of a local OnvifQuery. getCapabilities or getServices has
 * to store mediaAddr first, because getProfiles and getStreamUri send nothing while it is empty.
 */
#include "onvif_devicemgmt_base.h"

#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_request.h"
#include "onvif_soap.h"

OnvifBase::OnvifBase(OnvifDevice *device) : QObject(device), device(device) {}

bool OnvifBase::getCapabilities()
{
    // The one template sent without a Security header: devices answer it
    // before log-in.
    const QString body = loadRequest(QStringLiteral("GetCapabilities.xml"), QString());
    OnvifQuery answer;
    if (!OnvifServiceCall::post(device, device->onvifAddr, body, 1500, QStringLiteral("获取能力文件"), answer))
        return false;
    const OnvifServiceAddr addrs = answer.getCapabilities();
    // Only the media and PTZ addresses are taken here; imageAddr and eventAddr keep their values,
    // as getServices is the method that stores those.
    device->mediaAddr = addrs.media;
    device->ptzAddr = addrs.ptz;
    return true;
}

bool OnvifBase::getServices()
{
    const QString body = loadRequest(QStringLiteral("GetServices.xml"), device->getSecurityHeader());
    OnvifQuery answer;
    if (!OnvifServiceCall::post(device, device->onvifAddr, body, 1500, QStringLiteral("获取服务文件"), answer))
        return false;
    const OnvifServiceAddr addrs = answer.getServices();
    device->mediaAddr = addrs.media;
    device->ptzAddr = addrs.ptz;
    device->imageAddr = addrs.imaging;
    device->eventAddr = addrs.events;
    return true;
}

bool OnvifBase::getDeviceInfo(OnvifDeviceInfo &deviceInfo)
{
    const QString body = buildEnvelope(device->getSecurityHeader(), QStringLiteral("GetDeviceInformation"), true);
    OnvifQuery answer;
    if (!OnvifServiceCall::post(device, device->onvifAddr, body, 1500, QStringLiteral("获取设备信息"), answer))
        return false;
    // deviceInfo is written only after a good answer, so on failure the caller's object keeps its
    // former content.
    answer.getDeviceInfo(deviceInfo);
    return true;
}

QList<OnvifProfileInfo> OnvifBase::getProfiles()
{
    if (device->mediaAddr.isEmpty())
        return {};
    const QString body = loadRequest(QStringLiteral("GetProfiles.xml"), device->getSecurityHeader());
    OnvifQuery answer;
    // An empty list stands both for a failed request and for an answer without profiles.
    if (!OnvifServiceCall::post(device, device->mediaAddr, body, 4500, QStringLiteral("获取媒体文件"), answer))
        return {};
    const QList<OnvifProfileInfo> profiles = answer.getProfiles();
    // first() needs a non-empty list; without profiles the token stored earlier stays in place.
    if (!profiles.isEmpty())
        device->profileToken = profiles.first().token;
    return profiles;
}

QString OnvifBase::getStreamUri(const QString &profileToken)
{
    if (device->mediaAddr.isEmpty())
        return QString();
    const QString body = loadRequest(QStringLiteral("GetStreamUri.xml"), device->getSecurityHeader(), {profileToken});
    OnvifQuery answer;
    if (OnvifServiceCall::post(device, device->mediaAddr, body, 1500, QStringLiteral("获取视频地址"), answer))
        device->streamUri = answer.getStreamUri();
    return device->streamUri;
}
