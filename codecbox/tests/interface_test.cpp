// The exported functions' argument checks and their texts, and the library's
// lifecycle: calls before codecbox_init and after codecbox_release are
// refused.

#include "codecbox.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{

// Brings the library up before each test and captures its log. There is no matching release, so a
// test may start with the library already initialised; that works because a repeated init also
// returns 0.
class CodecboxInterface : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, codecbox_init()); }

    // Constructed before SetUp runs, so it can already hold lines from codecbox_init. Tests that
    // count lines clear it first.
    CodecboxLogCapture log_;
};

// Builds the expected text with the same printf pattern, because the spelling of %p depends on the
// platform and cannot be written out as a literal. Taking const void * also gives %p the pointer
// type it needs.
std::string format(const char *pattern, const void *a, const void *b, unsigned len, const void *c,
                   const void *d = nullptr, bool twoOutputs = false)
{
    char text[256];
    // A null d is a real value to print for the video call, so it cannot signal that the argument
    // is absent. The flag has to match the pattern: five conversions with it, four without.
    if (twoOutputs)
        std::snprintf(text, sizeof text, pattern, a, b, len, c, d);
    else
        std::snprintf(text, sizeof text, pattern, a, b, len, c);
    return text;
}

} // namespace

TEST_F(CodecboxInterface, CreateCallsRefuseBadParameters)
{
    struct Case {
        const char *name;
        std::function<void *()> create;
        const char *message;
    };
    // Valid starting points. The video and decoder cases change one field each, so a refusal can
    // be traced to that field.
    const _tag_vdec_param_s goodVideo{CODEC_TYPE_H264, 640, 360, "none"};
    const _tag_adec_param_s goodAudio{CODEC_TYPE_G711A, 8000, 16, 1};
    // The returned lambda keeps its own copy of the parameters, so the address it passes is still
    // good when the case runs later. The cast to void * lets three different handle types share
    // one function signature.
    auto video = [](_tag_vdec_param_s p) {
        return [p] { return static_cast<void *>(codecbox_create_video_decoder(&p)); };
    };
    auto adec = [](_tag_adec_param_s p) {
        return [p] { return static_cast<void *>(codecbox_create_audio_decoder(&p)); };
    };
    auto aenc = [](_tag_aenc_param_s p) {
        return [p] { return static_cast<void *>(codecbox_create_audio_encoder(&p)); };
    };
    // Takes the base by value, so changing it leaves goodVideo and goodAudio intact for the next
    // case. Being generic, it serves all the parameter structs.
    auto with = [](auto base, auto change) {
        change(base);
        return base;
    };
    const Case cases[] = {
        {"video NULL", [] { return static_cast<void *>(codecbox_create_video_decoder(nullptr)); },
         "invalid vdec param"},
        {"video codec 0", video(with(goodVideo, [](auto &p) { p.codec = 0; })), "invalid vdec param"},
        {"video codec G.711", video(with(goodVideo, [](auto &p) { p.codec = CODEC_TYPE_G711A; })),
         "invalid vdec param"},
        {"video width 0", video(with(goodVideo, [](auto &p) { p.width = 0; })), "invalid vdec param"},
        {"video height -1", video(with(goodVideo, [](auto &p) { p.height = -1; })), "invalid vdec param"},
        {"adec NULL", [] { return static_cast<void *>(codecbox_create_audio_decoder(nullptr)); }, "invalid adec param"},
        {"adec codec H.264", adec(with(goodAudio, [](auto &p) { p.codec = CODEC_TYPE_H264; })), "invalid adec param"},
        {"adec rate 0", adec(with(goodAudio, [](auto &p) { p.sample_rate = 0; })), "invalid adec param"},
        {"adec bits 8", adec(with(goodAudio, [](auto &p) { p.bits = 8; })), "invalid adec param"},
        {"adec channels 0", adec(with(goodAudio, [](auto &p) { p.channels = 0; })), "invalid adec param"},
        {"aenc NULL", [] { return static_cast<void *>(codecbox_create_audio_encoder(nullptr)); }, "invalid aenc param"},
        {"aenc codec 35", aenc(with(_tag_aenc_param_s{35, 8000, 16, 1}, [](auto &) {})), "invalid aenc param"},
        {"aenc rate -8000", aenc(with(_tag_aenc_param_s{CODEC_TYPE_G711U, -8000, 16, 1}, [](auto &) {})),
         "invalid aenc param"},
        {"aenc bits 8", aenc(with(_tag_aenc_param_s{CODEC_TYPE_G711U, 8000, 8, 1}, [](auto &) {})),
         "invalid aenc param"},
        {"aenc channels -1", aenc(with(_tag_aenc_param_s{CODEC_TYPE_G711U, 8000, 16, -1}, [](auto &) {})),
         "invalid aenc param"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of init and of earlier cases, so that exactly one line can be demanded
        // from this call.
        log_.clear();
        EXPECT_EQ(nullptr, c.create());
        const auto lines = log_.lines();
        ASSERT_EQ(1u, lines.size());
        // Position 0 means the line starts with this level and tag, not merely that it contains
        // them.
        EXPECT_EQ(0u, lines[0].find("[ERROR] [CodecBox] ["));
        // The ") " ends the source position and the newline ends the line, so the message must be
        // the whole text between them. A longer or differently worded message would fail.
        EXPECT_NE(std::string::npos, lines[0].find(std::string(") ") + c.message + "\n"));
    }
}

TEST_F(CodecboxInterface, DestroyingNullHandlesFails)
{
    struct Case {
        std::function<int32_t()> destroy;
        const char *message;
    };
    const Case cases[] = {
        {[] { return codecbox_destroy_video_decoder(nullptr); }, "vdec handle is null"},
        {[] { return codecbox_destroy_audio_decoder(nullptr); }, "adec handle is null"},
        {[] { return codecbox_destroy_audio_encoder(nullptr); }, "aenc handle is null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        log_.clear();
        // A null handle is reported as -1 with one log entry naming the kind of handle, rather
        // than accepted silently as free() would.
        EXPECT_EQ(-1, c.destroy());
        EXPECT_EQ(1, log_.count(c.message));
    }
}

TEST_F(CodecboxInterface, FrameCallsRefuseBadArguments)
{
    const _tag_vdec_param_s videoParam{CODEC_TYPE_H264, 64, 64, ""};
    codecbox_vdec_t *video = codecbox_create_video_decoder(&videoParam);
    const _tag_adec_param_s adecParam{CODEC_TYPE_G711A, 8000, 16, 1};
    codecbox_adec_t *adec = codecbox_create_audio_decoder(&adecParam);
    const _tag_aenc_param_s aencParam{CODEC_TYPE_G711A, 8000, 16, 1};
    codecbox_aenc_t *aenc = codecbox_create_audio_encoder(&aencParam);
    // Live handles are needed here: otherwise a case meant to test the data, length or output
    // would be refused for its handle instead.
    ASSERT_TRUE(video && adec && aenc);

    uint8_t bytes[16] = {};
    _tag_yuv_frame_s yuv{};
    _tag_rgb_frame_s rgb{};
    _tag_audio_frame_s audio{};
    // The video call can fill a YUV and an RGB frame, so its text ends with two output pointers
    // where the audio text has one.
    const char *videoText = "input param is invalid: handle=%p, data=%p, len=%u, out=%p,%p";
    const char *audioText = "input param is invalid: handle=%p, data=%p, len=%u, out=%p";
    struct Case {
        const char *name;
        std::function<int32_t()> call;
        std::string message;
    };
    // The calls capture the locals by reference, and the expected texts are built from the same
    // addresses while the table is filled. Both therefore depend on these locals staying in place
    // until the loop has finished.
    const Case cases[] = {
        {"video NULL handle", [&] { return codecbox_decoder_video_frame(nullptr, bytes, 16, 1, 0, &yuv, &rgb); },
         format(videoText, nullptr, bytes, 16, &yuv, &rgb, true)},
        {"video NULL data", [&] { return codecbox_decoder_video_frame(video, nullptr, 16, 1, 0, &yuv, nullptr); },
         format(videoText, video, nullptr, 16, &yuv, nullptr, true)},
        {"video len 0", [&] { return codecbox_decoder_video_frame(video, bytes, 0, 1, 0, &yuv, &rgb); },
         format(videoText, video, bytes, 0, &yuv, &rgb, true)},
        {"video no output", [&] { return codecbox_decoder_video_frame(video, bytes, 16, 1, 0, nullptr, nullptr); },
         format(videoText, video, bytes, 16, nullptr, nullptr, true)},
        {"adec NULL handle", [&] { return codecbox_decoder_audio_frame(nullptr, bytes, 16, 0, &audio); },
         format(audioText, nullptr, bytes, 16, &audio)},
        {"adec NULL data", [&] { return codecbox_decoder_audio_frame(adec, nullptr, 16, 0, &audio); },
         format(audioText, adec, nullptr, 16, &audio)},
        {"adec len 0", [&] { return codecbox_decoder_audio_frame(adec, bytes, 0, 0, &audio); },
         format(audioText, adec, bytes, 0, &audio)},
        {"adec no output", [&] { return codecbox_decoder_audio_frame(adec, bytes, 16, 0, nullptr); },
         format(audioText, adec, bytes, 16, nullptr)},
        {"aenc NULL handle", [&] { return codecbox_encoder_audio_frame(nullptr, bytes, 16, 0, &audio); },
         format(audioText, nullptr, bytes, 16, &audio)},
        {"aenc NULL data", [&] { return codecbox_encoder_audio_frame(aenc, nullptr, 16, 0, &audio); },
         format(audioText, aenc, nullptr, 16, &audio)},
        {"aenc len 0", [&] { return codecbox_encoder_audio_frame(aenc, bytes, 0, 0, &audio); },
         format(audioText, aenc, bytes, 0, &audio)},
        {"aenc no output", [&] { return codecbox_encoder_audio_frame(aenc, bytes, 16, 0, nullptr); },
         format(audioText, aenc, bytes, 16, nullptr)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        EXPECT_EQ(-1, c.call());
        const auto lines = log_.lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(") " + c.message + "\n")) << lines[0];
    }
    // The refused calls must not have damaged the handles: each can still be destroyed with result
    // 0.
    EXPECT_EQ(0, codecbox_destroy_video_decoder(video));
    EXPECT_EQ(0, codecbox_destroy_audio_decoder(adec));
    EXPECT_EQ(0, codecbox_destroy_audio_encoder(aenc));
}

TEST_F(CodecboxInterface, CallsOutsideInitAndReleaseAreRefused)
{
    const _tag_vdec_param_s videoParam{CODEC_TYPE_H264, 64, 64, "none"};
    const _tag_aenc_param_s aencParam{CODEC_TYPE_G711U, 8000, 16, 1};
    // Made while the library is up and kept across the release, to show what happens to a handle
    // that outlives it.
    codecbox_aenc_t *survivor = codecbox_create_audio_encoder(&aencParam);
    ASSERT_NE(nullptr, survivor);

    ASSERT_EQ(0, codecbox_release());
    // The count of 5 below must cover just the calls after the release: create decoder, encode,
    // destroy, create file and the second release.
    log_.clear();
    uint8_t pcm[640] = {};
    _tag_audio_frame_s out{};
    EXPECT_EQ(nullptr, codecbox_create_video_decoder(&videoParam));
    EXPECT_EQ(-1, codecbox_encoder_audio_frame(survivor, pcm, sizeof pcm, 0, &out));
    // This refused destroy must leave the encoder alone, since the same handle is used and
    // destroyed again after the next init.
    EXPECT_EQ(-1, codecbox_destroy_audio_encoder(survivor));
    // The path and the null parameters could be grounds for failure too, but the expected count
    // requires the missing init to be the reason logged.
    EXPECT_EQ(nullptr, codecbox_create_mp4_file("/nonexistent/x.mp4", nullptr, nullptr));
    EXPECT_EQ(-1, codecbox_release());
    EXPECT_EQ(5, log_.count("codec box is not initialized"));

    // Initialised again, the library works and the handle made before is
    // still valid.
    log_.clear();
    ASSERT_EQ(0, codecbox_init());
    EXPECT_EQ(1, log_.count("[INFO] [CodecBox] ["));
    EXPECT_EQ(1, log_.count("codec box sdk build version "));
    EXPECT_EQ(0, codecbox_init()); // a second init does nothing
    // The log was not cleared in between, so a count that stays at 1 shows that the second init
    // wrote no version line.
    EXPECT_EQ(1, log_.count("codec box sdk build version "));
    // The arguments are those refused after the release, so the different result comes from the
    // library's state alone.
    EXPECT_EQ(0, codecbox_encoder_audio_frame(survivor, pcm, sizeof pcm, 0, &out));
    EXPECT_EQ(0, codecbox_destroy_audio_encoder(survivor));
}
