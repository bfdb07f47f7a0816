#ifndef MERC_H
#define MERC_H
/*
 * libmerc: client library of the MERC device protocol.
 *
 * One merc_init() per use with a record of callbacks, then merc_connect() per
 * device. Every function returns an int, MERC_RET_OK (100) on success.
 * Callbacks arrive on the library's own threads, never while the library
 * holds a lock of its own, so a callback may call back into the library
 * (merc_disconnect and merc_release included). merc_disconnect and
 * merc_release wait for a running callback of the connections they close,
 * unless called from that callback. The records passed to a callback are
 * valid only during that call. Call merc_release before the process ends.
 */
#include <stdbool.h>
#include <stdint.h>

#include "merc_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Highest protocol version this library speaks: major in the high 16 bits. */
#define MERC_PROTOCOL_VERSION 0x00010001

/* Result codes. Several double as connection-status codes in the
 * connection-status callback. */
typedef enum merc_ret_code_e {
    MERC_RET_OK = 100,
    MERC_RET_FAILED = 101,           /* the device answered with a failure */
    MERC_RET_INVALID_PARAM = 102,    /* null or out-of-range argument */
    MERC_RET_NOT_INITED = 103,       /* merc_init not called, or released */
    MERC_RET_ALREADY_INITED = 104,   /* merc_init called twice */
    MERC_RET_INVALID_HANDLE = 105,   /* no connection behind this handle */
    MERC_RET_NO_CHANNEL = 106,       /* the device has no such channel or service */
    MERC_RET_BUF_TOO_SMALL = 107,    /* the reply does not fit the caller's buffer */
    MERC_RET_TOO_LONG = 108,         /* a text or body exceeds its maximum */
    MERC_RET_NOT_CONNECTED = 109,    /* the connection is gone */
    MERC_RET_SEND_FAILED = 110,      /* the request could not be sent */
    MERC_RET_BAD_REPLY = 111,        /* the reply is malformed */
    MERC_RET_VERSION_MISMATCH = 112, /* the device needs a newer protocol */
    MERC_RET_PROTOCOL_ERROR = 113,   /* unexpected message during log-in */
    MERC_RET_TIMEOUT = 114,          /* no answer in time */
    MERC_RET_REFUSED = 115,          /* refused by the device (limit reached) */
    MERC_RET_CLOSED = 116,           /* closed on request */
    MERC_RET_PEER_CLOSED = 117,      /* closed by the device */
    MERC_RET_LINK_LOST = 118,        /* receive error, bad frame or heartbeat lost */
    MERC_RET_USER_LOCKED = 119,      /* the account is locked by the device */
    MERC_RET_AUTH_FAILED = 120,      /* wrong user name or password */
    MERC_RET_NO_RESOURCE = 121,      /* out of memory, threads or sockets */
    MERC_RET_CONNECT_FAILED = 122,   /* TCP connection refused or unreachable */
    MERC_RET_INTERRUPTED = 123,      /* the wait ended by disconnect or release */
    MERC_RET_BUSY = 125,             /* the device is busy: send the same data again */
    MERC_RET_UNSUPPORTED = 126,      /* the device does not offer this request */
    MERC_RET_TALK_BUSY = 127,        /* the talk channel is taken */
    MERC_RET_DEVICE_UPGRADING = 133, /* the device is upgrading */
    MERC_RET_NO_RECORD = 137         /* nothing recorded */
} merc_ret_code_e;

/* Opaque connection handle: a unique number, never an address, never reused
 * within a process. NULL is never a valid handle. */
typedef void *merc_handle_t;

/* Frame types of mer_frame_s. */
enum {
    MER_FRAME_VIDEO_KEY = 0,
    MER_FRAME_VIDEO_P = 1,
    MER_FRAME_VIDEO_B = 2,
    MER_FRAME_VIDEO_OTHER = 3,
    MER_FRAME_AUDIO = 4,
    MER_FRAME_STREAM_INFO = 5 /* JSON stream description */
};

typedef struct mer_video_info_s {
    uint16_t width;
    uint16_t height;
    uint16_t extra; /* further value of the device, passed on unchanged */
    uint16_t frame_rate;
} mer_video_info_s;

typedef struct mer_audio_info_s {
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t sample_width; /* 0 8 bits, 1 16 bits, 2 32 bits */
} mer_audio_info_s;

/* One media frame; valid only during the callback that carries it. */
typedef struct mer_frame_s {
    int32_t type;   /* MER_FRAME_* */
    int32_t length; /* bytes at data */
    uint8_t *data;
    uint64_t timestamp;
    uint16_t codec; /* 0 H.264, 1 H.265, 2 third video codec, 3 G.711A, 4 G.711U, 5 PCM */
    union {
        mer_video_info_s video;
        mer_audio_info_s audio;
    };
} mer_frame_s;

/* Callbacks. `user_data` is the pointer given in merc_connect_param_s. */
typedef void (*merc_connect_status_func)(merc_handle_t handle, int code, void *user_data);
typedef void (*merc_live_data_func)(merc_handle_t handle, uint8_t channel, uint8_t stream, mer_frame_s *frame,
                                    void *user_data);
