// Whole files through the C interface from clips the ffmpeg command makes:
// ffprobe must read the streams, frame counts and durations back, ffmpeg
// must decode them without an error, and the decoder configuration records
// must agree with the ones ffmpeg's own muxer writes for the same stream.
#include <gtest/gtest.h>

#include <string>

#include "codecbox.h"
#include "mp4_box_reader.h"
#include "mp4_clips.h"

namespace
{

constexpr int kFrames = 50;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint64_t kFirstPts = 1234567; // the camera's clock, not zero
constexpr uint32_t kAudioChunk = 320;   // 40 ms of 8 kHz G.711

class Mp4ClipTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { codecbox_init(); }
    Mp4ScratchDir dir_;
};

struct ClipCase {
    Mp4ClipRecipe recipe;
    const char *audio; // "alaw", "mulaw" or nullptr
    bool audioFirst;
    const char *codecName;
    const char *profile;
    const char *pixFmt;
};

// Cameras send no B-frames: every sample is presented when it is decoded.
const ClipCase kClipCases[] = {
    {{"h264-main", false, "-c:v libx264 -preset veryfast -profile:v main -g 25 -bf 0"},
     "alaw",
     false,
     "h264",
     "Main",
     "yuv420p"},
    // Several slices per picture: three-byte start codes, more than 8 NAL units in a key frame.
    {{"h264-high-slices", false, "-c:v libx264 -preset veryfast -profile:v high -g 25 -bf 0 -x264-params slices=9"},
     nullptr,
     false,
     "h264",
     "High",
     "yuv420p"},
    {{"h264-baseline", false, "-c:v libx264 -preset ultrafast -g 25 -bf 0"},
     "mulaw",
     true,
     "h264",
     "Constrained Baseline",
     "yuv420p"},
    {{"hevc", true, "-c:v libx265 -g 25 -bf 0 -x265-params log-level=error"}, "alaw", true, "hevc", "Main", "yuv420p"},
    {{"hevc-main10", true, "-c:v libx265 -pix_fmt yuv420p10le -g 25 -bf 0 -x265-params log-level=error"},
     nullptr,
     false,
     "hevc",
     "Main 10",
     "yuv420p10le"},
};

// Writes the clip's access units (and audio chunks of 40 ms, interleaved) to `path`.
void writeFile(const ClipCase &c, const std::vector<Mp4AccessUnit> &units, const std::vector<uint8_t> &audio,
               const std::string &path)
{
    _tag_mp4_video_param_s video{c.recipe.hevc ? CODEC_TYPE_H265 : CODEC_TYPE_H264, kWidth, kHeight};
    _tag_mp4_audio_param_s sound{c.audio && std::string(c.audio) == "alaw" ? CODEC_TYPE_G711A : CODEC_TYPE_G711U, 8000,
                                 16, 1};
    codecbox_mp4_t *file = codecbox_create_mp4_file(path.c_str(), &video, c.audio ? &sound : nullptr);
    ASSERT_NE(file, nullptr);
    size_t audioAt = 0;
    auto writeAudio = [&](uint64_t pts) {
        if (!c.audio || audioAt + kAudioChunk > audio.size())
            return;
        ASSERT_EQ(codecbox_write_mp4_audio(file, audio.data() + audioAt, kAudioChunk, pts), 0);
        audioAt += kAudioChunk;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        uint64_t pts = kFirstPts + 40 * i;
        if (c.audioFirst)
            writeAudio(pts);
        ASSERT_EQ(codecbox_write_mp4_video(file, units[i].bytes.data(), static_cast<uint32_t>(units[i].bytes.size()),
                                           pts, units[i].key ? 1 : 0),
                  0)
            << "frame " << i;
        if (!c.audioFirst)
            writeAudio(pts);
    }
    codecbox_close_mp4_file(file);
}

// The payload of the first video sample entry's configuration box.
std::vector<uint8_t> configRecord(const std::string &path, const char *type)
{
    std::vector<uint8_t> bytes = mp4_read_file(path);
    Mp4Box root = mp4_read_root(bytes);
    const Mp4Box *moov = root.find("moov");
    if (!moov)
        return {};
    for (const Mp4Box *trak : moov->all("trak")) {
        const Mp4Box *stsd = trak->find("mdia/minf/stbl/stsd");
        if (!stsd)
            continue;
        // stsd header 16, then the sample entry: 86 bytes before its boxes.
        uint64_t config = stsd->offset + 16 + 86;
        if (config + 8 > bytes.size() || std::string(bytes.begin() + static_cast<ptrdiff_t>(config + 4),
                                                     bytes.begin() + static_cast<ptrdiff_t>(config + 8)) != type)
            continue;
        uint32_t size = mp4_be32(bytes, config);
        return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(config + 8),
                                    bytes.begin() + static_cast<ptrdiff_t>(config + size));
    }
    return {};
}

