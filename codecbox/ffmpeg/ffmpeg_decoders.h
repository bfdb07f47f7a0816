#pragma once
// The decoder layer: FFmpeg behind the video decoder, the G.711 decoder and
// the G.711 encoder. The interface layer has checked the arguments and holds
// a CodecboxCall; one handle is used by one thread at a time.

#include "codecbox.h"

codecbox_vdec_t *ffmpeg_create_video_decoder(const _tag_vdec_param_s *param);
int32_t ffmpeg_decoder_video_frame(codecbox_vdec_t *handle, const uint8_t *data, uint32_t len, int32_t isKey,
                                   uint64_t pts, _tag_yuv_frame_s *yuv, _tag_rgb_frame_s *rgb);
// Removes the handle from its registry, then frees all it holds.
void ffmpeg_destroy_video_decoder(codecbox_vdec_t *handle);

codecbox_adec_t *ffmpeg_create_audio_decoder(const _tag_adec_param_s *param);
int32_t ffmpeg_decoder_audio_frame(codecbox_adec_t *handle, const uint8_t *data, uint32_t len, uint64_t pts,
                                   _tag_audio_frame_s *out);
void ffmpeg_destroy_audio_decoder(codecbox_adec_t *handle);

codecbox_aenc_t *ffmpeg_create_audio_encoder(const _tag_aenc_param_s *param);
int32_t ffmpeg_encoder_audio_frame(codecbox_aenc_t *handle, const uint8_t *pcm, uint32_t len, uint64_t pts,
                                   _tag_audio_frame_s *out);
void ffmpeg_destroy_audio_encoder(codecbox_aenc_t *handle);