typedef void (*merc_vod_query_func)(merc_handle_t handle, uint8_t channel, uint32_t request_id, const char *json,
                                    uint32_t length, void *user_data);
typedef void (*merc_vod_data_func)(merc_handle_t handle, uint8_t channel, uint32_t playback_id, mer_frame_s *frame,
                                   void *user_data);
typedef void (*merc_alarm_func)(merc_handle_t handle, uint8_t channel, const char *json, uint32_t length,
                                void *user_data);
typedef void (*merc_disk_format_func)(merc_handle_t handle, int percent, void *user_data);
/* Asked before each device callback: false drops the callback. */
typedef bool (*merc_sdk_inited_func)(void);
/* One complete log line ending with a line feed. Levels: 0 ASSERT, 1 ERROR,
 * 2 WARN, 3 INFO, 4 DEBUG, 5 VERBOSE. */
typedef void (*merc_log_func)(uint8_t level, const char *text);

/* Given once to merc_init. Any callback may be NULL. */
typedef struct merc_init_param_s {
    int32_t log_level; /* lines above this level are dropped; 5 passes all */
    int32_t reserved0; /* 0 */
    int32_t reserved1; /* 0 */
    merc_connect_status_func connect_status;
    merc_live_data_func live_data;
    merc_vod_query_func vod_query;
    merc_vod_data_func vod_data;
    void *reserved_slot; /* NULL */
    merc_alarm_func alarm;
    merc_disk_format_func disk_format;
    merc_sdk_inited_func sdk_inited;
    merc_log_func log;
} merc_init_param_s;

/* The device's TCP port when the connection record gives port 0 (a device
 * found by a LAN search reports no port of its own). */
#define MERC_DEFAULT_PORT 9560

/* Texts hold at most 31 bytes and a NUL; a longer (unterminated) text is
 * refused with MERC_RET_TOO_LONG. */
#define MERC_TEXT_FIELD_SIZE 32

/* The record given to merc_connect: 144 bytes. */
typedef struct merc_connect_param_s {
    int32_t version;                     /* protocol version the device requires */
    char ip[MERC_TEXT_FIELD_SIZE];       /* IPv4 address, dotted text */
    int32_t port;                        /* TCP port; 0: MERC_DEFAULT_PORT */
    char user[MERC_TEXT_FIELD_SIZE];     /* user name */
    char password[MERC_TEXT_FIELD_SIZE]; /* password; only a digest of it is sent */
    int32_t timeout;                     /* seconds for the connection and each request; <= 0: 5 */
    int32_t heartbeat_interval;          /* seconds between heartbeats; <= 0: 5 */
    int32_t heartbeat_count;             /* silent intervals before the link counts as lost; <= 0: 4 */
    uint8_t reserved[20];
    void *user_data; /* returned in every callback of this connection */
} merc_connect_param_s;

/* Bodies are NUL-ended JSON and their length counts the NUL. Replies are
 * written NUL-ended into the caller's buffer; `length` passes its capacity in
 * and the reply's length (with the NUL) out. */
#define MERC_MAX_JSON_SIZE 65536 /* also the largest binary request body */

MERC_API int merc_init(const merc_init_param_s *param);
MERC_API int merc_release(void);
/* Highest protocol version spoken; callable before merc_init. */
MERC_API int merc_get_version(void);

/* Connects and logs in synchronously, within the record's time-out. */
MERC_API int merc_connect(const merc_connect_param_s *param, merc_handle_t *handle);
/* Closes the connection; the handle is dead afterwards. No status callback
 * follows a disconnect asked for by the caller. */
MERC_API int merc_disconnect(merc_handle_t handle);

/* Generic request: `command` names the operation, `arg1`/`arg2` carry small
 * numbers, `body` (may be NULL with length 0) a JSON text, and `reply` (may be
 * NULL) receives the answer's JSON text. The settings calls below are this
 * request with a fixed command. */
MERC_API int merc_request(merc_handle_t handle, uint16_t command, uint8_t channel, int32_t arg1, int32_t arg2,
                          const char *body, uint32_t length, char *reply, uint32_t *reply_length);

