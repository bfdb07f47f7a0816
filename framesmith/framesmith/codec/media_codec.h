#ifndef FRAMESMITH_MEDIA_CODEC_H
#define FRAMESMITH_MEDIA_CODEC_H
// framesmith's one door to codecbox: the video decoder, audio decoder and
// audio encoder of one stream, codecbox's integer results as true or false,
// every refusal and failure logged. Belongs to one thread (a stream thread or
// the talk-back thread); objects may be made on several threads, and codecbox
// is initialised once per process. The owner destroys the three handles
// before deleting the object (the destructor frees what is left).
//
// Output records point into memory of the handle that filled them, valid
// until the next call on that handle.

#include <cstdint>

#include "codecbox.h"
#include "framesmith_global.h"

class FRAMESMITH_EXPORT MediaCodec
{
  public:
    MediaCodec();
    ~MediaCodec();
    MediaCodec(const MediaCodec &) = delete;
    MediaCodec &operator=(const MediaCodec &) = delete;

    bool createVideoDecoder(const _tag_vdec_param_s &param);
    bool createAudioDecoder(const _tag_adec_param_s &param);
    bool createAudioEncoder(const _tag_aenc_param_s &param);

    bool decodeVideoFrame(uint8_t *data, uint32_t len, int32_t isKey, uint64_t pts, _tag_yuv_frame_s *yuv,
                          _tag_rgb_frame_s *rgb);
    bool decodeAudioFrame(uint8_t *data, uint32_t len, uint64_t pts, _tag_audio_frame_s *out);
    bool encodeAudioFrame(uint8_t *pcm, uint32_t len, uint64_t pts, _tag_audio_frame_s *out);

    void destroyVideoDecoder();
    void destroyAudioDecoder();
    void destroyAudioEncoder();

    bool isVideoDecoderNull() const { return videoDecoder == nullptr; }
    bool isAudioDecoderNull() const { return audioDecoder == nullptr; }

  private:
    codecbox_vdec_t *videoDecoder = nullptr;
    codecbox_adec_t *audioDecoder = nullptr;
    codecbox_aenc_t *audioEncoder = nullptr;
};

#endif
