// The video decoder: pictures of H.264 and H.265 streams against ffmpeg's own
// RGB24 output, parameter sets on their own answering "again", a size change
// in mid-stream, the choice of hardware device by name, and damaged input.

#include "codecbox.h"
#include "codecbox_clips.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

using namespace codecbox_test;

namespace
{

// ffmpeg converts with the same scaler; only rounding may differ.
constexpr int kPeakTolerance = 3;
// Catches a small shift over the whole picture, which the peak limit would let through: every
// sample off by 2 passes the peak but not the mean.
constexpr double kMeanTolerance = 0.5;

// Initialises the library for each test and holds at most one open decoder. The log capture is a
// member, so it is already listening when SetUp runs and also sees the lines of codecbox_init.
class CodecboxVideo : public ::testing::Test
{
  protected:
    // A fatal failure here makes the test framework skip the test body.
    void SetUp() override { ASSERT_EQ(0, codecbox_init()); }
    void TearDown() override
    {
        // Runs even when a failed ASSERT ended the test early, so the decoder is still destroyed.
        if (decoder_) {
            EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder_));
        }
    }

    // Replaces decoder_ without destroying the old one, so a test that opens several must destroy
    // and clear it first. The size given is 16x16 while the clips are larger, so the sizes checked
    // later can only come from the stream.
    codecbox_vdec_t *open(VideoCodec codec, const char *hardware = "none")
    {
        _tag_vdec_param_s param{};
        param.codec = codec == VideoCodec::H264 ? CODEC_TYPE_H264 : CODEC_TYPE_H265;
        param.width = 16;
        param.height = 16;
        // The record starts zeroed and the last byte is never written, so the name stays
        // terminated even when it is cut.
        std::strncpy(param.hardware, hardware, sizeof param.hardware - 1);
        decoder_ = codecbox_create_video_decoder(&param);
        return decoder_;
    }

    // Returns the library's result unchanged: 0 with a picture, -1 without. A null record means
    // that output is not wanted.
    int32_t decode(const Bytes &unit, uint64_t pts, _tag_yuv_frame_s *yuv, _tag_rgb_frame_s *rgb)
    {
        return codecbox_decoder_video_frame(decoder_, unit.data(), static_cast<uint32_t>(unit.size()), 0, pts, yuv,
                                            rgb);
    }

    // Decodes every unit with RGB output and checks each picture against the
    // next frame of `reference`; returns the number of pictures.
    int decodeAndCompare(const std::vector<Bytes> &units, const Bytes &reference, int width, int height,
                         size_t *referenceOffset)
    {
        int pictures = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE("unit " + std::to_string(i));
            _tag_yuv_frame_s yuv{};
            _tag_rgb_frame_s rgb{};
            // Each unit gets its own value, 1000, 1040, 1080 and so on, so a time taken from
            // another picture fails the checks below.
            const uint64_t pts = 1000 + i * 40;
            // A unit without a picture leaves the reference offset alone, so the next picture is
            // still compared with the next unused frame.
            if (decode(units[i], pts, &yuv, &rgb) != 0)
                continue;
            ++pictures;
            EXPECT_EQ(width, yuv.width);
            EXPECT_EQ(height, yuv.height);
            EXPECT_GE(yuv.stride0, width);
            EXPECT_NE(nullptr, yuv.plane[0]);
            EXPECT_NE(nullptr, yuv.plane[1]);
            EXPECT_EQ(pts, yuv.pts);
            EXPECT_EQ(pts, rgb.pts);
            EXPECT_EQ(width, rgb.width);
            EXPECT_EQ(height, rgb.height);
            EXPECT_EQ(width * 3, rgb.linesize);
            const size_t frameBytes = static_cast<size_t>(width) * height * 3;
            // Protects the pointer arithmetic below. ASSERT cannot be used here, because it needs
            // a function returning void.
            if (!rgb.data || *referenceOffset + frameBytes > reference.size()) {
                ADD_FAILURE() << "no RGB picture or no reference frame left";
                continue;
            }
            const ImageDifference difference =
                compareRgb(rgb.data, rgb.linesize, reference.data() + *referenceOffset, width, height);
            *referenceOffset += frameBytes;
            EXPECT_LE(difference.peak, kPeakTolerance);
            EXPECT_LE(difference.mean, kMeanTolerance);
        }
        return pictures;
    }

    // Null means nothing is open, which is what TearDown goes by.
    codecbox_vdec_t *decoder_ = nullptr;
    CodecboxLogCapture log_;
};

