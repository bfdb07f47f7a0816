// G.711 decoding and encoding against the ffmpeg command's pcm_alaw and
// pcm_mulaw, a short block padded with silence, a long one refused, the
// decoder's buffer growing for a larger packet, and flat memory over many
// calls.

#include "codecbox.h"
#include "codecbox_clips.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using namespace codecbox_test;

namespace
{

// Compares G.711 output with that of the ffmpeg command byte for byte, and also checks refusal of
// oversized input and memory growth. A generated tone is cached as PCM, passed through scratch
// files for ffmpeg to encode or decode, and fed in blocks through a codecbox handle. The fixture
// initialises the library before each test, holds at most one decoder and one encoder, and
// destroys them afterwards. An output record points into its handle's buffer, so bytes to be kept
// are copied before the next call on that handle.
struct Law {
    int32_t codec;
    const char *format; // ffmpeg's raw format and codec suffix
};
const Law kLaws[] = {{CODEC_TYPE_G711A, "alaw"}, {CODEC_TYPE_G711U, "mulaw"}};

struct Layout {
    int rate;
    int channels;
};
// The stereo entry exposes size arithmetic that forgets the channel count: one encoder frame is
// 640 bytes for the first layout and 2560 for the second.
const Layout kLayouts[] = {{8000, 1}, {16000, 2}};

std::string traceName(const Law &law, const Layout &layout)
{
    return std::string(law.format) + " " + std::to_string(layout.rate) + " Hz " + std::to_string(layout.channels) +
           " ch";
}

// Two seconds of a tone as 16-bit PCM, made by ffmpeg.
Bytes tonePcm(const Layout &layout)
{
    // Keyed by a pair because Layout has no ordering of its own. A failed ffmpeg run returns
    // before anything is stored, so a later call tries again.
    static std::map<std::pair<int, int>, Bytes> made;
    const auto key = std::make_pair(layout.rate, layout.channels);
    if (made.count(key))
        return made[key];
    const std::string path =
        clipDir() + "/tone_" + std::to_string(layout.rate) + "_" + std::to_string(layout.channels) + ".s16";
    if (!runFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(layout.rate) + ":duration=2 -ac " +
                   std::to_string(layout.channels) + " -f s16le " + path))
        return {};
    return made[key] = readFile(path);
}

// `pcm` encoded by ffmpeg's own G.711 encoder.
Bytes ffmpegEncode(const Bytes &pcm, const Law &law, const Layout &layout)
{
    // The scratch names are the same on each call, which works because the result is read into
    // memory before returning.
    const std::string in = clipDir() + "/in.s16";
    const std::string out = clipDir() + "/out." + law.format;
    writeFile(in, pcm);
    // Raw PCM has no header, so rate and channel count must come before -i, where they describe
    // the input.
    if (!runFfmpeg("-f s16le -ar " + std::to_string(layout.rate) + " -ac " + std::to_string(layout.channels) + " -i " +
                   in + " -c:a pcm_" + law.format + " -f " + law.format + " " + out))
        return {};
    return readFile(out);
}

// `g711` decoded by ffmpeg's own G.711 decoder.
Bytes ffmpegDecode(const Bytes &g711, const Law &law, const Layout &layout)
{
    const std::string in = clipDir() + "/in." + law.format;
    const std::string out = clipDir() + "/out.s16";
    writeFile(in, g711);
    if (!runFfmpeg("-f " + std::string(law.format) + " -ar " + std::to_string(layout.rate) + " -ac " +
                   std::to_string(layout.channels) + " -i " + in + " -f s16le " + out))
        return {};
    return readFile(out);
}

// Googletest builds a new fixture object for each test, so handles and captured log lines are not
// shared between tests.
class CodecboxAudio : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, codecbox_init()); }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test body early; a handle that was never opened, or
        // whose creation failed, is null and skipped.
        if (decoder_) {
            EXPECT_EQ(0, codecbox_destroy_audio_decoder(decoder_));
        }
        if (encoder_) {
            EXPECT_EQ(0, codecbox_destroy_audio_encoder(encoder_));
        }
    }

    codecbox_adec_t *openDecoder(int32_t codec, const Layout &layout)
    {
        // Lets a test reopen inside its loop over laws and layouts without leaking the previous
        // handle. If creation fails, decoder_ becomes null, so the old handle is not destroyed
        // twice.
        if (decoder_)
            codecbox_destroy_audio_decoder(decoder_);
        const _tag_adec_param_s param{codec, layout.rate, 16, layout.channels};
        decoder_ = codecbox_create_audio_decoder(&param);
        return decoder_;
    }

    codecbox_aenc_t *openEncoder(int32_t codec, const Layout &layout)
    {
        if (encoder_)
            codecbox_destroy_audio_encoder(encoder_);
        const _tag_aenc_param_s param{codec, layout.rate, 16, layout.channels};
        encoder_ = codecbox_create_audio_encoder(&param);
        return encoder_;
    }

    int32_t encode(const uint8_t *pcm, size_t len, uint64_t pts, _tag_audio_frame_s *out)
    {
        return codecbox_encoder_audio_frame(encoder_, pcm, static_cast<uint32_t>(len), pts, out);
    }

    codecbox_adec_t *decoder_ = nullptr;
    codecbox_aenc_t *encoder_ = nullptr;
    CodecboxLogCapture log_;
};

