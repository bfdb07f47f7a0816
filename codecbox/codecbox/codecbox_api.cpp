// The exported decoder and encoder functions: argument checks and the
// lifecycle gate, then the decoder layer. No exception leaves: the layers
// below allocate without throwing.

#include "codecbox.h"

#include "codecbox/codecbox_state.h"
#include "ffmpeg/ffmpeg_decoders.h"

#define CODECBOX_LOG_TAG "CodecBox"
#include "codecbox/codecbox_log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace
{

// Other codec values stop here, so the decoder layer is handed only H.264 or H.265.
bool validVideoCodec(int32_t codec)
{
    return codec == CODEC_TYPE_H264 || codec == CODEC_TYPE_H265;
}

// A template because the decoder and encoder parameters are separate structs with the same field
// names. The null test comes first, so a null pointer yields false before a field is read. For
// example, G711A at 8000 Hz, 16 bits, 1 channel passes, while the same with 8 bits fails.
template <typename AudioParam> bool validAudioParam(const AudioParam *param)
{
    return param && (param->codec == CODEC_TYPE_G711A || param->codec == CODEC_TYPE_G711U) && param->sample_rate > 0 &&
           param->bits == 16 && param->channels > 0;
}

} // namespace

int32_t codecbox_init(void)
{
    // A repeated init counts as success and changes nothing. Inits are not counted, so one release
    // ends the session however many inits came before it.
    if (!codecbox_state_start())
        return 0;
    // This FFmpeg setting is process-wide, so it also affects other users of libavutil in the same
    // process.
    av_log_set_level(AV_LOG_WARNING);
    CODECBOX_LOGI("codec box sdk build version %s, %s", __DATE__, __TIME__);
    return 0;
}

int32_t codecbox_release(void)
{
    // Stopping takes the lifecycle lock exclusively, so this blocks until calls in flight return.
    // It only clears the flag and destroys no handles. Since the destroy functions are refused
    // afterwards, callers should destroy their handles before releasing.
    if (!codecbox_state_stop()) {
        CODECBOX_LOGE("codecbox_release refused: codec box is not initialized");
        return -1;
    }
    return 0;
}

codecbox_vdec_t *codecbox_create_video_decoder(const _tag_vdec_param_s *param)
{
    // A named local, so its shared lock lasts until the function returns, decoder layer included.
    // The lock is shared, so it does not serialise two calls that use the same handle.
    CodecboxCall call;
    if (!call.admitted(__func__))
        return nullptr;
    if (!param || !validVideoCodec(param->codec) || param->width <= 0 || param->height <= 0) {
        CODECBOX_LOGE("invalid vdec param");
        return nullptr;
    }
    return ffmpeg_create_video_decoder(param);
}

int32_t codecbox_destroy_video_decoder(codecbox_vdec_t *handle)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    // A null handle is reported as a failure, not ignored as free() would do.
    if (!handle) {
        CODECBOX_LOGE("vdec handle is null");
        return -1;
    }
    ffmpeg_destroy_video_decoder(handle);
    return 0;
}

int32_t codecbox_decoder_video_frame(codecbox_vdec_t *handle, const uint8_t *data, uint32_t len, int32_t isKey,
                                     uint64_t pts, _tag_yuv_frame_s *yuv, _tag_rgb_frame_s *rgb)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    // One output is enough: a call with yuv null and rgb set goes through, and only both null is
    // refused.
    if (!handle || !data || len == 0 || (!yuv && !rgb)) {
        // The casts are needed because %p expects a void pointer in a variadic call.
        CODECBOX_LOGE("input param is invalid: handle=%p, data=%p, len=%u, out=%p,%p", static_cast<void *>(handle),
                      static_cast<const void *>(data), len, static_cast<void *>(yuv), static_cast<void *>(rgb));
        return -1;
    }
    return ffmpeg_decoder_video_frame(handle, data, len, isKey, pts, yuv, rgb);
}

codecbox_adec_t *codecbox_create_audio_decoder(const _tag_adec_param_s *param)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return nullptr;
    if (!validAudioParam(param)) {
        CODECBOX_LOGE("invalid adec param");
        return nullptr;
    }
    return ffmpeg_create_audio_decoder(param);
}

int32_t codecbox_destroy_audio_decoder(codecbox_adec_t *handle)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    if (!handle) {
        CODECBOX_LOGE("adec handle is null");
        return -1;
    }
    ffmpeg_destroy_audio_decoder(handle);
    return 0;
}

int32_t codecbox_decoder_audio_frame(codecbox_adec_t *handle, const uint8_t *data, uint32_t len, uint64_t pts,
                                     _tag_audio_frame_s *out)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    // Unlike the video call, there is a single output here, so it is mandatory.
    if (!handle || !data || len == 0 || !out) {
        CODECBOX_LOGE("input param is invalid: handle=%p, data=%p, len=%u, out=%p", static_cast<void *>(handle),
                      static_cast<const void *>(data), len, static_cast<void *>(out));
        return -1;
    }
    return ffmpeg_decoder_audio_frame(handle, data, len, pts, out);
}

codecbox_aenc_t *codecbox_create_audio_encoder(const _tag_aenc_param_s *param)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return nullptr;
    // Applies the same G.711 rules as the audio decoder, before anything is allocated.
    if (!validAudioParam(param)) {
        CODECBOX_LOGE("invalid aenc param");
        return nullptr;
    }
    return ffmpeg_create_audio_encoder(param);
}

int32_t codecbox_destroy_audio_encoder(codecbox_aenc_t *handle)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    if (!handle) {
        CODECBOX_LOGE("aenc handle is null");
        return -1;
    }
    ffmpeg_destroy_audio_encoder(handle);
    return 0;
}

int32_t codecbox_encoder_audio_frame(codecbox_aenc_t *handle, const uint8_t *pcm, uint32_t len, uint64_t pts,
                                     _tag_audio_frame_s *out)
{
    CodecboxCall call;
    if (!call.admitted(__func__))
        return -1;
    if (!handle || !pcm || len == 0 || !out) {
        CODECBOX_LOGE("input param is invalid: handle=%p, data=%p, len=%u, out=%p", static_cast<void *>(handle),
                      static_cast<const void *>(pcm), len, static_cast<void *>(out));
        return -1;
    }
    // The encoder layer's result is returned unchanged, so its failure values reach the caller as
    // they are.
    return ffmpeg_encoder_audio_frame(handle, pcm, len, pts, out);
}
