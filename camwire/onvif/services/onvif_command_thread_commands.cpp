// The commands of the ONVIF command queue (part of OnvifThread).

#include <QDateTime>
#include <QVariantList>

#include "onvif_command_thread.h"
#include "onvif_devicemgmt_device.h"

namespace
{

// Starting point for both image commands: the four values are 0 and each range is 0 to 255, so
// whatever a later call leaves untouched still has a defined number.
OnvifImageSetting fullRangeSetting()
{
    OnvifImageSetting setting;
    setting.brightness = 0;
    setting.colorSaturation = 0;
    setting.contrast = 0;
    setting.sharpness = 0;
    setting.brightnessMin = setting.colorSaturationMin = setting.contrastMin = setting.sharpnessMin = 0;
    setting.brightnessMax = setting.colorSaturationMax = setting.contrastMax = setting.sharpnessMax = 255;
    return setting;
}

// Past the end of the list the result is an invalid QVariant, which reads as an empty string or 0.
// A setImageSetting queued with a token and 50 thus passes on brightness 50 and 0 for the other
// three values.
QVariant argument(const QVariantList &args, int index)
{
    return index < args.size() ? args.at(index) : QVariant();
}

} // namespace

// The name is compared exactly, case included. Only the branches for snapImage, getVideoSources
// and getImageSetting emit a result here.
void OnvifThread::runCommand(OnvifDevice *device, const QString &cmd, const QVariantList &args)
{
    const QString url = device->getOnvifAddr();
    if (cmd == QLatin1String("remove")) {
        // Nothing added after this chain may use the device, because this branch has removed it.
        removeDevice(device);
    } else if (cmd == QLatin1String("systemReboot")) {
        device->systemReboot();
    } else if (cmd == QLatin1String("setDateTime")) {
        // The clock is read when the command runs, not when it was queued, so time spent waiting
        // does not make the value stale.
        device->setDateTime(QDateTime::currentDateTimeUtc(), false);
    } else if (cmd == QLatin1String("getServices")) {
        device->getServices();
        // One missing address is enough: with a media address but no PTZ address, getCapabilities
        // still runs.
        if (device->getMediaAddr().isEmpty() || device->getPtzAddr().isEmpty())
            device->getCapabilities();
    } else if (cmd == QLatin1String("getEvent")) {
        // An ISO 8601 duration of 600 seconds, equal to the default renewal interval of the event
        // subscription.
        device->getEvent(QStringLiteral("PT600S"));
    } else if (cmd == QLatin1String("snapImage")) {
        const QImage image = device->snapImage(argument(args, 0).toString());
        // Emitted for a null picture too, so a receiver has to check isNull.
        emit receiveImage(url, image);
    } else if (cmd == QLatin1String("getVideoSources")) {
        // One flat list with eight entries per source: source n starts at index 8 * n, so the
        // second token is at index 8. Without sources the list is empty but still emitted.
        QVariantList values;
        for (const OnvifVideoSource &source : device->getVideoSources()) {
            values << source.token << source.framerate << source.width << source.height << source.brightness
                   << source.colorSaturation << source.contrast << source.sharpness;
        }
        emit receiveResult(url, cmd, values);
    } else if (cmd == QLatin1String("getImageSetting")) {
        const QString token = argument(args, 0).toString();
        OnvifImageSetting setting = fullRangeSetting();
        // Both calls fill the same struct, ranges first and values second; if one fails, its part
        // keeps the defaults.
        device->getImageOption(token, setting);
        device->getImageSetting(token, setting);
        // Receivers read by position: values at 0 to 3, then a minimum and maximum for each in the
        // same order, so the contrast range is at 8 and 9.
        const QVariantList values{setting.brightness,         setting.colorSaturation,    setting.contrast,
                                  setting.sharpness,          setting.brightnessMin,      setting.brightnessMax,
                                  setting.colorSaturationMin, setting.colorSaturationMax, setting.contrastMin,
                                  setting.contrastMax,        setting.sharpnessMin,       setting.sharpnessMax};
        emit receiveResult(url, cmd, values);
    } else if (cmd == QLatin1String("setImageSetting")) {
        OnvifImageSetting setting = fullRangeSetting();
        // Index 0 is the token; 1 to 4 follow the value order of the getImageSetting result.
        setting.brightness = argument(args, 1).toInt();
        setting.colorSaturation = argument(args, 2).toInt();
        setting.contrast = argument(args, 3).toInt();
        setting.sharpness = argument(args, 4).toInt();
        device->setImageSetting(argument(args, 0).toString(), setting);
    }
    // Any other name has been taken off the queue and does nothing.
}
