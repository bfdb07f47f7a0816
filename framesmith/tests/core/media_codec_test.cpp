// The decoder wrapper: refusals, null handles and repeated destroys.
#include "media_codec.h"

#include <gtest/gtest.h>

#include "fs_log_capture.h"

namespace
{

// Settings that createVideoDecoder accepts. Tests change single fields, such as the codec, to
// provoke a refusal; fields not set here are zero.
_tag_vdec_param_s h264Params()
{
    _tag_vdec_param_s params{};
    params.codec = CODEC_TYPE_H264;
    params.width = 320;
    params.height = 240;
    std::snprintf(params.hardware, sizeof(params.hardware), "none");
    return params;
}

} // namespace

TEST(MediaCodec, SecondCreateIsRefusedAndKeepsTheFirstDecoder)
{
    FsLogCapture log;
    MediaCodec codec;
    ASSERT_TRUE(codec.createVideoDecoder(h264Params()));
    EXPECT_FALSE(codec.createVideoDecoder(h264Params()));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) video decoder already exist")));
    // The refused second call must leave the first handle in place, neither replaced nor freed.
    EXPECT_FALSE(codec.isVideoDecoderNull());

    _tag_adec_param_s audio{CODEC_TYPE_G711A, 8000, 16, 1};
    ASSERT_TRUE(codec.createAudioDecoder(audio));
    EXPECT_FALSE(codec.createAudioDecoder(audio));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) audio decoder already exist")));
    codec.destroyVideoDecoder();
    codec.destroyAudioDecoder();
}

TEST(MediaCodec, CallsWithoutAHandleFailWithoutReachingCodecbox)
{
    FsLogCapture log;
    MediaCodec codec;
    // The content does not matter, since each call has to stop at its missing handle. The three
    // log texts show which check stopped it.
    uint8_t data[4] = {0, 0, 0, 1};
    _tag_yuv_frame_s yuv{};
    _tag_audio_frame_s out{};
    EXPECT_FALSE(codec.decodeVideoFrame(data, sizeof(data), 1, 0, &yuv, nullptr));
    EXPECT_FALSE(codec.decodeAudioFrame(data, sizeof(data), 0, &out));
    EXPECT_FALSE(codec.encodeAudioFrame(data, sizeof(data), 0, &out));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) video decoder is null")));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) audio decoder is null")));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) audio encoder is null")));
}

TEST(MediaCodec, RefusedParametersAndRepeatedDestroys)
{
    FsLogCapture log;
    MediaCodec first;
    MediaCodec second; // codecbox is started once for both
    _tag_vdec_param_s bad = h264Params();
    // Codec 0 is refused, and the failed attempt must leave the handle null so that a later create
    // is not taken for a second one.
    bad.codec = 0;
    EXPECT_FALSE(first.createVideoDecoder(bad));
    EXPECT_TRUE(log.contains(QStringLiteral("(mdcdc) create video decoder fail")));
    EXPECT_TRUE(first.isVideoDecoderNull());

    _tag_aenc_param_s encoder{CODEC_TYPE_G711U, 8000, 16, 1};
    ASSERT_TRUE(second.createAudioEncoder(encoder));
    // 640 bytes are 320 samples of 16 bits. Mu-law stores one byte per sample, hence the 320 bytes
    // expected below.
    std::vector<uint8_t> pcm(640, 0);
    _tag_audio_frame_s out{};
    EXPECT_TRUE(second.encodeAudioFrame(pcm.data(), static_cast<uint32_t>(pcm.size()), 0, &out));
    EXPECT_EQ(out.size, 320u);
    second.destroyAudioEncoder();
    // Clears the lines logged so far, so the empty log at the end speaks for the destroys alone:
    // one for an encoder already gone and one for a decoder that was not created.
    log.clear();
    second.destroyAudioEncoder();
    second.destroyVideoDecoder();
    EXPECT_TRUE(log.all().isEmpty());
}
