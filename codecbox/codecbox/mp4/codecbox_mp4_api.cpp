// The exported MP4 functions: codec numbers of the interface mapped to the
// writer's own, then the writer. The writer keeps no library-wide state, so
// only creation passes the lifecycle gate: a file made while the library was
// up can always be finished and freed. No exception leaves: the writer
// allocates without throwing.

#include "codecbox.h"

#include "codecbox/codecbox_state.h"
#include "mp4_file.h"

namespace
{

mp4_file_s *fileOf(codecbox_mp4_t *handle)
{
    return reinterpret_cast<mp4_file_s *>(handle);
}

int32_t mapVideoCodec(int32_t codec)
{
    return codec == CODEC_TYPE_H264 ? 1 : codec == CODEC_TYPE_H265 ? 2 : 0;
}

int32_t mapAudioCodec(int32_t codec)
{
    return codec == CODEC_TYPE_G711A ? 1 : codec == CODEC_TYPE_G711U ? 2 : 0;
}

} // namespace

codecbox_mp4_t *codecbox_create_mp4_file(const char *path, const _tag_mp4_video_param_s *video,
                                         const _tag_mp4_audio_param_s *audio)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return nullptr;
    // A missing record counts as a record of zeros.
    mp4_video_params_s videoParams{};
    if (video)
        videoParams = mp4_video_params_s{mapVideoCodec(video->codec), video->width, video->height};
    mp4_audio_params_s audioParams{};
    if (audio)
        audioParams = mp4_audio_params_s{mapAudioCodec(audio->codec), audio->sample_rate, audio->bits, audio->channels};
    return reinterpret_cast<codecbox_mp4_t *>(mp4_file_open(path, &videoParams, &audioParams));
}

void codecbox_close_mp4_file(codecbox_mp4_t *handle)
{
    mp4_file_close(fileOf(handle));
}

int32_t codecbox_write_mp4_video(codecbox_mp4_t *handle, const uint8_t *data, uint32_t len, uint64_t pts, int32_t isKey)
{
    return mp4_file_write_video(fileOf(handle), data, len, pts, isKey != 0);
}

int32_t codecbox_write_mp4_audio(codecbox_mp4_t *handle, const uint8_t *data, uint32_t len, uint64_t pts)
{
    return mp4_file_write_audio(fileOf(handle), data, len, pts);
}
