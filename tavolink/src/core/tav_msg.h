#pragma once
// TAVO message: a 40-byte little-endian header and an optional body. The same
// message travels in TCP data frames, UDP datagrams and raw Ethernet frames.
#include "tavolink.h"

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire structs are laid out for a little-endian host");

constexpr uint16_t TAV_MSG_FLAG = 0xFFE8;
constexpr uint8_t TAV_MSG_VERSION = 1;
constexpr int TAV_MSG_HEADER_LEN = 40;
constexpr int TAV_MEDIA_SUBHEADER_LEN = 32;

#pragma pack(push, 1)
struct tav_msg_header_s {
    uint16_t flag;         // TAV_MSG_FLAG
    uint8_t version;       // 1 when sent, not checked on receipt
    uint8_t reserved1[13]; // zero when sent
    uint16_t msg_id;       // class << 8 | sub id
    uint16_t result;       // result code of a reply, 0 in requests
    uint32_t param;
    uint64_t cookie; // ties a reply to its request; 0 when no reply is awaited
    uint32_t reserved2;
    uint32_t body_len;
};

struct tav_video_subheader_s {
    uint32_t head_len;
    uint16_t codec;
    uint16_t width;
    uint16_t height;
    uint16_t info1;
    uint16_t info2;
    uint16_t frame_type;
    uint32_t payload_len;
    uint32_t info3;
    uint64_t timestamp;
};

struct tav_audio_subheader_s {
    uint32_t head_len;
    uint32_t codec;
    uint32_t sample_rate;
    uint32_t sample_width;
    uint32_t payload_len;
    uint32_t info3;
    uint64_t timestamp;
};
#pragma pack(pop)

static_assert(sizeof(tav_msg_header_s) == TAV_MSG_HEADER_LEN, "TAVO message header is 40 bytes");
static_assert(sizeof(tav_video_subheader_s) == TAV_MEDIA_SUBHEADER_LEN, "video sub-header is 32 bytes");
static_assert(sizeof(tav_audio_subheader_s) == TAV_MEDIA_SUBHEADER_LEN, "audio sub-header is 32 bytes");

// Message classes (high byte of msg_id) that are matched as a whole.
enum tav_msg_class_e : uint8_t {
    TAV_CLASS_LIVE_VIDEO = 0x10,
    TAV_CLASS_LIVE_AUDIO = 0x11,
    TAV_CLASS_LIVE_ENCODE = 0x12,
    TAV_CLASS_STREAM_LAST = 0x15, // 0x13..0x15: further stream classes, ignored
    TAV_CLASS_LAN_SEARCH_REPLY = 0x21,
    TAV_CLASS_REPLY_FIRST = 0x30,
    TAV_CLASS_DISK_FORMAT = 0x39,
    TAV_CLASS_EVENT_DATA = 0x42,
    TAV_CLASS_EVENT_NOTIFY = 0x4E,
    TAV_CLASS_REPLY_LAST = 0x7F,
};