// Tests only that the node exists, not that it can be opened or used.
bool renderNodeExists()
{
    struct stat info {
    };
    return stat("/dev/dri/renderD128", &info) == 0;
}

} // namespace

TEST_F(CodecboxVideo, PicturesMatchFfmpegsOwnOutput)
{
    const VideoClipShape clips[] = {
        {VideoCodec::H264, 320, 240, 12, "yuv420p", "testsrc"},
        {VideoCodec::H265, 320, 240, 12, "yuv420p", "testsrc"},
        {VideoCodec::H264, 350, 198, 8, "yuv420p", "testsrc2"}, // not a multiple of the block size
        {VideoCodec::H265, 250, 142, 8, "yuv420p", "testsrc2"},
        // Not a multiple of 8 pixels, with a picture up to the right edge:
        // every column must be converted.
        {VideoCodec::H264, 642, 360, 4, "yuv420p", "testsrc"},
        {VideoCodec::H265, 1286, 720, 2, "yuv420p", "testsrc"},
        {VideoCodec::H264, 321, 241, 6, "yuv444p", "testsrc"}, // odd sizes
        {VideoCodec::H265, 321, 241, 6, "yuv444p", "testsrc"},
    };
    for (const VideoClipShape &shape : clips) {
        SCOPED_TRACE(std::string(shape.codec == VideoCodec::H264 ? "H.264 " : "H.265 ") + std::to_string(shape.width) +
                     "x" + std::to_string(shape.height) + " " + shape.pixelFormat);
        const std::string clip = makeVideoClip(shape);
        ASSERT_FALSE(clip.empty());
        const Bytes reference = referenceRgb(clip);
        const std::vector<Bytes> units = splitAccessUnits(readFile(clip), shape.codec);
        // One unit per frame is what lets units and reference frames be walked in step; a wrong
        // split would otherwise show up as wrong pixels.
        ASSERT_EQ(static_cast<size_t>(shape.frames), units.size());

        ASSERT_NE(nullptr, open(shape.codec));
        // Advanced by decodeAndCompare after each compared picture: a 320x240 frame moves it by
        // 230400 bytes.
        size_t offset = 0;
        EXPECT_EQ(shape.frames, decodeAndCompare(units, reference, shape.width, shape.height, &offset));
        EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder_));
        // Without this, TearDown would destroy the same decoder again.
        decoder_ = nullptr;
    }
    // The log is not cleared in this test, so this covers the initialisation and all the decoders
    // opened above.
    EXPECT_EQ(0, log_.count("[ERROR]"));
}

