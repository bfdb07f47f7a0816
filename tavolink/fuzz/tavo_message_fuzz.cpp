// Fuzz target: one received TAVO message (header check, then the video or
// audio record of a media body), as the TCP and LAN transports hand it on.
#include "fuzz_sink.h"
#include "tav_msg.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    if (_check_msg_valid(data, static_cast<int>(size)) != 0)
        return 0;
    const tav_msg_header_s header = tav_msg_read_header(data);
    const uint8_t *body = data + TAV_MSG_HEADER_LEN;
    switch (tav_msg_class(header.msg_id)) {
    case TAV_CLASS_LIVE_VIDEO: {
        tav_video_frame_s frame{};
        if (tav_msg_video_frame(body, header.body_len, &frame))
            tavo_fuzz::touch(frame.data, frame.len);
        break;
    }
    case TAV_CLASS_LIVE_AUDIO: {
        tav_audio_frame_s frame{};
        if (tav_msg_audio_frame(body, header.body_len, &frame))
            tavo_fuzz::touch(frame.data, frame.len);
        break;
    }
    default:
        tavo_fuzz::touch(body, header.body_len);
        break;
    }
    return 0;
}
