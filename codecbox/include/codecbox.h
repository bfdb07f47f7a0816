#ifndef CODECBOX_H
#define CODECBOX_H
/*
 * codecbox: H.264/H.265 video decoding, G.711 audio decoding and encoding,
 * and an MP4 file writer, behind fifteen plain C functions.
 *
 * Call codecbox_init once before anything else; every call made before it or
 * after codecbox_release is refused (-1 or NULL, with an ERROR log line).
 * Any thread may call any function, and calls on different handles may run in
 * parallel; calls on one handle must not overlap (the library holds no lock
 * per handle).
 *
 * Results: 0 for success, -1 for failure unless stated; create functions
 * return a handle or NULL. Parameter records belong to the caller and are read
 * only during the call. Every buffer an output record points to belongs to the
 * handle that filled it and stays valid until the next call on that handle or
 * its destruction: copy what you keep.
 *
 * Diagnostics go, one line per message, to the platform's debug output.
 */
#include <stdint.h>

#include "codecbox_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codec numbers; the same as the device SDK's frame-header codec numbers. */
typedef enum _tag_codec_type_e {
    CODEC_TYPE_H264 = 1,
    CODEC_TYPE_H265 = 2,
    CODEC_TYPE_G711A = 33,
    CODEC_TYPE_G711U = 34
} _tag_codec_type_e;

/* Video decoder parameters. width and height (> 0) are only checked: the
 * decoder takes the picture size from the stream. hardware names a hardware
 * decoding device type ("vaapi", "vdpau", ...); "" or "none" decodes in
 * software, and a device that cannot be used falls back to software. */
typedef struct _tag_vdec_param_s {
    int32_t codec; /* CODEC_TYPE_H264 or CODEC_TYPE_H265 */
    int32_t width;
    int32_t height;
    char hardware[32]; /* NUL-terminated, at most 31 characters */
} _tag_vdec_param_s;

/* Audio decoder parameters: G.711 in, interleaved 16-bit PCM out. */
typedef struct _tag_adec_param_s {
    int32_t codec;       /* CODEC_TYPE_G711A or CODEC_TYPE_G711U */
    int32_t sample_rate; /* Hz, > 0 */
    int32_t bits;        /* must be 16 */
    int32_t channels;    /* > 0 */
} _tag_adec_param_s;

/* Audio encoder parameters: interleaved 16-bit PCM in, G.711 out. One call
 * encodes one frame of sample_rate * 2 / 50 samples per channel (40 ms). */
typedef struct _tag_aenc_param_s {
    int32_t codec;       /* CODEC_TYPE_G711A or CODEC_TYPE_G711U */
    int32_t sample_rate; /* Hz, > 0 */
    int32_t bits;        /* must be 16 */
    int32_t channels;    /* > 0 */
} _tag_aenc_param_s;

/* MP4 track parameters. */
typedef struct _tag_mp4_video_param_s {
    int32_t codec; /* CODEC_TYPE_H264 or CODEC_TYPE_H265 */
    int32_t width;
    int32_t height;
} _tag_mp4_video_param_s;

typedef struct _tag_mp4_audio_param_s {
    int32_t codec; /* CODEC_TYPE_G711A or CODEC_TYPE_G711U */
    int32_t sample_rate;
    int32_t bits;
    int32_t channels;
} _tag_mp4_audio_param_s;

/* A decoded picture, not copied: the planes point into the decoder's frame.
 * Software frames: Y, U, V planes (or Y and interleaved UV), stride0 and
 * stride1 the luma and first chroma line sizes in bytes. Hardware frames:
 * plane[0] carries the device surface (for VA-API the VASurfaceID), strides 0.
 * pts is the pts of the decode call. Zeroed at the start of every call. */
typedef struct _tag_yuv_frame_s {
    uint8_t *plane[3];
    int32_t width;
    int32_t height;
    int32_t stride0;
    int32_t stride1;
    uint64_t pts;
} _tag_yuv_frame_s;