TEST_F(Mp4ClipTest, FilesFromEncodedClipsPlay)
{
    for (const ClipCase &c : kClipCases) {
        SCOPED_TRACE(c.recipe.name);
        std::string clip = dir_.path(c.recipe.name + (c.recipe.hevc ? ".hevc" : ".h264"));
        ASSERT_TRUE(mp4_make_video_clip(c.recipe, kWidth, kHeight, kFrames, clip));
        std::vector<Mp4AccessUnit> units = mp4_split_access_units(mp4_read_file(clip), c.recipe.hevc);
        ASSERT_EQ(units.size(), static_cast<size_t>(kFrames));
        ASSERT_TRUE(units[0].key);
        std::vector<uint8_t> audio;
        if (c.audio) {
            std::string raw = dir_.path(c.recipe.name + "." + c.audio);
            ASSERT_TRUE(mp4_make_g711_clip(c.audio, 2, raw));
            audio = mp4_read_file(raw);
            ASSERT_EQ(audio.size(), 16000u);
        }
        std::string mp4 = dir_.path(c.recipe.name + ".mp4");
        writeFile(c, units, audio, mp4);

        auto streams = mp4_probe_streams(mp4);
        ASSERT_EQ(streams.size(), c.audio ? 2u : 1u);
        // Tracks are numbered as their first samples came.
        size_t videoIndex = c.audio && c.audioFirst ? 1 : 0;
        auto &v = streams[videoIndex];
        EXPECT_EQ(v["codec_name"], c.codecName);
        EXPECT_EQ(v["profile"], c.profile);
        EXPECT_EQ(v["pix_fmt"], c.pixFmt);
        EXPECT_EQ(v["width"], std::to_string(kWidth));
        EXPECT_EQ(v["height"], std::to_string(kHeight));
        EXPECT_EQ(v["nb_read_frames"], std::to_string(kFrames));
        EXPECT_EQ(v["nb_frames"], std::to_string(kFrames));
        // 49 steps of 40 ms, plus a quarter of the last step and three quarters of the mean one.
        EXPECT_EQ(v["duration"], "2.000000");
        if (c.audio) {
            auto &a = streams[1 - videoIndex];
            EXPECT_EQ(a["codec_name"], std::string("pcm_") + c.audio);
            EXPECT_EQ(a["sample_rate"], "8000");
            EXPECT_EQ(a["channels"], "1");
            EXPECT_EQ(a["nb_frames"], "50");
            EXPECT_EQ(a["duration"], "2.000000");
        }
        EXPECT_EQ(mp4_probe_format(mp4)["duration"], "2.000000");
        // The level the decoder reads from the stream is the record's.
        std::vector<uint8_t> record = configRecord(mp4, c.recipe.hevc ? "hvcC" : "avcC");
        ASSERT_GE(record.size(), 13u);
        EXPECT_EQ(v["level"], std::to_string(c.recipe.hevc ? record[12] : record[3]));
        EXPECT_EQ(mp4_decode_errors(mp4), "");
    }
}

// ffmpeg's own muxer writes the same stream with its records: the fields
// read from the parameter sets must agree.
TEST_F(Mp4ClipTest, ConfigurationRecordsAgreeWithFfmpegs)
{
    for (const ClipCase &c : kClipCases) {
        SCOPED_TRACE(c.recipe.name);
        std::string clip = dir_.path(c.recipe.name + (c.recipe.hevc ? ".hevc" : ".h264"));
        ASSERT_TRUE(mp4_make_video_clip(c.recipe, kWidth, kHeight, 5, clip));
        std::vector<Mp4AccessUnit> units = mp4_split_access_units(mp4_read_file(clip), c.recipe.hevc);
        ASSERT_FALSE(units.empty());
        std::string ours = dir_.path(c.recipe.name + ".mp4");
        ClipCase videoOnly = c;
        videoOnly.audio = nullptr;
        writeFile(videoOnly, units, {}, ours);
        std::string theirs = dir_.path(c.recipe.name + "-ffmpeg.mp4");
        ASSERT_TRUE(mp4_run("ffmpeg -nostdin -hide_banner -loglevel error -y -i " + mp4_quote(clip) +
                            " -c copy -tag:v " + (c.recipe.hevc ? "hvc1 " : "avc1 ") + mp4_quote(theirs) + " 2>&1"));
        const char *type = c.recipe.hevc ? "hvcC" : "avcC";
        std::vector<uint8_t> mine = configRecord(ours, type);
        std::vector<uint8_t> reference = configRecord(theirs, type);
        ASSERT_GE(mine.size(), 23u);
        ASSERT_GE(reference.size(), 23u);
        if (!c.recipe.hevc) {
            EXPECT_EQ(mine, reference);
            continue;
        }
        // Profile, tier, compatibility and constraint flags, level.
        EXPECT_EQ(std::vector<uint8_t>(mine.begin() + 1, mine.begin() + 13),
                  std::vector<uint8_t>(reference.begin() + 1, reference.begin() + 13));
        // Chroma format and bit depths.
        EXPECT_EQ(std::vector<uint8_t>(mine.begin() + 16, mine.begin() + 19),
                  std::vector<uint8_t>(reference.begin() + 16, reference.begin() + 19));
        // Temporal layers, nesting and length size (ffmpeg also guesses constantFrameRate).
        EXPECT_EQ(mine[21] & 0x3F, reference[21] & 0x3F);
        // The parameter-set arrays.
        EXPECT_EQ(std::vector<uint8_t>(mine.begin() + 22, mine.end()),
                  std::vector<uint8_t>(reference.begin() + 22, reference.end()));
    }
}

