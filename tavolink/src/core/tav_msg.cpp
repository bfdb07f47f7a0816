// Checking and building TAVO messages and turning media bodies into frame
// records. Log tag "TAVO": these checks run for the dispatchers.
#include "tav_msg.h"

#include "tav_log.h"

#include <cstring>

#define TAV_LOG_TAG "TAVO"

// The length must match exactly, so a body_len of 60 passes only with len 100; trailing bytes fail
// just as missing ones do. tav_req_complete relies on this: it copies body_len bytes from the
// message without knowing len.
int _check_msg_valid(const void *msg, int len)
{
    // Comes first because reading the header copies 40 bytes unconditionally. The comparison is
    // signed, so a negative len is refused here too.
    if (!msg || len < TAV_MSG_HEADER_LEN) {
        TAV_LOGE("invalid msg %p-%d", msg, len);
        return -1;
    }
    const tav_msg_header_s header = tav_msg_read_header(msg);
    if (header.flag != TAV_MSG_FLAG) {
        TAV_LOGE("invalid msg flag %x", header.flag);
        return -1;
    }
    // 64-bit sum: a huge body_len must not wrap around into a match.
    if (static_cast<uint64_t>(TAV_MSG_HEADER_LEN) + header.body_len != static_cast<uint64_t>(len)) {
        TAV_LOGE("invalid msg length %u, %d, %d", static_cast<unsigned>(TAV_MSG_HEADER_LEN),
                 static_cast<int>(header.body_len), len);
        return -1;
    }
    return 0;
}

tav_msg_header_s tav_msg_read_header(const void *msg)
{
    tav_msg_header_s header;
    // Copied out, so msg needs no particular alignment and the result outlives the buffer.
    std::memcpy(&header, msg, sizeof(header));
    return header;
}

void tav_msg_build_header(tav_msg_header_s *header, uint8_t msg_class, uint8_t sub_id, uint32_t param, uint64_t cookie,
                          uint32_t body_len)
{
    // The struct is sent byte for byte, so the reserved and result fields must not carry leftover
    // memory.
    std::memset(header, 0, sizeof(*header));
    header->flag = TAV_MSG_FLAG;
    header->version = TAV_MSG_VERSION;
    header->msg_id = tav_msg_make_id(msg_class, sub_id);
    header->param = param;
    header->cookie = cookie;
    header->body_len = body_len;
}

int tav_msg_build(void *out, size_t out_size, uint8_t msg_class, uint8_t sub_id, uint32_t param, uint64_t cookie,
                  const void *body, uint32_t body_len)
{
    if (!out || (body_len > 0 && !body))
        return -1;
    // Summed in 64 bits: a body_len of 0xFFFFFFF0 would wrap to a total of 24 in 32 bits and seem
    // to fit.
    const uint64_t total = static_cast<uint64_t>(TAV_MSG_HEADER_LEN) + body_len;
    // The second limit keeps the total representable in the int return value.
    if (total > out_size || total > 0x7FFFFFFF)
        return -1;
    tav_msg_header_s header;
    tav_msg_build_header(&header, msg_class, sub_id, param, cookie, body_len);
    auto *bytes = static_cast<uint8_t *>(out);
    std::memcpy(bytes, &header, sizeof(header));
    if (body_len > 0)
        std::memcpy(bytes + TAV_MSG_HEADER_LEN, body, body_len);
    return static_cast<int>(total);
}

namespace
{

// head_len + payload_len must cover the body exactly; head_len alone may not
// pass the body's end (the 64-bit sum keeps a wrap-around from matching).
bool mediaBoundsOk(uint32_t head_len, uint32_t payload_len, uint32_t body_len)
{
    if (head_len > body_len)
        return false;
    return static_cast<uint64_t>(head_len) + payload_len == body_len;
}

} // namespace

// The frame is written only after both checks pass, so a false return leaves it unchanged.
bool tav_msg_video_frame(const uint8_t *body, uint32_t body_len, tav_video_frame_s *frame)
{
    if (!body || !frame || body_len < TAV_MEDIA_SUBHEADER_LEN)
        return false;
    tav_video_subheader_s sub;
    std::memcpy(&sub, body, sizeof(sub));
    if (!mediaBoundsOk(sub.head_len, sub.payload_len, body_len))
        return false;
    // The payload starts at head_len, not at a fixed 32: with head_len 48 and payload_len 1000 in
    // a 1048-byte body, the 16 extra header bytes are skipped.
    frame->data = body + sub.head_len;
    frame->len = sub.payload_len;
    frame->codec = sub.codec;
    frame->width = sub.width;
    frame->height = sub.height;
    frame->info1 = sub.info1;
    frame->info2 = sub.info2;
    frame->frame_type = sub.frame_type;
    frame->info3 = sub.info3;
    frame->timestamp = sub.timestamp;
    return true;
}

// Both sub-headers keep head_len and payload_len at the same offsets, so a video body would pass
// these checks and be misread; the caller must choose by message class.
bool tav_msg_audio_frame(const uint8_t *body, uint32_t body_len, tav_audio_frame_s *frame)
{
    if (!body || !frame || body_len < TAV_MEDIA_SUBHEADER_LEN)
        return false;
    tav_audio_subheader_s sub;
    std::memcpy(&sub, body, sizeof(sub));
    if (!mediaBoundsOk(sub.head_len, sub.payload_len, body_len))
        return false;
    // When head_len equals body_len, len is 0 and data points just past the body.
    frame->data = body + sub.head_len;
    frame->len = sub.payload_len;
    frame->codec = sub.codec;
    frame->sample_rate = sub.sample_rate;
    frame->sample_width = sub.sample_width;
    frame->info3 = sub.info3;
    frame->timestamp = sub.timestamp;
    return true;
}