/* A decoded picture converted to packed RGB24. Zeroed at the start of every
 * call; stays zero when the conversion fails. */
typedef struct _tag_rgb_frame_s {
    uint8_t *data;
    int32_t width;
    int32_t height;
    int32_t linesize; /* bytes per row */
    uint64_t pts;
} _tag_rgb_frame_s;

/* Output of audio decoding (PCM) and encoding (G.711). Zeroed at the start
 * of every call. */
typedef struct _tag_audio_frame_s {
    uint8_t *data;
    uint32_t size; /* bytes */
    uint64_t pts;
} _tag_audio_frame_s;

/* Opaque handles, owned by the library until their destroy/close call. */
typedef struct codecbox_vdec_s codecbox_vdec_t;
typedef struct codecbox_adec_s codecbox_adec_t;
typedef struct codecbox_aenc_s codecbox_aenc_t;
typedef struct codecbox_mp4_s codecbox_mp4_t;

/* Library state. init returns 0 (a second call does nothing); release
 * returns 0, after which every call is refused until the next init. */
CODECBOX_API int32_t codecbox_init(void);
CODECBOX_API int32_t codecbox_release(void);

/* Video decoding: one access unit (Annex-B) per call, one picture out.
 * Returns -1 while the decoder has no picture yet ("again"); yuv, rgb or both
 * may be given. */
CODECBOX_API codecbox_vdec_t *codecbox_create_video_decoder(const _tag_vdec_param_s *param);
CODECBOX_API int32_t codecbox_destroy_video_decoder(codecbox_vdec_t *handle);
CODECBOX_API int32_t codecbox_decoder_video_frame(codecbox_vdec_t *handle, const uint8_t *data, uint32_t len,
                                                  int32_t isKey, uint64_t pts, _tag_yuv_frame_s *yuv,
                                                  _tag_rgb_frame_s *rgb);

/* Audio decoding: one G.711 packet per call, interleaved 16-bit PCM out. */
CODECBOX_API codecbox_adec_t *codecbox_create_audio_decoder(const _tag_adec_param_s *param);
CODECBOX_API int32_t codecbox_destroy_audio_decoder(codecbox_adec_t *handle);
CODECBOX_API int32_t codecbox_decoder_audio_frame(codecbox_adec_t *handle, const uint8_t *data, uint32_t len,
                                                  uint64_t pts, _tag_audio_frame_s *out);

/* Audio encoding: at most one frame of PCM per call (a shorter block is
 * padded with silence, a longer one refused), one G.711 packet out. */
CODECBOX_API codecbox_aenc_t *codecbox_create_audio_encoder(const _tag_aenc_param_s *param);
CODECBOX_API int32_t codecbox_destroy_audio_encoder(codecbox_aenc_t *handle);
CODECBOX_API int32_t codecbox_encoder_audio_frame(codecbox_aenc_t *handle, const uint8_t *pcm, uint32_t len,
                                                  uint64_t pts, _tag_audio_frame_s *out);

/* MP4 files. path is in the local code page; either track parameter may be
 * NULL. The write functions take pts in milliseconds and return 0, -1, -2,
 * -12 or the file error. close ignores NULL. */
CODECBOX_API codecbox_mp4_t *codecbox_create_mp4_file(const char *path, const _tag_mp4_video_param_s *video,
                                                      const _tag_mp4_audio_param_s *audio);
CODECBOX_API void codecbox_close_mp4_file(codecbox_mp4_t *handle);
CODECBOX_API int32_t codecbox_write_mp4_video(codecbox_mp4_t *handle, const uint8_t *data, uint32_t len, uint64_t pts,
                                              int32_t isKey);
CODECBOX_API int32_t codecbox_write_mp4_audio(codecbox_mp4_t *handle, const uint8_t *data, uint32_t len, uint64_t pts);

#ifdef __cplusplus
}
#endif

#endif
