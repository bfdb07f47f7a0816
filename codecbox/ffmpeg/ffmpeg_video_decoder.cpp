// H.264/H.265 decoding: one access unit in, at most one picture out, handed
// out without copy (planes, or the device surface on a hardware device) and,
// on request, converted to packed RGB24 in planes the handle owns.

#include "ffmpeg/ffmpeg_decoders.h"

#include "codecbox/codecbox_registry.h"
#include "ffmpeg/ffmpeg_error.h"

#define CODECBOX_LOG_TAG "FFMPEG"
#include "codecbox/codecbox_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

struct codecbox_vdec_s {
    int32_t codec = 0;
    AVCodecContext *context = nullptr; // the registry key
    AVFrame *frame = nullptr;          // software pictures, and hardware pictures copied to memory
    AVFrame *hwFrame = nullptr;        // only with a hardware device
    AVPixelFormat hwFormat = AV_PIX_FMT_NONE;
    AVPacket *packet = nullptr;
    // RGB output and its converter, made for one picture size and format and
    // remade when a picture of another size or format asks for RGB. The
    // output rows are packed; when a packed row is narrower than the rows the
    // scaler fills whole, the scaler writes into wide rows first.
    uint8_t *rgbPlanes[4] = {};
    int rgbLinesizes[4] = {};
    uint8_t *wideRows = nullptr;
    int wideLinesize = 0;
    SwsContext *scaler = nullptr;
    int rgbWidth = 0;
    int rgbHeight = 0;
    AVPixelFormat rgbSourceFormat = AV_PIX_FMT_NONE;
    bool scalerFailed = false; // for rgbWidth x rgbHeight in rgbSourceFormat
};

