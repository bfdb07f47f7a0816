// G.711 decoding: one packet in, one frame of interleaved 16-bit PCM out, in
// a buffer the handle owns and grows when a larger frame arrives.

#include "ffmpeg/ffmpeg_decoders.h"

#include "codecbox/codecbox_registry.h"
#include "ffmpeg/ffmpeg_error.h"

#define CODECBOX_LOG_TAG "FFMPEG"
#include "codecbox/codecbox_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <new>

// State of one decoder handle. The codec output lands in frame, the resampler carries it into pcm,
// and the caller is handed a pointer to pcm. The frame and packet are reused from call to call.
struct codecbox_adec_s {
    int32_t codec = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    int sampleRate = 0;
    // Must match sampleFormat: an S16 sample takes 2 bytes.
    int bytesPerSample = 2;
    AVCodecContext *context = nullptr; // the registry key
    SwrContext *resampler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    uint8_t *pcm = nullptr;
    int pcmCapacity = 0; // bytes
};

namespace
{

// Also takes a half-built handle, because the FFmpeg free functions accept members that are still
// null. It leaves the registry alone, so a registered decoder must be removed from it first.
void freeAudioDecoder(codecbox_adec_s *decoder)
{
    avcodec_free_context(&decoder->context);
    swr_free(&decoder->resampler);
    av_frame_free(&decoder->frame);
    av_packet_free(&decoder->packet);
    av_freep(&decoder->pcm);
    delete decoder;
}

// Any other codec maps to AV_CODEC_ID_NONE, which the create function refuses before it allocates
// anything.
AVCodecID g711CodecId(int32_t codec)
{
    switch (codec) {
    case CODEC_TYPE_G711A:
        return AV_CODEC_ID_PCM_ALAW;
    case CODEC_TYPE_G711U:
        return AV_CODEC_ID_PCM_MULAW;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Makes room for `bytes` of PCM; the contents need not survive.
bool reservePcm(codecbox_adec_s *decoder, int bytes)
{
    // The buffer never shrinks, so frames of equal size allocate once.
    if (bytes <= decoder->pcmCapacity)
        return true;
    av_freep(&decoder->pcm);
    // Reset before the allocation: if that fails, the handle holds a null buffer with capacity 0,
    // and the next call tries again.
    decoder->pcmCapacity = 0;
    decoder->pcm = static_cast<uint8_t *>(av_malloc(static_cast<size_t>(bytes)));
    if (!decoder->pcm) {
        CODECBOX_LOGE("av_samples_malloc_buffer %d failed", bytes);
        return false;
    }
    decoder->pcmCapacity = bytes;
    return true;
}

} // namespace

// Builds the handle step by step and returns null on failure; once the handle exists, each failing
// step releases what was built through freeAudioDecoder. Registration comes last, so the registry
// is never given a half-built decoder.
codecbox_adec_t *ffmpeg_create_audio_decoder(const _tag_adec_param_s *param)
{
    const AVCodecID codecId = g711CodecId(param->codec);
    if (codecId == AV_CODEC_ID_NONE) {
        CODECBOX_LOGE("codec %d is not supported", param->codec);
        return nullptr;
    }
    const AVCodec *codec = avcodec_find_decoder(codecId);
    if (!codec) {
        CODECBOX_LOGE("found no decoder with codec %d", static_cast<int>(codecId));
        return nullptr;
    }
    auto *decoder = new (std::nothrow) codecbox_adec_s;
    if (!decoder)
        return nullptr;
    decoder->codec = param->codec;
    decoder->channels = param->channels;
    decoder->sampleRate = param->sample_rate;

    decoder->context = avcodec_alloc_context3(codec);
    if (!decoder->context) {
        CODECBOX_LOGE("avcodec_alloc_context3 failed");
        freeAudioDecoder(decoder);
        return nullptr;
    }
    // G.711 data carries neither sample rate nor channel count, so both have to be set before the
    // codec is opened.
    decoder->context->sample_fmt = AV_SAMPLE_FMT_S16;
    decoder->context->sample_rate = param->sample_rate;
    av_channel_layout_default(&decoder->context->ch_layout, param->channels);

    int result = avcodec_open2(decoder->context, codec, nullptr);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_open2 failed with %x (%s)", ffmpegErrorHex(result), text.text);
        freeAudioDecoder(decoder);
        return nullptr;
    }

    AVChannelLayout layout;
    av_channel_layout_default(&layout, param->channels);
    // Input and output share layout, format and rate, so the resampler converts nothing and serves
    // to move the samples into the pcm buffer.
    result = swr_alloc_set_opts2(&decoder->resampler, &layout, AV_SAMPLE_FMT_S16, param->sample_rate, &layout,
                                 AV_SAMPLE_FMT_S16, param->sample_rate, 0, nullptr);
    // The resampler holds its own copy of the layout by now.
    av_channel_layout_uninit(&layout);
    if (result < 0 || !decoder->resampler) {
        CODECBOX_LOGE("swr_alloc_set_opts failed ");
        freeAudioDecoder(decoder);
        return nullptr;
    }
    result = swr_init(decoder->resampler);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("swr_init failed with %x (%s)", ffmpegErrorHex(result), text.text);
        freeAudioDecoder(decoder);
        return nullptr;
    }