// Bytes of PCM in one encoder frame: rate * 2 / 50 samples per channel.
size_t frameBytes(const Layout &layout)
{
    // Multiplies before dividing, so the integer division truncates only once: 11025 Hz gives 441
    // samples, while dividing first would give 440. For 8000 Hz mono, 320 samples of 2 bytes make
    // 640 bytes.
    return static_cast<size_t>(layout.rate * 2 / 50) * layout.channels * 2;
}

} // namespace

TEST_F(CodecboxAudio, EncodingMatchesFfmpeg)
{
    for (const Law &law : kLaws) {
        for (const Layout &layout : kLayouts) {
            SCOPED_TRACE(traceName(law, layout));
            const Bytes pcm = tonePcm(layout);
            const size_t block = frameBytes(layout);
            // The loop below always passes a full block, so a remainder would make the last call
            // read past the end of pcm. Here 32000 / 640 and 128000 / 2560 both give 50 frames.
            ASSERT_EQ(0u, pcm.size() % block); // two seconds are whole frames
            const Bytes expected = ffmpegEncode(pcm, law, layout);
            ASSERT_EQ(pcm.size() / 2, expected.size());

            ASSERT_NE(nullptr, openEncoder(law.codec, layout));
            Bytes encoded;
            for (size_t offset = 0; offset < pcm.size(); offset += block) {
                _tag_audio_frame_s out{};
                ASSERT_EQ(0, encode(pcm.data() + offset, block, offset, &out));
                ASSERT_EQ(block / 2, out.size);
                EXPECT_EQ(offset, out.pts);
                encoded.insert(encoded.end(), out.data, out.data + out.size);
            }
            EXPECT_EQ(expected, encoded);
        }
    }
    // Matching bytes alone would not reveal an error logged along the way.
    EXPECT_EQ(0, log_.count("[ERROR]"));
}

TEST_F(CodecboxAudio, DecodingMatchesFfmpeg)
{
    for (const Law &law : kLaws) {
        for (const Layout &layout : kLayouts) {
            SCOPED_TRACE(traceName(law, layout));
            const Bytes g711 = ffmpegEncode(tonePcm(layout), law, layout);
            const Bytes expected = ffmpegDecode(g711, law, layout);
            ASSERT_EQ(g711.size() * 2, expected.size());

            ASSERT_NE(nullptr, openDecoder(law.codec, layout));
            // 20 ms packets, as a camera sends them.
            const size_t packet = static_cast<size_t>(layout.rate / 50) * layout.channels;
            Bytes decoded;
            for (size_t offset = 0; offset < g711.size(); offset += packet) {
                _tag_audio_frame_s out{};
                // Shortens the last packet when the data does not divide evenly, keeping the read
                // inside g711.
                const size_t len = std::min(packet, g711.size() - offset);
                ASSERT_EQ(0, codecbox_decoder_audio_frame(decoder_, g711.data() + offset, static_cast<uint32_t>(len),
                                                          offset + 5, &out));
                ASSERT_EQ(len * 2, out.size);
                // The shift by 5 makes even the first pts nonzero, so a record left zeroed cannot
                // pass.
                EXPECT_EQ(offset + 5, out.pts);
                decoded.insert(decoded.end(), out.data, out.data + out.size);
            }
            EXPECT_EQ(expected, decoded);
        }
    }
    EXPECT_EQ(0, log_.count("[ERROR]"));
}

