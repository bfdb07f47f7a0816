#ifndef TAVOLINK_H
#define TAVOLINK_H

/* tavolink: client of the TAVO device protocol. Plain C interface: opaque
 * session handles, callbacks with a user context, integer result codes where
 * 100 means success. Request exports return the device's own result code
 * once a reply has arrived. */

#include <stdint.h>

#include "tavolink_export.h"
#include "tavolink_lan.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tav_ret_code_e {
    TAV_RET_OK = 100,
    TAV_RET_NOT_INITED = 101,
    TAV_RET_ALREADY_INITED = 102,
    TAV_RET_INVALID_PARAM = 103,
    TAV_RET_LAN_NOT_RUNNING = 104,
    TAV_RET_LAN_RUNNING = 105,
    TAV_RET_LAN_START_FAILED = 106,
    TAV_RET_SEND_FAILED = 107,
    TAV_RET_NO_RESPONSE = 108,
    TAV_RET_SEND_BUF_FULL = 109,
    TAV_RET_NO_MEMORY = 110,
    TAV_RET_BUSY = 112,
    TAV_RET_NOT_RUNNING = 121,
    TAV_RET_INVALID_MSG = 255
} tav_ret_code_e;

/* Session states handed to the connect callback. */
typedef enum tav_connect_state_e {
    TAV_CONN_NONE = 0,
    TAV_CONN_CONNECTED = 1,
    TAV_CONN_NO_CHANNEL = 2,
    TAV_CONN_MAX_CONNECTIONS = 3,
    TAV_CONN_AUTH_FAILED = 4,
    TAV_CONN_FAILED = 5,
    TAV_CONN_CLOSED = 6,
    TAV_CONN_PEER_CLOSED = 7,
    TAV_CONN_RECV_ERROR = 8,
    TAV_CONN_NO_RESOURCE = 9,
    TAV_CONN_UPGRADING = 10
} tav_connect_state_e;

/* One live video frame; valid only during the callback. */
typedef struct tav_video_frame_s {
    const uint8_t *data;
    uint32_t len;
    uint32_t codec; /* 0 H.264, 1 H.265 */
    uint32_t width;
    uint32_t height;
    uint32_t info1;
    uint32_t info2;
    uint32_t frame_type; /* 0 key frame */
    uint32_t info3;
    uint64_t timestamp;
} tav_video_frame_s;

/* One live audio frame; valid only during the callback. */
typedef struct tav_audio_frame_s {
    const uint8_t *data;
    uint32_t len;
    uint32_t codec;        /* 3 G.711 A-law, 4 G.711 mu-law, 5 PCM */
    uint32_t sample_rate;  /* samples per second */
    uint32_t sample_width; /* 1 = 16 bits, 2 = 32 bits, other = 8 bits */
    uint32_t info3;
    uint64_t timestamp;
} tav_audio_frame_s;

/* Callbacks run on library threads (a session's receive thread, the LAN
 * service's threads); pointers they get are valid only during the call.
 *
 * tavolink never calls back while it holds a lock of its own: every callback
 * is made with no library mutex held. So a callback may take its caller's
 * locks and call into the library (TAVO_Disconnect included), and a caller
 * may hold its own locks around the session exports while a callback waits
 * for those locks. The TAVO device in camwire relies on this for its freedom
 * from deadlock: it holds its session set-up lock around TAVO_Connect and
 * TAVO_Disconnect, and its connect callback takes the same lock. A change
 * that calls back under a library lock breaks it.
 *
 * TAVO_Disconnect only marks the session and never waits for a callback.
 * TAVO_StopLanService and TAVO_Release wait for the library's threads: call
 * them without a lock a callback may wait for, and never from a callback.
 * A callback must not wait for a reply on its own session either: the
 * receive thread running the callback is the one that would deliver it, so
 * such a request times out (108). */
typedef void (*TAVO_CONNECT_CALLBACK)(void *session, int state, void *user_context);
typedef void (*TAVO_LIVE_VIDEO_CALLBACK)(void *session, tav_video_frame_s *frame, void *user_context);
typedef void (*TAVO_LIVE_AUDIO_CALLBACK)(void *session, tav_audio_frame_s *frame, void *user_context);
typedef void (*TAVO_LIVE_ENCODE_CALLBACK)(void *session, char *body, int length, void *user_context);
typedef void (*TAVO_EVENT_DATA_CALLBACK)(void *session, char *body, int length, void *user_context);
typedef void (*TAVO_DISK_FORMAT_CALLBACK)(void *session, int value, void *user_context);
typedef void (*TAVO_EVENT_NOTIFY_CALLBACK)(void *session, int value, void *user_context);

