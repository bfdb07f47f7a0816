/*
 * Owns up to three codecbox handles, for a video decoder, an audio decoder and an audio encoder,
 * each independent of the others. A handle is created, used for any number of frames and
 * destroyed; calls without one are logged and refused. Failures reach the caller as false, with
 * the details in the log. No lock guards the handles, so calls on one object must not overlap.
 */
#include "media_codec.h"

#include <mutex>

#include "framesmith_log.h"

MediaCodec::MediaCodec()
{
    // The library is started once per process, whichever thread builds the first MediaCodec; other
    // constructors wait until that start has finished.
    static std::once_flag codecboxStarted;
    std::call_once(codecboxStarted, [] { codecbox_init(); });
}

MediaCodec::~MediaCodec()
{
    // Owners destroy the handles themselves; what is left is not leaked.
    destroyVideoDecoder();
    destroyAudioDecoder();
    destroyAudioEncoder();
}

bool MediaCodec::createVideoDecoder(const _tag_vdec_param_s &param)
{
    // An existing decoder is kept along with its parameters, so changing them takes a
    // destroyVideoDecoder call first.
    if (videoDecoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) video decoder already exist"));
        return false;
    }
    videoDecoder = codecbox_create_video_decoder(&param);
    if (!videoDecoder) {
        FS_LOG_ERROR(QStringLiteral("(mdcdc) create video decoder fail"));
        return false;
    }
    return true;
}

bool MediaCodec::createAudioDecoder(const _tag_adec_param_s &param)
{
    if (audioDecoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) audio decoder already exist"));
        return false;
    }
    audioDecoder = codecbox_create_audio_decoder(&param);
    if (!audioDecoder) {
        FS_LOG_ERROR(QStringLiteral("(mdcdc) create audio decoder fail"));
        return false;
    }
    return true;
}

bool MediaCodec::createAudioEncoder(const _tag_aenc_param_s &param)
{
    // AudioThread's constructor calls destroyAudioEncoder before creating its encoder, which keeps
    // this refusal from arising there.
    if (audioEncoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) audio encoder already exist"));
        return false;
    }
    audioEncoder = codecbox_create_audio_encoder(&param);
    if (!audioEncoder) {
        FS_LOG_ERROR(QStringLiteral("(mdcdc) create audio encoder fail"));
        return false;
    }
    return true;
}

bool MediaCodec::decodeVideoFrame(uint8_t *data, uint32_t len, int32_t isKey, uint64_t pts, _tag_yuv_frame_s *yuv,
                                  _tag_rgb_frame_s *rgb)
{
    if (!videoDecoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) video decoder is null"));
        return false;
    }
    // Only -1 counts as failure; any other result is reported as success.
    if (codecbox_decoder_video_frame(videoDecoder, data, len, isKey, pts, yuv, rgb) == -1) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) video decoder fail (%1:%2)").arg(len).arg(isKey));
        return false;
    }
    return true;
}

bool MediaCodec::decodeAudioFrame(uint8_t *data, uint32_t len, uint64_t pts, _tag_audio_frame_s *out)
{
    if (!audioDecoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) audio decoder is null"));
        return false;
    }
    if (codecbox_decoder_audio_frame(audioDecoder, data, len, pts, out) == -1) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) decode audio frame fail %1").arg(len));
        return false;
    }
    return true;
}

bool MediaCodec::encodeAudioFrame(uint8_t *pcm, uint32_t len, uint64_t pts, _tag_audio_frame_s *out)
{
    if (!audioEncoder) {
        FS_LOG_WARNING(QStringLiteral("(mdcdc) audio encoder is null"));
        return false;
    }
    // DevAudioThread hands in one 640-byte frame per call and skips a frame that gives false, so
    // out is read only after success.
    if (codecbox_encoder_audio_frame(audioEncoder, pcm, len, pts, out) == -1) {
        FS_LOG_ERROR(QStringLiteral("(mdcdc) encode audio frame fail %1").arg(len));
        return false;
    }
    return true;
}

void MediaCodec::destroyVideoDecoder()
{
    if (!videoDecoder)
        return;
    if (codecbox_destroy_video_decoder(videoDecoder) == -1)
        FS_LOG_WARNING(QStringLiteral("(mdcdc) destroy video decoder fail"));
    // Cleared even when the library reports a failure, so the handle is not destroyed a second
    // time and a new decoder can be created.
    videoDecoder = nullptr;
}

void MediaCodec::destroyAudioDecoder()
{
    if (!audioDecoder)
        return;
    if (codecbox_destroy_audio_decoder(audioDecoder) == -1)
        FS_LOG_WARNING(QStringLiteral("(mdcdc) destroy audio decoder fail"));
    audioDecoder = nullptr;
}

void MediaCodec::destroyAudioEncoder()
{
    // Makes a repeated call harmless: an owner may destroy the encoder itself and the destructor
    // then finds nothing left to do.
    if (!audioEncoder)
        return;
    if (codecbox_destroy_audio_encoder(audioEncoder) == -1)
        FS_LOG_WARNING(QStringLiteral("(mdcdc) destroy audio encoder fail"));
    audioEncoder = nullptr;
}
