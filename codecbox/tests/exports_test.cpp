// The shared library's interface works on its own: init, a decoder's and an
// encoder's life, release, through the exported functions only.

#include "codecbox.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CodecboxExports, EncoderRoundTripThroughSharedLibrary)
{
    // Init has to come first: the last check below shows a video decoder being refused once the
    // library has been released.
    ASSERT_EQ(0, codecbox_init());
    const _tag_aenc_param_s encParam{CODEC_TYPE_G711U, 8000, 16, 1};
    codecbox_aenc_t *encoder = codecbox_create_audio_encoder(&encParam);
    ASSERT_NE(nullptr, encoder);
    const _tag_adec_param_s decParam{CODEC_TYPE_G711U, 8000, 16, 1};
    codecbox_adec_t *decoder = codecbox_create_audio_decoder(&decParam);
    ASSERT_NE(nullptr, decoder);

    // 640 bytes hold 320 samples of 16 bits. G.711 keeps one byte per sample, so encoding gives
    // 320 bytes and decoding those restores 640.
    std::vector<uint8_t> pcm(640, 0);
    _tag_audio_frame_s encoded{};
    ASSERT_EQ(0, codecbox_encoder_audio_frame(encoder, pcm.data(), static_cast<uint32_t>(pcm.size()), 7, &encoded));
    EXPECT_EQ(320u, encoded.size);
    _tag_audio_frame_s decoded{};
    ASSERT_EQ(0, codecbox_decoder_audio_frame(decoder, encoded.data, encoded.size, 7, &decoded));
    EXPECT_EQ(640u, decoded.size);

    EXPECT_EQ(0, codecbox_destroy_audio_decoder(decoder));
    EXPECT_EQ(0, codecbox_destroy_audio_encoder(encoder));
    _tag_vdec_param_s videoParam{CODEC_TYPE_H264, 64, 64, "none"};
    codecbox_vdec_t *video = codecbox_create_video_decoder(&videoParam);
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(0, codecbox_destroy_video_decoder(video));
    EXPECT_EQ(0, codecbox_release());
    // The same parameters made a decoder a few lines above, so a null result here comes from the
    // release and not from the arguments.
    EXPECT_EQ(nullptr, codecbox_create_video_decoder(&videoParam));
}
