// G.711 encoding: one frame of interleaved 16-bit PCM (sample rate * 2 / 50
// samples per channel, 40 ms) in, one packet out, in a buffer the handle owns.
// A shorter block is padded with silence; a longer one is refused, so nothing
// is ever copied past the frame.

#include "ffmpeg/ffmpeg_decoders.h"

#include "codecbox/codecbox_registry.h"
#include "ffmpeg/ffmpeg_error.h"

#define CODECBOX_LOG_TAG "FFMPEG"
#include "codecbox/codecbox_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <new>

// State of one encoder handle. The frame is allocated once at its full size and refilled by each
// call; the packet's bytes are copied to output, which is what the caller gets to see.
struct codecbox_aenc_s {
    int32_t codec = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    int sampleRate = 0;
    int bytesPerSample = 2;
    AVCodecContext *context = nullptr; // the registry key
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    uint8_t *output = nullptr;
    // Grows to the largest packet seen so far and never shrinks.
    int outputCapacity = 0; // bytes
};

namespace
{

// Serves both destroy and the failure paths of create, where later members are still null.
// Removing the registry entry is left to the caller.
void freeAudioEncoder(codecbox_aenc_s *encoder)
{
    avcodec_free_context(&encoder->context);
    av_frame_free(&encoder->frame);
    av_packet_free(&encoder->packet);
    av_freep(&encoder->output);
    delete encoder;
}

// Codecs outside the two G.711 variants give AV_CODEC_ID_NONE, on which create stops.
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

// Size of the fixed input frame: 8000 Hz mono has 320 samples, so 320 * 1 * 2 = 640 bytes. Needs
// the frame to be set up already.
int frameBytes(const codecbox_aenc_s *encoder)
{
    return encoder->frame->nb_samples * encoder->channels * encoder->bytesPerSample;
}

} // namespace

// Checks codec and frame size before allocating, then opens the codec, prepares the reusable frame
// and registers the handle last. Returns null on failure, with everything built so far released.
codecbox_aenc_t *ffmpeg_create_audio_encoder(const _tag_aenc_param_s *param)
{
    const AVCodecID codecId = g711CodecId(param->codec);
    if (codecId == AV_CODEC_ID_NONE) {
        CODECBOX_LOGE("codec %d is not supported", param->codec);
        return nullptr;
    }
    const AVCodec *codec = avcodec_find_encoder(codecId);
    if (!codec) {
        CODECBOX_LOGE("found no encoder with codec %d", static_cast<int>(codecId));
        return nullptr;
    }
    // sample rate * 2 / 50 samples per channel, each 2 bytes, must fit an int.
    const long long samplesPerFrame = static_cast<long long>(param->sample_rate) * 2 / 50;
    // 8000 Hz gives 16000 / 50 = 320 samples. Rates below 25 Hz round down to 0 and are refused.
    // The product is formed in 64 bits, so the comparison itself cannot overflow.
    if (samplesPerFrame < 1 || samplesPerFrame * param->channels * 2 > INT32_MAX) {
        CODECBOX_LOGE("frame of %lld samples and %d channels is not supported", samplesPerFrame, param->channels);
        return nullptr;
    }
    auto *encoder = new (std::nothrow) codecbox_aenc_s;
    if (!encoder)
        return nullptr;
    encoder->codec = param->codec;
    encoder->channels = param->channels;
    encoder->sampleRate = param->sample_rate;

    encoder->context = avcodec_alloc_context3(codec);
    if (!encoder->context) {
        CODECBOX_LOGE("avcodec_alloc_context3 failed");
        freeAudioEncoder(encoder);
        return nullptr;
    }
    // The codec needs format, rate and layout when it opens; the frame below is given the same
    // values so that the two agree.
    encoder->context->sample_fmt = AV_SAMPLE_FMT_S16;
    encoder->context->sample_rate = param->sample_rate;
    av_channel_layout_default(&encoder->context->ch_layout, param->channels);

    int result = avcodec_open2(encoder->context, codec, nullptr);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_open2 failed with %x (%s)", ffmpegErrorHex(result), text.text);
        freeAudioEncoder(encoder);
        return nullptr;
    }

    encoder->frame = av_frame_alloc();
    encoder->packet = av_packet_alloc();
    if (!encoder->frame || !encoder->packet) {
        CODECBOX_LOGE("av_frame_alloc failed");
        freeAudioEncoder(encoder);
        return nullptr;
    }
    // Format, sample count and layout must be set before av_frame_get_buffer, which derives the
    // buffer size from them.
    encoder->frame->format = AV_SAMPLE_FMT_S16;
    encoder->frame->sample_rate = param->sample_rate;
    encoder->frame->nb_samples = static_cast<int>(samplesPerFrame);
    av_channel_layout_default(&encoder->frame->ch_layout, param->channels);
    result = av_frame_get_buffer(encoder->frame, 0);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("av_frame_get_buffer failed with %x (%s)", ffmpegErrorHex(result), text.text);
        freeAudioEncoder(encoder);
        return nullptr;
    }
    // From here on the registry refers to the handle under its context. Only OutOfMemory makes
    // creation fail.
    if (codecbox_registry_add(CodecboxRegistryKind::AudioEncoder, encoder->context, encoder) ==
        CodecboxRegistryAdd::OutOfMemory) {
        freeAudioEncoder(encoder);
        return nullptr;
    }
    return encoder;
}

