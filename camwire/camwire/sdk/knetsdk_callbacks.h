#ifndef CAMWIRE_KNETSDK_CALLBACKS_H
#define CAMWIRE_KNETSDK_CALLBACKS_H

// The callbacks that the SDK hands to tavolink, merc_ldrp and libmerc. They
// run on the libraries' threads; each device callback finds its device in the
// SDK's registry by the user context (the device id) and runs the action
// while holding a strong reference to it.

#include <cstdint>

#include "knetsdk_startup.h"
#include "merc.h"

namespace knetsdk_callbacks
{

// tavolink
void TAVO_CONNECT_CALLBACK(void *session, int state, void *userContext);
void TAVO_LIVE_VIDEO_CALLBACK(void *session, tav_video_frame_s *frame, void *userContext);
void TAVO_LIVE_AUDIO_CALLBACK(void *session, tav_audio_frame_s *frame, void *userContext);
void TAVO_LIVE_ENCODE_CALLBACK(void *session, char *body, int length, void *userContext);
void TAVO_EVENT_DATA_CALLBACK(void *session, char *body, int length, void *userContext);
void TAVO_DISK_FORMAT_CALLBACK(void *session, int percent, void *userContext);
void TAVO_EVENT_NOTIFY_CALLBACK(void *session, int value, void *userContext);
void TAVO_LAN_SEARCH_CALLBACK(tav_lan_srv_e kind, char *body, int length, void *address, int recordSize);

// libmerc
void merc_connect_status_callback(merc_handle_t handle, int code, void *userData);
void merc_live_data_callback(merc_handle_t handle, uint8_t channel, uint8_t stream, mer_frame_s *frame, void *userData);
void merc_vod_query_callback(merc_handle_t handle, uint8_t channel, uint32_t requestId, const char *json,
                             uint32_t length, void *userData);
void merc_vod_data_callback(merc_handle_t handle, uint8_t channel, uint32_t playbackId, mer_frame_s *frame,
                            void *userData);
void merc_alarm_callback(merc_handle_t handle, uint8_t channel, const char *json, uint32_t length, void *userData);
void merc_disk_format_callback(merc_handle_t handle, int percent, void *userData);
bool merc_sdk_inited_callback();
void mer_log_callback(uint8_t level, const char *text);

// merc_ldrp (through the network monitor)
void merc_ldrp_search_callback(const merc_ldrp_addr_s *from, const char *body, uint32_t length,
                               const merc_ldrp_addr_s *fromCopy);

} // namespace knetsdk_callbacks

// MERC-only actions: the device, when it is a MERC device, takes the stream
// description, record-query answer, playback data or alarm.
class DeviceAbstract;
template <typename T> class QSharedPointer;
struct KVideoFrame;
struct KAudioFrame;
namespace knetsdk_callbacks
{
using DevicePtr = QSharedPointer<::DeviceAbstract>;
void routeMercLiveSdp(const DevicePtr &dev, uint8_t channel, uint8_t stream, const char *data, int length);
void routeMercVodQuery(const DevicePtr &dev, uint8_t channel, uint32_t requestId, const char *json, uint32_t length);
void routeMercVodSdp(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, const char *data, int length);
void routeMercVodVideo(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, KVideoFrame *frame);
void routeMercVodAudio(const DevicePtr &dev, uint8_t channel, uint32_t playbackId, KAudioFrame *frame);
void routeMercAlarm(const DevicePtr &dev, uint8_t channel, const char *json, uint32_t length);

KTavoCallbacks tavoCallbacks();
merc_init_param_s mercInitParam();

} // namespace knetsdk_callbacks

#endif
