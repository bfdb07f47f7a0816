// Placeholder for the MP4 writer's exported functions until the writer
// lands: every file fails to open, so nothing is ever written.

#include "codecbox.h"

#include "codecbox/codecbox_state.h"

#define CODECBOX_LOG_TAG "CodecBox"
#include "codecbox/codecbox_log.h"

codecbox_mp4_t *codecbox_create_mp4_file(const char *, const _tag_mp4_video_param_s *, const _tag_mp4_audio_param_s *)
{
    CodecboxCall call;
    if (call.admitted(__func__))
        CODECBOX_LOGE("mp4 writing is not available");
    return nullptr;
}

void codecbox_close_mp4_file(codecbox_mp4_t *) {}

int32_t codecbox_write_mp4_video(codecbox_mp4_t *, const uint8_t *, uint32_t, uint64_t, int32_t)
{
    return -1;
}

int32_t codecbox_write_mp4_audio(codecbox_mp4_t *, const uint8_t *, uint32_t, uint64_t)
{
    return -1;
}
