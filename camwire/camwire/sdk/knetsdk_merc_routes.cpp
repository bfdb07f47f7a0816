// Routing of the callbacks that only a MERC device takes: live stream
// descriptions and alarms end at the MERC device's handlers. Record-query
// answers and playback or download data are dropped after the device lookup
// until the device takes playback and download.

#include <QSharedPointer>

#include "device_abstract.h"
#include "knetsdk_callbacks.h"
#include "merc_device_impl.h"

namespace knetsdk_callbacks
{
namespace
{

MERCDeviceImpl *asMerc(const DevicePtr &dev)
{
    return dynamic_cast<MERCDeviceImpl *>(dev.data());
}

} // namespace

void routeMercLiveSdp(const DevicePtr &dev, uint8_t channel, uint8_t stream, const char *data, int length)
{
    MERCDeviceImpl *merc = asMerc(dev);
    if (merc == nullptr || length < 0)
        return;
    merc->handleLiveSdp(channel, stream, reinterpret_cast<const unsigned char *>(data), static_cast<unsigned>(length));
}

void routeMercVodQuery(const DevicePtr &, uint8_t, uint32_t, const char *, uint32_t) {}
void routeMercVodSdp(const DevicePtr &, uint8_t, uint32_t, const char *, int) {}
void routeMercVodVideo(const DevicePtr &, uint8_t, uint32_t, KVideoFrame *) {}
void routeMercVodAudio(const DevicePtr &, uint8_t, uint32_t, KAudioFrame *) {}

void routeMercAlarm(const DevicePtr &dev, uint8_t channel, const char *json, uint32_t length)
{
    if (MERCDeviceImpl *merc = asMerc(dev))
        merc->handleAlarm(channel, reinterpret_cast<const unsigned char *>(json), length);
}

} // namespace knetsdk_callbacks