// Message ids (class * 256 + sub id).
enum tav_msg_id_e : uint16_t {
    TAV_MSG_LIVE_VIDEO = 0x1000,
    TAV_MSG_LIVE_AUDIO = 0x1100,
    TAV_MSG_LIVE_ENCODE = 0x1200,
    TAV_MSG_TALK_DATA = 0x1700,
    TAV_MSG_USER_DATA = 0x1900,
    TAV_MSG_LAN_SEARCH = 0x2000,
    TAV_MSG_LAN_SEARCH_REPLY = 0x2100,
    TAV_MSG_LAN_SET_NET = 0x2200,
    TAV_MSG_SET_SYSTEM = 0x3480,
    TAV_MSG_SET_DEVICE_TIME = 0x3481,
    TAV_MSG_SET_AUDIO_ENCODER = 0x3484,
    TAV_MSG_SET_VIDEO_ENCODER = 0x3485,
    TAV_MSG_SET_VIDEO_COLOR = 0x3486,
    TAV_MSG_SET_VIDEO_OSD = 0x3487,
    TAV_MSG_SET_QWT = 0x3492,
    TAV_MSG_SET_LAMP = 0x349A,
    TAV_MSG_SET_GB28181 = 0x349B,
    TAV_MSG_SET_DEFAULT_USER = 0x3684,
    TAV_MSG_GET_STORAGE_DISK_INFO = 0x3880,
    TAV_MSG_FORMAT_STORAGE_DISK = 0x3881,
    TAV_MSG_DISK_FORMAT_PROGRESS = 0x3982,
    TAV_MSG_REBOOT_DEVICE = 0x3A80,
    TAV_MSG_RESET_DEVICE = 0x3A81,
    TAV_MSG_RESET_DEVICE_FULL = 0x3A82,
    TAV_MSG_PTZ_CONTROL = 0x3C80, // + command 0..19
    TAV_MSG_REQUEST_VIDEO_IFRAME = 0x4000,
    TAV_MSG_EVENT_DATA = 0x4200,
    TAV_MSG_START_TALK = 0x4480,
    TAV_MSG_STOP_TALK = 0x4481,
    TAV_MSG_START_UPGRADE = 0x4680,
    TAV_MSG_START_UPLOAD_UPGRADE_DATA = 0x4681,
    TAV_MSG_UPLOAD_UPGRADE_DATA = 0x4682,
    TAV_MSG_FINISH_UPLOAD_UPGRADE_DATA = 0x4683,
    TAV_MSG_START_UPGRADE_PROGRAM = 0x4684,
    TAV_MSG_GET_UPGRADE_PROGRAM_PROGRESS = 0x4685,
    TAV_MSG_FINISH_UPGRADE = 0x4686,
    TAV_MSG_START_IMPORT_FILE = 0x4880,
    TAV_MSG_START_UPLOAD_FILE_DATA = 0x4881,
    TAV_MSG_UPLOAD_FILE_DATA = 0x4882,
    TAV_MSG_FINISH_UPLOAD_FILE_DATA = 0x4883,
    TAV_MSG_FINISH_IMPORT_FILE = 0x4884,
    TAV_MSG_CLEAR_CUSTOM_DATA = 0x4A00,
    TAV_MSG_FACTORY_TEST_SPEAKER = 0x4C80,
    TAV_MSG_FACTORY_TEST_MIC = 0x4C81,
    TAV_MSG_FACTORY_TEST_IRCUT_OFF = 0x4C82,
    TAV_MSG_FACTORY_TEST_IRCUT_ON = 0x4C83,
    TAV_MSG_FACTORY_TEST_LAMP_OFF = 0x4C84,
    TAV_MSG_FACTORY_TEST_LAMP_ON = 0x4C85,
    TAV_MSG_FACTORY_TEST_ALARM_IN = 0x4C86,
    TAV_MSG_FACTORY_TEST_ALARM_OUT = 0x4C87,
    TAV_MSG_FACTORY_TEST_WIFI_SIGNAL = 0x4C88,
    TAV_MSG_FACTORY_TEST_WIFI_SPEED = 0x4C89,
    TAV_MSG_FACTORY_TEST_MULTI_SENSOR = 0x4C8A,
    TAV_MSG_FACTORY_TEST_4G_SIGNAL = 0x4C8B,
    TAV_MSG_LAN_SET_FACTORY_TEST_MODE = 0x4CFE,
    TAV_MSG_EVENT_NOTIFY = 0x4E80,
};

inline uint16_t tav_msg_make_id(uint8_t msg_class, uint8_t sub_id)
{
    return static_cast<uint16_t>((msg_class << 8) | sub_id);
}
inline uint8_t tav_msg_class(uint16_t msg_id)
{
    return static_cast<uint8_t>(msg_id >> 8);
}
inline uint8_t tav_msg_sub_id(uint16_t msg_id)
{
    return static_cast<uint8_t>(msg_id & 0xFF);
}

// Checks a received message: buffer present and at least 40 bytes, flag
// 0xFFE8, and 40 + body_len equal to `len`. Logs each failure at ERROR.
// Returns 0 when valid, -1 otherwise.
int _check_msg_valid(const void *msg, int len);

// Reads the header of a message already checked by _check_msg_valid.
tav_msg_header_s tav_msg_read_header(const void *msg);

// Fills a header for sending: everything zero except flag, version, id,
// param, cookie and body_len.
void tav_msg_build_header(tav_msg_header_s *header, uint8_t msg_class, uint8_t sub_id, uint32_t param, uint64_t cookie,
                          uint32_t body_len);

// Writes header and body into `out` (capacity `out_size`). Returns the total
// length, or -1 when it does not fit or the arguments are inconsistent.
int tav_msg_build(void *out, size_t out_size, uint8_t msg_class, uint8_t sub_id, uint32_t param, uint64_t cookie,
                  const void *body, uint32_t body_len);

// Frame records from a media body. Each returns false, touching nothing past
// the body, unless the body holds the whole 32-byte sub-header and head_len +
// payload_len equals body_len exactly. `frame->data` points into `body`.
bool tav_msg_video_frame(const uint8_t *body, uint32_t body_len, tav_video_frame_s *frame);
bool tav_msg_audio_frame(const uint8_t *body, uint32_t body_len, tav_audio_frame_s *frame);