/* Settings with a JSON body. */
MERC_API int merc_set_datetime(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_video(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_audio(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_video_osd(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_qwt(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_lamp(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_video_color(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_default_user(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_system_info(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_auto_maintain(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_set_gb28181(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);

/* Queries with a JSON reply. */
MERC_API int merc_get_datetime(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length);
MERC_API int merc_get_system_info(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length);
MERC_API int merc_get_storage_disk_info(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length);
MERC_API int merc_get_wifi_strength(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length);
MERC_API int merc_get_cellular_strength(merc_handle_t handle, uint8_t channel, char *reply, uint32_t *length);

/* Commands without a body. */
MERC_API int merc_reboot(merc_handle_t handle, uint8_t channel);
MERC_API int merc_reset(merc_handle_t handle, uint8_t channel, int mode);
MERC_API int merc_clear_custom_data(merc_handle_t handle, uint8_t channel);
MERC_API int merc_set_heartbeat_param(merc_handle_t handle, int interval, int count);

/* Live media; frames arrive at the live-data callback once started. */
MERC_API int merc_live_start(merc_handle_t handle, uint8_t channel, uint8_t stream);
MERC_API int merc_live_stop(merc_handle_t handle, uint8_t channel, uint8_t stream);
MERC_API int merc_live_request_iframe(merc_handle_t handle, uint8_t channel, uint8_t stream);

/* Talk-back: MERC_RET_TALK_BUSY when another client holds the channel. */
MERC_API int merc_talk_start(merc_handle_t handle, uint8_t channel);
MERC_API int merc_talk_stop(merc_handle_t handle, uint8_t channel);
/* Sends audio bytes unchanged; no answer is awaited. */
MERC_API int merc_talk_send_data(merc_handle_t handle, uint8_t channel, const char *data, uint32_t length);

/* Storage, factory tests and PTZ. Format progress arrives at the
 * disk-format callback. */
MERC_API int merc_format_storage_disk(merc_handle_t handle, uint8_t channel);
MERC_API int merc_factory_test_mic(merc_handle_t handle, uint8_t channel, int on);
MERC_API int merc_factory_test_speaker(merc_handle_t handle, uint8_t channel);
MERC_API int merc_factory_test_ircut(merc_handle_t handle, uint8_t channel, int on);
MERC_API int merc_factory_test_lamp(merc_handle_t handle, uint8_t channel, int type);
MERC_API int merc_factory_test_switch_sensor(merc_handle_t handle, uint8_t channel);
MERC_API int merc_ptz_control(merc_handle_t handle, uint8_t channel, int command, int speed);
MERC_API int merc_ptz_add_preset(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_ptz_delete_preset(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);
MERC_API int merc_ptz_call_preset(merc_handle_t handle, uint8_t channel, const char *body, uint32_t length);

/* Firmware upgrade: header, then chunks (MERC_RET_BUSY: send the same chunk
 * again), then burning with its progress (100 = done). Chunks hold at most
 * MERC_MAX_JSON_SIZE bytes. */
MERC_API int merc_ota_start(merc_handle_t handle, uint8_t channel, const void *header, uint32_t length);
MERC_API int merc_ota_start_transfer(merc_handle_t handle, uint8_t channel);
MERC_API int merc_ota_transfer_data(merc_handle_t handle, uint8_t channel, const void *data, uint32_t length);
MERC_API int merc_ota_stop_transfer(merc_handle_t handle, uint8_t channel);
MERC_API int merc_ota_start_program(merc_handle_t handle, uint8_t channel);
MERC_API int merc_ota_get_program_progress(merc_handle_t handle, uint8_t channel, int *progress);
MERC_API int merc_ota_stop(merc_handle_t handle, uint8_t channel);

/* Configuration and custom file upload, in the same steps. */
MERC_API int merc_file_upload_start(merc_handle_t handle, uint8_t channel, const void *header, uint32_t length);
MERC_API int merc_file_upload_start_transfer(merc_handle_t handle, uint8_t channel);
MERC_API int merc_file_upload_transfer_data(merc_handle_t handle, uint8_t channel, const void *data, uint32_t length);
MERC_API int merc_file_upload_stop_transfer(merc_handle_t handle, uint8_t channel);
MERC_API int merc_file_upload_stop(merc_handle_t handle, uint8_t channel);

/* Playback and download of recordings: `id` is the caller's session id and
 * comes back in the playback-data callback, whose frame is NULL at the end
 * of a recording. A refused start gives MERC_RET_REFUSED. */
MERC_API int merc_vod_start(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length);
MERC_API int merc_vod_download_start(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body,
                                     uint32_t length);
MERC_API int merc_vod_resume(merc_handle_t handle, uint8_t channel, uint32_t id);
MERC_API int merc_vod_pause(merc_handle_t handle, uint8_t channel, uint32_t id);
MERC_API int merc_vod_seek(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length);
MERC_API int merc_vod_set_speed(merc_handle_t handle, uint8_t channel, uint32_t id, const char *body, uint32_t length);
MERC_API int merc_vod_stop(merc_handle_t handle, uint8_t channel, uint32_t id);
MERC_API int merc_vod_download_stop(merc_handle_t handle, uint8_t channel, uint32_t id);
/* Record search: the results arrive at the record-query callback with the
 * same request id; MERC_RET_NO_RECORD when nothing is recorded. */
MERC_API int merc_vod_query(merc_handle_t handle, uint8_t channel, uint32_t request_id, const char *body,
                            uint32_t length);

/* Encrypts a password (at most 31 bytes) for a settings body: `output`
 * (64 bytes) receives the printable cipher text, `key` (32 bytes) the
 * printable key it was made with; both NUL-ended. */
MERC_API int mer_encrypt_password(const char *password, char *output, char *key);

#ifdef __cplusplus
}
#endif

#endif