    decoder->frame = av_frame_alloc();
    decoder->packet = av_packet_alloc();
    if (!decoder->frame || !decoder->packet) {
        CODECBOX_LOGE("av_frame_alloc failed");
        freeAudioDecoder(decoder);
        return nullptr;
    }
    // OutOfMemory is the one result treated as a failure; with any other the handle is returned.
    // The context serves as key until destroy.
    if (codecbox_registry_add(CodecboxRegistryKind::AudioDecoder, decoder->context, decoder) ==
        CodecboxRegistryAdd::OutOfMemory) {
        freeAudioDecoder(decoder);
        return nullptr;
    }
    return decoder;
}

// Returns 0 with `out` filled, or -1 with `out` all zero. The PCM belongs to the handle: the next
// decode may overwrite or free it, and destroy frees it, so the caller must use or copy it before
// then.
int32_t ffmpeg_decoder_audio_frame(codecbox_adec_t *decoder, const uint8_t *data, uint32_t len, uint64_t pts,
                                   _tag_audio_frame_s *out)
{
    std::memset(out, 0, sizeof *out);
    // AVPacket keeps its size in an int, so a larger length would turn negative in the cast below.
    if (len > static_cast<uint32_t>(INT32_MAX)) {
        CODECBOX_LOGE("packet of %u bytes is too large", len);
        return -1;
    }

    // The packet borrows the caller's bytes: no copy, no reference counting.
    AVPacket *packet = decoder->packet;
    packet->data = const_cast<uint8_t *>(data);
    packet->size = static_cast<int>(len);
    packet->pts = static_cast<int64_t>(pts);
    packet->dts = static_cast<int64_t>(pts);
    int result = avcodec_send_packet(decoder->context, packet);
    // The caller's bytes are borrowed for the send only; clearing the pointer keeps the reused
    // packet from referring to them afterwards.
    packet->data = nullptr;
    packet->size = 0;
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_send_packet failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }

    // Normally ends in the first pass. It goes round again only if the resampler delivered no
    // samples, and then asks the codec for another frame.
    for (;;) {
        result = avcodec_receive_frame(decoder->context, decoder->frame);
        // A codec that just wants more input also ends up here, so a packet that yields no frame
        // gives -1.
        if (result < 0) {
            FfmpegErrorText text(result);
            CODECBOX_LOGE("avcodec_receive_frame failed with %x (%s)", ffmpegErrorHex(result), text.text);
            return -1;
        }
        AVFrame *frame = decoder->frame;
        // Alignment 1 means no padding: 320 mono samples give 640 bytes.
        const int bytes =
            av_samples_get_buffer_size(nullptr, decoder->channels, frame->nb_samples, decoder->sampleFormat, 1);
        if (bytes < 1) {
            CODECBOX_LOGE("av_samples_get_buffer_size failed with %d", bytes);
            av_frame_unref(frame);
            return -1;
        }
        if (!reservePcm(decoder, bytes)) {
            av_frame_unref(frame);
            return -1;
        }
        uint8_t *outPlanes[1] = {decoder->pcm};
        // swr_convert counts samples per channel, not bytes: 640 bytes hold 320 mono or 160 stereo
        // samples. The size check above has already ruled out 0 channels, so the division is
        // defined.
        const int capacitySamples = decoder->pcmCapacity / (decoder->channels * decoder->bytesPerSample);
        const int converted = swr_convert(decoder->resampler, outPlanes, capacitySamples,
                                          const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        // The samples are in pcm now, so the codec's buffer can be released before the result is
        // checked.
        av_frame_unref(frame);
        if (converted > 0) {
            out->data = decoder->pcm;
            out->size = static_cast<uint32_t>(converted * decoder->channels * decoder->bytesPerSample);
            // The time stamp is the caller's own, not one read from the decoded frame.
            out->pts = pts;
            return 0;
        }
        CODECBOX_LOGE("swr_convert failed with %x", ffmpegErrorHex(converted));
    }
}

// The registry entry goes first because its key is the context, which freeAudioDecoder frees and
// sets to null. The handle must not be null.
void ffmpeg_destroy_audio_decoder(codecbox_adec_t *decoder)
{
    codecbox_registry_remove(CodecboxRegistryKind::AudioDecoder, decoder->context);
    freeAudioDecoder(decoder);
}
