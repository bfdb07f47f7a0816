// Routing of the callbacks that only a MERC device takes: live stream
// descriptions, record-query answers, playback and download data, alarms.
// The MERC device implementation has no handlers for them yet, so after the
// device lookup these are dropped.

#include <QSharedPointer>

#include "device_abstract.h"
#include "knetsdk_callbacks.h"

namespace knetsdk_callbacks
{

void routeMercLiveSdp(const DevicePtr &, uint8_t, uint8_t, const char *, int) {}
void routeMercVodQuery(const DevicePtr &, uint8_t, uint32_t, const char *, uint32_t) {}
void routeMercVodSdp(const DevicePtr &, uint8_t, uint32_t, const char *, int) {}
void routeMercVodVideo(const DevicePtr &, uint8_t, uint32_t, KVideoFrame *) {}
void routeMercVodAudio(const DevicePtr &, uint8_t, uint32_t, KAudioFrame *) {}
void routeMercAlarm(const DevicePtr &, uint8_t, const char *, uint32_t) {}

} // namespace knetsdk_callbacks