/* Library */
TAVO_API int TAVO_Init(const char *client_name, int session_count, int auto_reconnect, int reconnect_interval_s,
                       TAVO_CONNECT_CALLBACK connect_cb, TAVO_LIVE_VIDEO_CALLBACK video_cb,
                       TAVO_LIVE_AUDIO_CALLBACK audio_cb, TAVO_LIVE_ENCODE_CALLBACK encode_cb,
                       TAVO_EVENT_DATA_CALLBACK event_data_cb, TAVO_DISK_FORMAT_CALLBACK disk_format_cb,
                       TAVO_EVENT_NOTIFY_CALLBACK notify_cb);
TAVO_API void TAVO_Release(void);
TAVO_API int TAVO_SetAutoReconnect(int enable, int interval_s);

/* Sessions */
TAVO_API int TAVO_Connect(int send_size, int recv_size, const char *server_ip, int port, int channel, const char *user,
                          const char *password, void *user_data, int user_data_len, void *user_context,
                          int connect_timeout_ms, void **out_handle);
TAVO_API int TAVO_Disconnect(void *session);
TAVO_API int TAVO_ResetConnectParam(void *session, const char *user, const char *password);
TAVO_API int TAVO_SetMediaDataTimeout(void *session, int ms);
TAVO_API int TAVO_EnableMediaTransmit(void *session, int video, int audio);
TAVO_API int TAVO_SendMsg(void *session, const char *body, int length);
TAVO_API int TAVO_ResetSendBuffer(void *session);
TAVO_API int TAVO_SendTalkData(void *session, const char *data, int length);

/* Requests on a session */
TAVO_API int TAVO_SetDeviceTime(void *session, const char *body, int length);
TAVO_API int TAVO_SetVideoEncoder(void *session, const char *body, int length);
TAVO_API int TAVO_SetAudioEncoder(void *session, const char *body, int length);
TAVO_API int TAVO_SetVideoOSD(void *session, const char *body, int length);
TAVO_API int TAVO_SetVideoColor(void *session, const char *body, int length);
TAVO_API int TAVO_SetSystem(void *session, const char *body, int length);
TAVO_API int TAVO_SetQWT(void *session, const char *body, int length);
TAVO_API int TAVO_SetLamp(void *session, const char *body, int length);
TAVO_API int TAVO_SetDefaultUser(void *session, const char *body, int length);
TAVO_API int TAVO_SetGB28181(void *session, const char *body, int length);
TAVO_API int TAVO_RebootDevice(void *session);
TAVO_API int TAVO_ResetDevice(void *session, int full);
TAVO_API int TAVO_ClearCustomData(void *session);
TAVO_API int TAVO_RequestVideoIFrame(void *session, unsigned int stream);
TAVO_API int TAVO_PtzControl(void *session, unsigned int command, unsigned int parameter, const char *body, int length,
                             char *reply, int *reply_length);
TAVO_API int TAVO_GetStorageDiskInfo(void *session, char *reply, int *reply_length);
TAVO_API int TAVO_FormatStorageDisk(void *session);
TAVO_API int TAVO_StartTalk(void *session);
TAVO_API int TAVO_StopTalk(void *session);
TAVO_API int TAVO_StartUpgrade(void *session, const char *header, int length);
TAVO_API int TAVO_StartUploadUpgradeData(void *session);
TAVO_API int TAVO_UploadUpgradeData(void *session, const char *chunk, int length);
TAVO_API int TAVO_FinishUploadUpgradeData(void *session);
TAVO_API int TAVO_StartUpgradeProgram(void *session);
TAVO_API int TAVO_GetUpgradeProgramProgress(void *session, unsigned int *progress);
TAVO_API int TAVO_FinishUpgrade(void *session);
TAVO_API int TAVO_StartImportFile(void *session, const char *header, int length);
TAVO_API int TAVO_StartUploadFileData(void *session);
TAVO_API int TAVO_UploadFileData(void *session, const char *chunk, int length);
TAVO_API int TAVO_FinishUploadFileData(void *session);
TAVO_API int TAVO_FinishImportFile(void *session);
TAVO_API int TAVO_FactoryTestSpeaker(void *session);
TAVO_API int TAVO_FactoryTestMic(void *session);
TAVO_API int TAVO_FactoryTestIRCut(void *session, int on);
TAVO_API int TAVO_FactoryTestLamp(void *session, int on);
TAVO_API int TAVO_FactoryTestAlarmIn(void *session);
TAVO_API int TAVO_FactoryTestAlarmOut(void *session);
TAVO_API int TAVO_FactoryTestWifiSignal(void *session, char *reply, int *reply_length);
TAVO_API int TAVO_FactoryTestWifiSpeed(void *session);
TAVO_API int TAVO_FactoryTestMultiSensor(void *session);
TAVO_API int TAVO_FactoryTest4GSignal(void *session, char *reply, int *reply_length);

#ifdef __cplusplus
}
#endif

#endif