TEST_F(CodecboxVideo, ParameterSetsAloneAnswerAgain)
{
    // Each codec's decoder has its own answer to a unit without a picture:
    // H.264 refuses it as data, H.265 has no output yet.
    const struct {
        // The codes are negative FFmpeg errors printed as unsigned hex: fffffff5 is -11, which is
        // EAGAIN on Linux.
        VideoCodec codec;
        const char *answer;
    } cases[] = {
        {VideoCodec::H264, "avcodec_send_packet failed with bebbb1b7 (Invalid data found when processing input)"},
        {VideoCodec::H265, "avcodec_receive_frame failed with fffffff5 (Resource temporarily unavailable)"},
    };
    for (const auto &c : cases) {
        const VideoCodec codec = c.codec;
        SCOPED_TRACE(codec == VideoCodec::H264 ? "H.264" : "H.265");
        const std::string clip = makeVideoClip({codec, 320, 240, 5, "yuv420p", "testsrc"});
        ASSERT_FALSE(clip.empty());
        const std::vector<Bytes> units = splitAccessUnits(readFile(clip), codec);
        ASSERT_EQ(5u, units.size());
        // A camera sends the parameter sets of a key frame as units of their own.
        const std::vector<Bytes> nals = splitNalUnits(units[0]);
        // Ensures at least two units come before the last one, so the loop below really feeds
        // parameter sets on their own.
        ASSERT_GE(nals.size(), 3u);

        ASSERT_NE(nullptr, open(codec));
        log_.clear();
        _tag_yuv_frame_s yuv{};
        // Stops before the last unit, which is taken to hold the whole key picture.
        for (size_t i = 0; i + 1 < nals.size(); ++i) {
            SCOPED_TRACE("NAL unit " + std::to_string(i));
            // A marker value: a call that left the record untouched would still show 99.
            yuv.width = 99;
            EXPECT_EQ(-1, decode(nals[i], i, &yuv, nullptr));
            EXPECT_EQ(0, yuv.width); // zeroed even when no picture comes
        }
        // The log was cleared after opening, so there must be exactly one answer per refused unit:
        // four NAL units give three lines.
        EXPECT_EQ(static_cast<int>(nals.size() - 1), log_.count(c.answer));
        // Works only if the decoder kept the parameter sets from the earlier calls, since this
        // unit carries none of them.
        EXPECT_EQ(0, decode(nals.back(), 77, &yuv, nullptr));
        EXPECT_EQ(320, yuv.width);
        EXPECT_EQ(77u, yuv.pts);
        for (size_t i = 1; i < units.size(); ++i)
            EXPECT_EQ(0, decode(units[i], i, &yuv, nullptr));
        EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder_));
        decoder_ = nullptr;
    }
}

TEST_F(CodecboxVideo, EachOutputIsFilledOnlyWhenAsked)
{
    const std::string clip = makeVideoClip({VideoCodec::H264, 320, 240, 4, "yuv420p", "testsrc"});
    ASSERT_FALSE(clip.empty());
    const std::vector<Bytes> units = splitAccessUnits(readFile(clip), VideoCodec::H264);
    const Bytes reference = referenceRgb(clip);
    ASSERT_EQ(4u, units.size());
    ASSERT_NE(nullptr, open(VideoCodec::H264));

    _tag_yuv_frame_s yuv{};
    // This picture is decoded without RGB, so the RGB output is first needed in the middle of the
    // stream.
    ASSERT_EQ(0, decode(units[0], 1, &yuv, nullptr));
    EXPECT_EQ(320, yuv.width);

    _tag_rgb_frame_s rgb{};
    ASSERT_EQ(0, decode(units[1], 2, nullptr, &rgb));
    ASSERT_NE(nullptr, rgb.data);
    EXPECT_EQ(2u, rgb.pts);
    // This is the second picture, so the comparison skips one reference frame, 320 * 240 * 3 =
    // 230400 bytes.
    const ImageDifference difference = compareRgb(rgb.data, rgb.linesize, reference.data() + 320 * 240 * 3, 320, 240);
    EXPECT_LE(difference.peak, kPeakTolerance);

    ASSERT_EQ(0, decode(units[2], 3, &yuv, nullptr));
    EXPECT_EQ(3u, yuv.pts);

    // A call that gives no picture leaves both records zero.
    const Bytes accessUnitDelimiter{0, 0, 0, 1, 0x09, 0xf0};
    // Filled with a non-zero pattern, so a field the call fails to clear shows up in the memcmp
    // below.
    std::memset(&yuv, 0x5a, sizeof yuv);
    std::memset(&rgb, 0x5a, sizeof rgb);
    EXPECT_EQ(-1, decode(accessUnitDelimiter, 4, &yuv, &rgb));
    const _tag_yuv_frame_s zeroYuv{};
    const _tag_rgb_frame_s zeroRgb{};
    EXPECT_EQ(0, std::memcmp(&zeroYuv, &yuv, sizeof yuv));
    EXPECT_EQ(0, std::memcmp(&zeroRgb, &rgb, sizeof rgb));
}

