// Routing of the callbacks that only a MERC device takes: live stream
// descriptions, record-query answers, playback and download data and alarms
// end at the MERC device's handlers. Anything for a device of another kind is
// dropped.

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

void routeMercVodQuery(const DevicePtr &dev, uint8_t channel, uint32_t requestId, const char *json, uint32_t length)
{
    if (MERCDeviceImpl *merc = asMerc(dev))
        merc->handleVodQuery(channel, requestId, reinterpret_cast<const unsigned char *>(json), length);
}

void routeMercVodSdp(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, const char *data, int length)
{
    MERCDeviceImpl *merc = asMerc(dev);
    if (merc == nullptr || length < 0)
        return;
    merc->handleVodSdp(channel, playbackId, reinterpret_cast<const unsigned char *>(data),
                       static_cast<unsigned>(length));
}

void routeMercVodVideo(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, KVideoFrame *frame)
{
    if (MERCDeviceImpl *merc = asMerc(dev))
        merc->handleVodVideoData(channel, playbackId, frame);
}

void routeMercVodAudio(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, KAudioFrame *frame)
{
    if (MERCDeviceImpl *merc = asMerc(dev))
        merc->handleVodAudioData(channel, playbackId, frame);
}

void routeMercAlarm(const DevicePtr &dev, uint8_t channel, const char *json, uint32_t length)
{
    if (MERCDeviceImpl *merc = asMerc(dev))
        merc->handleAlarm(channel, reinterpret_cast<const unsigned char *>(json), length);
}

} // namespace knetsdk_callbacks