TEST_F(CodecboxAudio, ShortBlockIsPaddedWithSilence)
{
    const Layout layout{8000, 1};
    for (const Law &law : kLaws) {
        SCOPED_TRACE(law.format);
        const Bytes pcm = tonePcm(layout);
        ASSERT_NE(nullptr, openEncoder(law.codec, layout));
        _tag_audio_frame_s out{};
        // Samples left over from this block would show up in the padding of the next, shorter one.
        ASSERT_EQ(0, encode(pcm.data(), 640, 0, &out)); // a loud block first
        ASSERT_EQ(0, encode(pcm.data() + 640, 200, 1, &out));
        ASSERT_EQ(320u, out.size); // still one whole frame
        const Bytes shortBlock(out.data, out.data + out.size);

        Bytes padded(pcm.begin() + 640, pcm.begin() + 840);
        // The 200 bytes hold 100 samples; 440 zero bytes add 220 silent ones, giving the 320
        // samples of a whole frame.
        padded.resize(640, 0);
        const Bytes expected = ffmpegEncode(padded, law, layout);
        EXPECT_EQ(expected, shortBlock);
    }
}

TEST_F(CodecboxAudio, BlockLongerThanAFrameIsRefused)
{
    const Layout layout{8000, 1};
    // One 16-bit sample more than the 640-byte frame, the smallest excess in whole samples.
    const Bytes pcm(642, 0x10);
    ASSERT_NE(nullptr, openEncoder(CODEC_TYPE_G711U, layout));
    _tag_audio_frame_s out{};
    // A stale value, so the check for 0 below proves that a refused call clears the record too.
    out.size = 99;
    EXPECT_EQ(-1, encode(pcm.data(), 642, 0, &out));
    EXPECT_EQ(0u, out.size);
    EXPECT_EQ(nullptr, out.data);
    EXPECT_EQ(1, log_.count("pcm block of 642 bytes is longer than one frame of 640 bytes"));
    // The handle stays usable.
    EXPECT_EQ(0, encode(pcm.data(), 640, 0, &out));
    EXPECT_EQ(320u, out.size);
}

TEST_F(CodecboxAudio, DecoderBufferGrowsForALargerPacket)
{
    const Layout layout{8000, 1};
    for (const Law &law : kLaws) {
        SCOPED_TRACE(law.format);
        const Bytes g711 = ffmpegEncode(tonePcm(layout), law, layout);
        const Bytes expected = ffmpegDecode(g711, law, layout);
        ASSERT_NE(nullptr, openDecoder(law.codec, layout));
        // Small, large, small: each output is whole and correct.
        const size_t sizes[] = {160, 800, 80, 4000};
        size_t offset = 0;
        for (size_t len : sizes) {
            SCOPED_TRACE(len);
            _tag_audio_frame_s out{};
            ASSERT_EQ(
                0, codecbox_decoder_audio_frame(decoder_, g711.data() + offset, static_cast<uint32_t>(len), 1, &out));
            ASSERT_EQ(len * 2, out.size);
            // Each G.711 byte becomes two PCM bytes, so offsets double: the 80-byte packet at
            // offset 960 must equal expected bytes 1920 to 2080.
            EXPECT_EQ(Bytes(expected.begin() + static_cast<long>(offset * 2),
                            expected.begin() + static_cast<long>((offset + len) * 2)),
                      Bytes(out.data, out.data + out.size));
            offset += len;
        }
    }
}

TEST_F(CodecboxAudio, TenThousandCallsKeepMemoryFlat)
{
    const Layout layout{8000, 1};
    ASSERT_NE(nullptr, openEncoder(CODEC_TYPE_G711U, layout));
    ASSERT_NE(nullptr, openDecoder(CODEC_TYPE_G711U, layout));
    const Bytes pcm = tonePcm(layout);
    constexpr int kCalls = 10000;
    constexpr int kWarmUp = 100;
    std::size_t afterWarmUp = 0;
    for (int call = 0; call < kCalls; ++call) {
        _tag_audio_frame_s encoded{};
        _tag_audio_frame_s decoded{};
        // Cycles through the tone's 50 frames; the last starts at 31360 and ends exactly at its
        // 32000 bytes.
        const size_t offset = static_cast<size_t>(call % 50) * 640;
        ASSERT_EQ(0, encode(pcm.data() + offset, 640, static_cast<uint64_t>(call), &encoded));
        // The encoder's buffer is passed on without a copy, which is valid because no encoder call
        // comes in between.
        ASSERT_EQ(0, codecbox_decoder_audio_frame(decoder_, encoded.data, encoded.size, 0, &decoded));
        ASSERT_EQ(640u, decoded.size);
        // The baseline is taken after 101 calls, so buffers allocated on first use do not count as
        // growth.
        if (call == kWarmUp)
            afterWarmUp = allocatedBytes();
    }
    const std::size_t atEnd = allocatedBytes();
    // The 64 KiB allowance absorbs small variations but not a steady leak: 8 bytes in each of the
    // remaining 9899 calls would add 79192 bytes.
    EXPECT_LT(atEnd, afterWarmUp + 64 * 1024) << "grew from " << afterWarmUp << " to " << atEnd;
}