// One decoder stays open over all three clips. The second is smaller, and the third changes the
// pixel format as well as the size, so an RGB output kept from the clip before would not fit.
TEST_F(CodecboxVideo, SizeChangeInMidStreamRebuildsTheRgbOutput)
{
    const VideoClipShape first{VideoCodec::H264, 320, 240, 5, "yuv420p", "testsrc"};
    const VideoClipShape second{VideoCodec::H264, 176, 144, 5, "yuv420p", "testsrc2"};
    const VideoClipShape third{VideoCodec::H264, 352, 288, 3, "yuv444p", "testsrc"};
    ASSERT_NE(nullptr, open(VideoCodec::H264));
    for (const VideoClipShape &shape : {first, second, third}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        const std::string clip = makeVideoClip(shape);
        ASSERT_FALSE(clip.empty());
        const Bytes reference = referenceRgb(clip);
        // Starts again for each clip, because each has its own reference.
        size_t offset = 0;
        // Expecting the full frame count also proves that the first picture after a switch is not
        // lost.
        EXPECT_EQ(shape.frames, decodeAndCompare(splitAccessUnits(readFile(clip), VideoCodec::H264), reference,
                                                 shape.width, shape.height, &offset));
    }
}

TEST_F(CodecboxVideo, HardwareNamesWithoutADeviceFallBackToSoftware)
{
    // An unknown name and a known device type that cannot be used here give different messages;
    // opening succeeds in every case.
    const struct {
        const char *hardware;
        const char *message; // nullptr: no line at all
    } cases[] = {
        {"none", nullptr},
        {"", nullptr},
        {"nonsense", "find no h264 decoder support device nonsense"},
        {"dxva2", "h264 decoder does not support device dxva2"}, // Windows devices: not on Linux
        {"d3d11va", "h264 decoder does not support device d3d11va"},
    };
    const std::string clip = makeVideoClip({VideoCodec::H264, 320, 240, 3, "yuv420p", "testsrc"});
    ASSERT_FALSE(clip.empty());
    const std::vector<Bytes> units = splitAccessUnits(readFile(clip), VideoCodec::H264);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("hardware \"") + c.hardware + "\"");
        // Cleared before opening, so the lines counted next come from creating this decoder.
        log_.clear();
        ASSERT_NE(nullptr, open(VideoCodec::H264, c.hardware));
        if (c.message) {
            ASSERT_EQ(1u, log_.lines().size());
            // Position 0 means the line must begin with this prefix; the next check ties the
            // message to the end of a line.
            EXPECT_EQ(0u, log_.lines()[0].find("[WARN] [FFMPEG] ["));
            EXPECT_NE(std::string::npos, log_.lines()[0].find(std::string(") ") + c.message + "\n")) << log_.lines()[0];
        } else {
            EXPECT_TRUE(log_.lines().empty());
        }
        _tag_yuv_frame_s yuv{};
        _tag_rgb_frame_s rgb{};
        ASSERT_EQ(0, decode(units[0], 5, &yuv, &rgb));
        EXPECT_NE(0, yuv.stride0); // a software picture
        EXPECT_NE(nullptr, rgb.data);
        EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder_));
        decoder_ = nullptr;
    }
}

