// A process that never called codecbox_init: every function is refused with
// its failure value and a log line, and nothing is created.

#include "codecbox.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <functional>

// Each lambda turns its call's own failure value, nullptr or -1, into true, so one loop can check
// all ten. This must run in a process where no other test has called codecbox_init.
TEST(CodecboxUninitialised, EveryCallIsRefused)
{
    CodecboxLogCapture log;
    const _tag_vdec_param_s video{CODEC_TYPE_H264, 64, 64, "none"};
    const _tag_adec_param_s adec{CODEC_TYPE_G711A, 8000, 16, 1};
    const _tag_aenc_param_s aenc{CODEC_TYPE_G711A, 8000, 16, 1};
    // Handles are never dereferenced by a refused call.
    auto *fakeVideo = reinterpret_cast<codecbox_vdec_t *>(0x10);
    auto *fakeAdec = reinterpret_cast<codecbox_adec_t *>(0x10);
    auto *fakeAenc = reinterpret_cast<codecbox_aenc_t *>(0x10);
    // Sized for the longest length passed below, the encoder's 640 bytes.
    uint8_t bytes[640] = {};
    _tag_yuv_frame_s yuv{};
    _tag_audio_frame_s audio{};
    const std::function<bool()> calls[] = {
        [&] { return codecbox_create_video_decoder(&video) == nullptr; },
        [&] { return codecbox_destroy_video_decoder(fakeVideo) == -1; },
        [&] { return codecbox_decoder_video_frame(fakeVideo, bytes, 16, 1, 0, &yuv, nullptr) == -1; },
        [&] { return codecbox_create_audio_decoder(&adec) == nullptr; },
        [&] { return codecbox_destroy_audio_decoder(fakeAdec) == -1; },
        [&] { return codecbox_decoder_audio_frame(fakeAdec, bytes, 160, 0, &audio) == -1; },
        [&] { return codecbox_create_audio_encoder(&aenc) == nullptr; },
        [&] { return codecbox_destroy_audio_encoder(fakeAenc) == -1; },
        [&] { return codecbox_encoder_audio_frame(fakeAenc, bytes, 640, 0, &audio) == -1; },
        [&] { return codecbox_release() == -1; },
    };
    int index = 0;
    for (const auto &call : calls) {
        // Names the failing entry by its position from 0, so 9 is codecbox_release.
        SCOPED_TRACE(index++);
        log.clear();
        EXPECT_TRUE(call());
        // Clearing the log before each call makes this count belong to that call alone. It is an
        // ASSERT because the next check reads element 0.
        ASSERT_EQ(1u, log.lines().size());
        EXPECT_NE(std::string::npos, log.lines()[0].find("refused: codec box is not initialized"));
    }
}