namespace
{

void freeRgbOutput(codecbox_vdec_s *decoder)
{
    sws_freeContext(decoder->scaler);
    decoder->scaler = nullptr;
    av_freep(&decoder->rgbPlanes[0]);
    av_freep(&decoder->wideRows);
    decoder->wideLinesize = 0;
    std::memset(decoder->rgbPlanes, 0, sizeof decoder->rgbPlanes);
    std::memset(decoder->rgbLinesizes, 0, sizeof decoder->rgbLinesizes);
    decoder->rgbWidth = 0;
    decoder->rgbHeight = 0;
    decoder->rgbSourceFormat = AV_PIX_FMT_NONE;
    decoder->scalerFailed = false;
}

void freeVideoDecoder(codecbox_vdec_s *decoder)
{
    avcodec_free_context(&decoder->context);
    av_frame_free(&decoder->frame);
    av_frame_free(&decoder->hwFrame);
    av_packet_free(&decoder->packet);
    freeRgbOutput(decoder);
    delete decoder;
}

AVCodecID videoCodecId(int32_t codec)
{
    switch (codec) {
    case CODEC_TYPE_H264:
        return AV_CODEC_ID_H264;
    case CODEC_TYPE_H265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

struct FormatChoice {
    const AVPixelFormat *offered;
    AVPixelFormat chosen;
};

void chooseHardwareFormat(void *handle, void *context)
{
    auto *choice = static_cast<FormatChoice *>(context);
    const AVPixelFormat wanted = static_cast<codecbox_vdec_s *>(handle)->hwFormat;
    for (const AVPixelFormat *format = choice->offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == wanted) {
            choice->chosen = *format;
            return;
        }
    }
}

// FFmpeg's format negotiation, possibly on one of its own threads: the
// decoder is found by its context under the registry's read lock.
AVPixelFormat get_hw_format(AVCodecContext *context, const AVPixelFormat *offered)
{
    FormatChoice choice{offered, AV_PIX_FMT_NONE};
    if (!codecbox_registry_visit(CodecboxRegistryKind::VideoDecoder, context, chooseHardwareFormat, &choice))
        CODECBOX_LOGE("found no decoder with ctx %p", static_cast<void *>(context));
    if (choice.chosen == AV_PIX_FMT_NONE)
        CODECBOX_LOGE("ctx %p failed to get hw surface format", static_cast<void *>(context));
    return choice.chosen;
}

// Attaches the named hardware device to the context when it can be used;
// otherwise the decoder stays in software (hwFormat stays NONE).
void attachHardwareDevice(codecbox_vdec_s *decoder, const AVCodec *codec, const char *hardware)
{
    if (hardware[0] == '\0' || std::strcmp(hardware, "none") == 0)
        return;
    const AVHWDeviceType type = av_hwdevice_find_type_by_name(hardware);
    if (type == AV_HWDEVICE_TYPE_NONE) {
        CODECBOX_LOGW("find no %s decoder support device %s", codec->name, hardware);
        return;
    }
    const AVCodecHWConfig *config = nullptr;
    for (int i = 0;; ++i) {
        const AVCodecHWConfig *candidate = avcodec_get_hw_config(codec, i);
        if (!candidate) {
            CODECBOX_LOGW("%s decoder does not support device %s", codec->name, hardware);
            return;
        }
        if ((candidate->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && candidate->device_type == type) {
            config = candidate;
            break;
        }
    }
    if (config->pix_fmt == AV_PIX_FMT_NONE)
        return;

    AVBufferRef *device = nullptr;
    const int result = av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("av_hwdevice_ctx_create failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return;
    }
    decoder->context->hw_device_ctx = av_buffer_ref(device);
    av_buffer_unref(&device);
    if (!decoder->context->hw_device_ctx) {
        CODECBOX_LOGE("av_buffer_ref failed");
        return;
    }
    decoder->context->get_format = get_hw_format;
    decoder->hwFormat = config->pix_fmt;
}

void fillYuv(const AVFrame *picture, bool hardware, uint64_t pts, _tag_yuv_frame_s *yuv)
{
    yuv->pts = pts;
    if (!hardware) {
        for (int i = 0; i < 3; ++i)
            yuv->plane[i] = picture->data[i];
        yuv->width = picture->width;
        yuv->height = picture->height;
        yuv->stride0 = picture->linesize[0];
        yuv->stride1 = picture->linesize[1];
        return;
    }
    switch (picture->format) {
    case AV_PIX_FMT_DXVA2_VLD:
    case AV_PIX_FMT_VAAPI:
    case AV_PIX_FMT_VDPAU:
        // The surface (a pointer, or a surface id cast to one) is the fourth
        // data pointer for these devices.
        yuv->plane[0] = picture->data[3];
        yuv->width = picture->width;
        yuv->height = picture->height;
        break;
    case AV_PIX_FMT_D3D11: {
        yuv->plane[0] = picture->data[0];
        const uint64_t slice = reinterpret_cast<uintptr_t>(picture->data[1]);
        yuv->stride0 = static_cast<int32_t>(static_cast<uint32_t>(slice));
        yuv->stride1 = static_cast<int32_t>(static_cast<uint32_t>(slice >> 32));
        yuv->width = picture->width;
        yuv->height = picture->height;
        break;
    }
    default:
        break;
    }
}

// Both buffers get a tail: a converter that writes whole blocks of pixels
// must never reach past the last row.
constexpr int kRgbTailPadding = 256;

// swscale's vector converters work on blocks of 8 pixels and, when a whole
// last block does not fit the destination's line size, leave that block's
// pixels out: rows of a width that is not a multiple of 8 would keep their
// rightmost 1 to 7 pixels unconverted. Rows this wide are always filled whole.
int wideRowBytes(int width)
{
    return FFALIGN(FFALIGN(width, 16) * 3, 64);
}

int allocateRgbPlanes(codecbox_vdec_s *decoder, int width, int height)
{
    const int size = av_image_get_buffer_size(AV_PIX_FMT_RGB24, width, height, 1);
    if (size < 0)
        return size;
    if (size > INT32_MAX - kRgbTailPadding)
        return AVERROR(EINVAL);
    auto *buffer = static_cast<uint8_t *>(av_malloc(static_cast<size_t>(size) + kRgbTailPadding));
    if (!buffer)
        return AVERROR(ENOMEM);
    const int filled =
        av_image_fill_arrays(decoder->rgbPlanes, decoder->rgbLinesizes, buffer, AV_PIX_FMT_RGB24, width, height, 1);
    if (filled < 0) {
        av_free(buffer);
        std::memset(decoder->rgbPlanes, 0, sizeof decoder->rgbPlanes);
        return filled;
    }
    const int wide = wideRowBytes(width);
    if (wide != decoder->rgbLinesizes[0]) {
        if (static_cast<int64_t>(wide) * height > INT32_MAX - kRgbTailPadding)
            return AVERROR(EINVAL);
        decoder->wideRows = static_cast<uint8_t *>(
            av_malloc(static_cast<size_t>(wide) * static_cast<size_t>(height) + kRgbTailPadding));
        if (!decoder->wideRows)
            return AVERROR(ENOMEM);
        decoder->wideLinesize = wide;
    }
    return size;
}

// Makes the RGB planes and the converter fit `picture`. False when there is
// nothing to convert into (logged; the RGB record stays zero).
bool prepareRgbOutput(codecbox_vdec_s *decoder, const AVFrame *picture)
{
    const AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
    const bool sameShape = decoder->rgbWidth == picture->width && decoder->rgbHeight == picture->height &&
                           decoder->rgbSourceFormat == format;
    if (sameShape && (decoder->scaler || decoder->scalerFailed))
        return decoder->scaler != nullptr;
    freeRgbOutput(decoder);

    const int result = allocateRgbPlanes(decoder, picture->width, picture->height);
    if (result < 0) {
        CODECBOX_LOGE("av_image_alloc failed[%d] %d * %d", result, picture->width, picture->height);
        freeRgbOutput(decoder);
        return false;
    }
    decoder->rgbWidth = picture->width;
    decoder->rgbHeight = picture->height;
    decoder->rgbSourceFormat = format;
    decoder->scaler = sws_getContext(picture->width, picture->height, format, picture->width, picture->height,
                                     AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!decoder->scaler) {
        CODECBOX_LOGE("sws_getContext failed");
        decoder->scalerFailed = true;
        return false;
    }
    return true;
}

void convertToRgb(codecbox_vdec_s *decoder, const AVFrame *picture, uint64_t pts, _tag_rgb_frame_s *rgb)
{
    if (picture->width <= 0 || picture->height <= 0 || !prepareRgbOutput(decoder, picture))
        return;
    uint8_t *target[4] = {decoder->wideRows ? decoder->wideRows : decoder->rgbPlanes[0]};
    const int targetLinesizes[4] = {decoder->wideRows ? decoder->wideLinesize : decoder->rgbLinesizes[0]};
    const int rows =
        sws_scale(decoder->scaler, picture->data, picture->linesize, 0, picture->height, target, targetLinesizes);
    if (rows < 1) {
        CODECBOX_LOGE("sws_scale failed with %x", ffmpegErrorHex(rows));
        return;
    }
    if (decoder->wideRows)
        av_image_copy_plane(decoder->rgbPlanes[0], decoder->rgbLinesizes[0], decoder->wideRows, decoder->wideLinesize,
                            picture->width * 3, picture->height);
    rgb->data = decoder->rgbPlanes[0];
    rgb->width = picture->width;
    rgb->height = picture->height;
    rgb->linesize = decoder->rgbLinesizes[0];
    rgb->pts = pts;
}

} // namespace

codecbox_vdec_t *ffmpeg_create_video_decoder(const _tag_vdec_param_s *param)
{
    const AVCodecID codecId = videoCodecId(param->codec);
    if (codecId == AV_CODEC_ID_NONE) {
        CODECBOX_LOGE("codec %d is not supported", param->codec);
        return nullptr;
    }
    const AVCodec *codec = avcodec_find_decoder(codecId);
    if (!codec) {
        CODECBOX_LOGE("find no decoder with codec %d", static_cast<int>(codecId));
        return nullptr;
    }
    auto *decoder = new (std::nothrow) codecbox_vdec_s;
    if (!decoder) {
        CODECBOX_LOGE("calloc failed");
        return nullptr;
    }
    decoder->codec = param->codec;
    decoder->context = avcodec_alloc_context3(codec);
    if (!decoder->context) {
        CODECBOX_LOGE("avcodec_alloc_context3 failed");
        freeVideoDecoder(decoder);
        return nullptr;
    }

    // The caller's text may lack its terminator: read at most 31 characters.
    char hardware[sizeof param->hardware];
    std::memcpy(hardware, param->hardware, sizeof hardware);
    hardware[sizeof hardware - 1] = '\0';
    attachHardwareDevice(decoder, codec, hardware);

    decoder->context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_LOW_DELAY;
    decoder->context->flags2 |= AV_CODEC_FLAG2_FAST;
    const int result = avcodec_open2(decoder->context, codec, nullptr);
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_open2 failed with %x (%s)", ffmpegErrorHex(result), text.text);
        freeVideoDecoder(decoder);
        return nullptr;
    }

    decoder->frame = av_frame_alloc();
    decoder->packet = av_packet_alloc();
    if (decoder->hwFormat != AV_PIX_FMT_NONE)
        decoder->hwFrame = av_frame_alloc();
    if (!decoder->frame || !decoder->packet || (decoder->hwFormat != AV_PIX_FMT_NONE && !decoder->hwFrame)) {
        CODECBOX_LOGE("av_frame_alloc failed");
        freeVideoDecoder(decoder);
        return nullptr;
    }
    if (codecbox_registry_add(CodecboxRegistryKind::VideoDecoder, decoder->context, decoder) ==
        CodecboxRegistryAdd::OutOfMemory) {
        freeVideoDecoder(decoder);
        return nullptr;
    }
    return decoder;
}

int32_t ffmpeg_decoder_video_frame(codecbox_vdec_t *decoder, const uint8_t *data, uint32_t len, int32_t isKey,
                                   uint64_t pts, _tag_yuv_frame_s *yuv, _tag_rgb_frame_s *rgb)
{
    if (yuv)
        std::memset(yuv, 0, sizeof *yuv);
    if (rgb)
        std::memset(rgb, 0, sizeof *rgb);
    if (len > static_cast<uint32_t>(INT32_MAX)) {
        CODECBOX_LOGE("access unit of %u bytes is too large", len);
        return -1;
    }

    // The packet borrows the caller's bytes: no copy, no reference counting.
    AVPacket *packet = decoder->packet;
    packet->data = const_cast<uint8_t *>(data);
    packet->size = static_cast<int>(len);
    packet->pts = static_cast<int64_t>(pts);
    packet->dts = static_cast<int64_t>(pts);
    packet->flags = isKey ? AV_PKT_FLAG_KEY : 0;
    int result = avcodec_send_packet(decoder->context, packet);
    packet->data = nullptr;
    packet->size = 0;
    if (result < 0) {
        FfmpegErrorText text(result);
        CODECBOX_LOGE("avcodec_send_packet failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }

    const bool onDevice = decoder->hwFrame != nullptr;
    AVFrame *decoded = onDevice ? decoder->hwFrame : decoder->frame;
    result = avcodec_receive_frame(decoder->context, decoded);
    if (result < 0) {
        FfmpegErrorText text(result);
        if (onDevice)
            CODECBOX_LOGE("avcodec_receive_frame with %x (%s)", ffmpegErrorHex(result), text.text);
        else
            CODECBOX_LOGE("avcodec_receive_frame failed with %x (%s)", ffmpegErrorHex(result), text.text);
        return -1;
    }
    // A device may hand back a picture in memory; treat it as software.
    const bool hardwarePicture = decoded->hw_frames_ctx != nullptr;
    if (yuv)
        fillYuv(decoded, hardwarePicture, pts, yuv);
    if (!rgb)
        return 0;

    const AVFrame *picture = decoded;
    if (hardwarePicture) {
        av_frame_unref(decoder->frame);
        result = av_hwframe_transfer_data(decoder->frame, decoded, 0);
        if (result < 0) {
            FfmpegErrorText text(result);
            CODECBOX_LOGE("av_hwframe_transfer_data failed with %x (%s)", ffmpegErrorHex(result), text.text);
            return -1;
        }
        picture = decoder->frame;
    }
    convertToRgb(decoder, picture, pts, rgb);
    return 0;
}

void ffmpeg_destroy_video_decoder(codecbox_vdec_t *decoder)
{
    codecbox_registry_remove(CodecboxRegistryKind::VideoDecoder, decoder->context);
    freeVideoDecoder(decoder);
}