// A camera's audio may start before its video or after it: each track
// keeps its place on the file's timeline, which starts at the earliest
// sample.
TEST_F(Mp4ClipTest, TracksKeepTheirStartOnTheTimeline)
{
    const Mp4ClipRecipe recipe{"h264-offsets", false, "-c:v libx264 -preset ultrafast -g 25 -bf 0"};
    std::string clip = dir_.path("offsets.h264");
    ASSERT_TRUE(mp4_make_video_clip(recipe, kWidth, kHeight, kFrames, clip));
    std::vector<Mp4AccessUnit> units = mp4_split_access_units(mp4_read_file(clip), false);
    ASSERT_EQ(units.size(), static_cast<size_t>(kFrames));
    std::string raw = dir_.path("offsets.alaw");
    ASSERT_TRUE(mp4_make_g711_clip("alaw", 2, raw));
    std::vector<uint8_t> audio = mp4_read_file(raw);

    struct Case {
        const char *name;
        int64_t audioShiftMs; // audio's first sample after the video's first
        const char *videoStart;
        const char *audioStart;
        const char *fileDuration;
    };
    const Case cases[] = {
        {"together", 0, "0.000000", "0.000000", "2.000000"},
        {"audio 480 ms early", -480, "0.480000", "0.000000", "2.480000"},
        {"audio 320 ms late", 320, "0.000000", "0.320000", "2.320000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.path(std::string("offsets-") + std::to_string(c.audioShiftMs) + ".mp4");
        _tag_mp4_video_param_s video{CODEC_TYPE_H264, kWidth, kHeight};
        _tag_mp4_audio_param_s sound{CODEC_TYPE_G711A, 8000, 16, 1};
        codecbox_mp4_t *file = codecbox_create_mp4_file(path.c_str(), &video, &sound);
        ASSERT_NE(file, nullptr);
        // Both streams in the order of their times, 40 ms per frame and chunk.
        size_t frame = 0;
        size_t chunk = 0;
        const size_t chunks = audio.size() / kAudioChunk;
        while (frame < units.size() || chunk < chunks) {
            const int64_t videoTime = 40 * static_cast<int64_t>(frame);
            const int64_t audioTime = c.audioShiftMs + 40 * static_cast<int64_t>(chunk);
            if (frame < units.size() && (chunk == chunks || videoTime <= audioTime)) {
                ASSERT_EQ(codecbox_write_mp4_video(file, units[frame].bytes.data(),
                                                   static_cast<uint32_t>(units[frame].bytes.size()),
                                                   static_cast<uint64_t>(static_cast<int64_t>(kFirstPts) + videoTime),
                                                   units[frame].key ? 1 : 0),
                          0);
                ++frame;
            } else {
                ASSERT_EQ(codecbox_write_mp4_audio(file, audio.data() + chunk * kAudioChunk, kAudioChunk,
                                                   static_cast<uint64_t>(static_cast<int64_t>(kFirstPts) + audioTime)),
                          0);
                ++chunk;
            }
        }
        codecbox_close_mp4_file(file);

        auto streams = mp4_probe_streams(path);
        ASSERT_EQ(streams.size(), 2u);
        auto &v = streams[streams[0]["codec_type"] == "video" ? 0 : 1];
        auto &a = streams[streams[0]["codec_type"] == "video" ? 1 : 0];
        EXPECT_EQ(v["start_time"], c.videoStart);
        EXPECT_EQ(a["start_time"], c.audioStart);
        // Each track still lasts what it holds.
        EXPECT_EQ(v["nb_read_frames"], std::to_string(kFrames));
        EXPECT_EQ(a["nb_frames"], "50");
        EXPECT_EQ(mp4_probe_format(path)["duration"], c.fileDuration);
        EXPECT_EQ(mp4_decode_errors(path), "");
    }
}

} // namespace