// Encodes exactly one frame per call and returns 0 with `out` filled, or -1 with `out` all zero. A
// short block still yields a packet for the full frame: 200 bytes in a 640-byte frame are followed
// by 440 zero bytes.
int32_t ffmpeg_encoder_audio_frame(codecbox_aenc_t *encoder, const uint8_t *pcm, uint32_t len, uint64_t pts,
                                   _tag_audio_frame_s *out)
{
    std::memset(out, 0, sizeof *out);
    const int capacity = frameBytes(encoder);
    // This bound keeps the copy inside the frame and the padding length below from wrapping
    // around.
    if (len > static_cast<uint32_t>(capacity)) {
        CODECBOX_LOGE("pcm block of %u bytes is longer than one frame of %d bytes", len, capacity);
        return -1;
    }
    // The encoder may still hold a reference to the last frame's memory.
    int result = av_frame_make_writable(encoder->frame);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("av_frame_make_writable failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }
    // A short block is padded with silence, never with an earlier block.
    uint8_t *samples = encoder->frame->data[0];
    // Interleaved S16 has a single plane, so data[0] holds all channels.
    std::memcpy(samples, pcm, len);
    std::memset(samples + len, 0, static_cast<size_t>(capacity) - len);

    result = avcodec_send_frame(encoder->context, encoder->frame);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_send_frame failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }
    AVPacket *packet = encoder->packet;
    result = avcodec_receive_packet(encoder->context, packet);
    // Having no packet ready counts as a failure too: each frame sent is expected to give its
    // packet at once.
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_receive_packet failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }
    if (packet->size > encoder->outputCapacity) {
        // The old bytes are not needed, so the buffer is freed rather than resized. Capacity 0
        // keeps the handle consistent if the allocation fails, and a later call can try again.
        av_freep(&encoder->output);
        encoder->outputCapacity = 0;
        encoder->output = static_cast<uint8_t *>(av_malloc(static_cast<size_t>(packet->size)));
        if (!encoder->output) {
            CODECBOX_LOGE("av_malloc %d failed", packet->size);
            av_packet_unref(packet);
            return -1;
        }
        encoder->outputCapacity = packet->size;
    }
    // Read before the unref below, which resets the packet's size and data.
    const int size = packet->size;
    if (size > 0)
        std::memcpy(encoder->output, packet->data, static_cast<size_t>(size));
    av_packet_unref(packet);

    // Points into the handle: the next encode may overwrite or free these bytes, and destroy frees
    // them, so the caller must be done with them by then.
    out->data = encoder->output;
    out->size = static_cast<uint32_t>(size);
    out->pts = pts;
    return 0;
}

// Takes the handle out of the registry while its key, the context, still exists; freeAudioEncoder
// then sets that pointer to null. The handle must not be null or used again afterwards.
void ffmpeg_destroy_audio_encoder(codecbox_aenc_t *encoder)
{
    codecbox_registry_remove(CodecboxRegistryKind::AudioEncoder, encoder->context);
    freeAudioEncoder(encoder);
}