// What is tested depends on the machine: with a render node the device path is expected to work,
// without one the software path must take over.
TEST_F(CodecboxVideo, VaapiUsesTheRenderNodeOrFallsBack)
{
    const std::string clip = makeVideoClip({VideoCodec::H264, 320, 240, 3, "yuv420p", "testsrc"});
    ASSERT_FALSE(clip.empty());
    const std::vector<Bytes> units = splitAccessUnits(readFile(clip), VideoCodec::H264);
    const Bytes reference = referenceRgb(clip);
    const bool hardware = renderNodeExists();
    ASSERT_NE(nullptr, open(VideoCodec::H264, "vaapi"));
    if (!hardware) {
        EXPECT_EQ(1, log_.count("av_hwdevice_ctx_create failed with "));
    }
    // Both paths must give the same picture; on the device the YUV record
    // holds the surface and the RGB record a copy.
    size_t offset = 0;
    int pictures = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        _tag_yuv_frame_s yuv{};
        _tag_rgb_frame_s rgb{};
        if (decode(units[i], i, &yuv, &rgb) != 0)
            continue;
        ++pictures;
        // Fatal, because compareRgb reads through this pointer.
        ASSERT_NE(nullptr, rgb.data);
        EXPECT_EQ(320, yuv.width);
        if (hardware) {
            // A zero stride marks a picture held on the device, with no rows to read from memory.
            EXPECT_EQ(0, yuv.stride0);
        }
        const ImageDifference difference = compareRgb(rgb.data, rgb.linesize, reference.data() + offset, 320, 240);
        offset += 320 * 240 * 3;
        // The device gets a wider limit, 2.0 instead of 0.5, and its peak difference is not
        // checked.
        EXPECT_LE(difference.mean, hardware ? 2.0 : kMeanTolerance);
    }
    EXPECT_EQ(3, pictures);
    // Comes last so that every check above has run; the skip only reports that the device path was
    // not covered.
    if (!hardware)
        GTEST_SKIP() << "no render node (/dev/dri/renderD128): only the software fall-back was tested";
}

TEST_F(CodecboxVideo, DamagedInputFailsThenTheStreamGoesOn)
{
    const std::string clip = makeVideoClip({VideoCodec::H265, 320, 240, 6, "yuv420p", "testsrc"});
    ASSERT_FALSE(clip.empty());
    const std::vector<Bytes> units = splitAccessUnits(readFile(clip), VideoCodec::H265);
    ASSERT_EQ(6u, units.size());
    ASSERT_NE(nullptr, open(VideoCodec::H265));

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(19);
    _tag_yuv_frame_s yuv{};
    _tag_rgb_frame_s rgb{};
    for (int i = 0; i < 50; ++i) {
        // Lengths run from 1 to 4000 bytes, so the buffer is never empty.
        Bytes garbage(1 + random() % 4000);
        for (uint8_t &byte : garbage)
            byte = static_cast<uint8_t>(random());
        if (i % 5 == 0)
            garbage[0] = garbage[1] = garbage[2] = 0, garbage[3] = 1; // looks like a unit
        decode(garbage, i, &yuv, &rgb);
    }
    // Cut units: no read past them, and no crash.
    for (const Bytes &unit : units) {
        // The first third is copied into a vector of exactly that size, so a sanitizer build can
        // notice a read beyond it.
        const Bytes cut(unit.begin(), unit.begin() + static_cast<long>(unit.size() / 3));
        // The result is ignored: a damaged unit may or may not give a picture, and either is
        // accepted.
        decode(cut, 0, &yuv, &rgb);
    }
    // A key frame brings the stream back.
    int pictures = 0;
    for (size_t i = 0; i < units.size(); ++i)
        pictures += decode(units[i], i, &yuv, &rgb) == 0 ? 1 : 0;
    // One of the six pictures may be lost while the decoder recovers. The records checked next are
    // those of the last call.
    EXPECT_GE(pictures, 5);
    EXPECT_EQ(320, yuv.width);
    EXPECT_NE(nullptr, rgb.data);
}
