/*
 * Reads a device's video sources with one blocking request to its media address; a missing address
 * and a failed exchange both give an empty list.
 */
#include "onvif_media_video.h"

#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"

// As QObject parent, the device deletes this object along with itself.
OnvifVideo::OnvifVideo(OnvifDevice *device) : QObject(device), device(device) {}

QList<OnvifVideoSource> OnvifVideo::getVideoSources()
{
    if (device->mediaAddr.isEmpty())
        return {};
    const QString body = loadRequest(QStringLiteral("GetVideoSources.xml"), device->getSecurityHeader());
    OnvifQuery answer;
    if (!OnvifServiceCall::post(device, device->mediaAddr, body, 1500, QStringLiteral("获取视频配置"), answer))
        return {};
    return answer.getVideoSources();
}

bool OnvifVideo::setImageSetting(const QString &, const OnvifImageSetting &)
{
    return false;
}
