// Ten thousand decode calls with RGB output keep the process's memory flat:
// every picture and packet of a call is released by the next one.

#include "codecbox.h"
#include "codecbox_clips.h"

#include <gtest/gtest.h>

using namespace codecbox_test;

TEST(CodecboxVideoMemory, TenThousandCallsKeepMemoryFlat)
{
    ASSERT_EQ(0, codecbox_init());
    const std::string clip = makeVideoClip({VideoCodec::H264, 96, 64, 25, "yuv420p", "testsrc"});
    ASSERT_FALSE(clip.empty());
    const std::vector<Bytes> units = splitAccessUnits(readFile(clip), VideoCodec::H264);
    ASSERT_EQ(25u, units.size());
    const _tag_vdec_param_s param{CODEC_TYPE_H264, 96, 64, "none"};
    codecbox_vdec_t *decoder = codecbox_create_video_decoder(&param);
    ASSERT_NE(nullptr, decoder);

    constexpr int kCalls = 10000;
    constexpr int kWarmUp = 100;
    std::size_t afterWarmUp = 0;
    int pictures = 0;
    for (int call = 0; call < kCalls; ++call) {
        // The clip starts with a key frame, so it can be fed round and round.
        const Bytes &unit = units[static_cast<size_t>(call) % units.size()];
        _tag_yuv_frame_s yuv{};
        _tag_rgb_frame_s rgb{};
        if (codecbox_decoder_video_frame(decoder, unit.data(), static_cast<uint32_t>(unit.size()), call % 25 == 0,
                                         static_cast<uint64_t>(call), &yuv, &rgb) == 0)
            ++pictures;
        if (call == kWarmUp)
            afterWarmUp = allocatedBytes();
    }
    const std::size_t atEnd = allocatedBytes();
    EXPECT_EQ(kCalls, pictures);
    // Allocator noise only: far below one leaked picture per call.
    EXPECT_LT(atEnd, afterWarmUp + 256 * 1024) << "grew from " << afterWarmUp << " to " << atEnd;
    EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder));
}
