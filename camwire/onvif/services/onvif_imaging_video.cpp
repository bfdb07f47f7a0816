// Imaging options and values of an ONVIF device (part of OnvifVideo).

#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_media_video.h"

// Without an imaging address nothing is sent. As there is no return value, the caller cannot tell
// this from a failed request; it just finds its own numbers still in the setting.
void OnvifVideo::getImageOption(const QString &videoSource, OnvifImageSetting &imageSetting)
{
    if (device->imageAddr.isEmpty())
        return;
    const QString body = loadRequest(QStringLiteral("GetOptions.xml"), device->getSecurityHeader(), {videoSource});
    OnvifQuery answer;
    if (OnvifServiceCall::post(device, device->imageAddr, body, 1500, QStringLiteral("获取参数范围"), answer))
        answer.getImageOption(imageSetting);
}

// Works on the same struct as getImageOption, so one setting passed through both calls ends up
// with ranges and values together.
void OnvifVideo::getImageSetting(const QString &videoSource, OnvifImageSetting &imageSetting)
{
    if (device->imageAddr.isEmpty())
        return;
    const QString body =
        loadRequest(QStringLiteral("GetImagingSettings.xml"), device->getSecurityHeader(), {videoSource});
    OnvifQuery answer;
    if (OnvifServiceCall::post(device, device->imageAddr, body, 1500, QStringLiteral("获取图片参数"), answer))
        answer.getImageSetting(imageSetting);
}
