#pragma once
// Media made by the ffmpeg command at test time, in a temporary folder that
// lives until the test program ends, and helpers to cut it into the units a
// camera sends. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace codecbox_test
{

using Bytes = std::vector<uint8_t>;

// The folder all clips of this process go to.
const std::string &clipDir();

// Runs the ffmpeg command with `arguments` (quiet, no prompts); true on exit 0.
bool runFfmpeg(const std::string &arguments);

Bytes readFile(const std::string &path);
void writeFile(const std::string &path, const Bytes &bytes);

enum class VideoCodec { H264, H265 };

struct VideoClipShape {
    VideoCodec codec = VideoCodec::H264;
    int width = 320;
    int height = 240;
    int frames = 10;
    std::string pixelFormat = "yuv420p";
    std::string source = "testsrc"; // lavfi source name
};

// An Annex-B elementary stream without B-frames (a camera's), or "" when
// ffmpeg failed. Clips are cached by their parameters.
std::string makeVideoClip(const VideoClipShape &shape);

// The clip decoded by ffmpeg itself to packed RGB24, all frames back to back.
Bytes referenceRgb(const std::string &clipPath);

// The stream cut into access units (one picture each), as FFmpeg's parser
// cuts it.
std::vector<Bytes> splitAccessUnits(const Bytes &stream, VideoCodec codec);

// The stream cut at every start code into NAL units, start codes kept.
std::vector<Bytes> splitNalUnits(const Bytes &stream);

// Peak sample difference between two RGB images of the same size, and the
// mean absolute difference over all bytes.
struct ImageDifference {
    int peak = 0;
    double mean = 0;
};
ImageDifference compareRgb(const uint8_t *actual, int linesize, const uint8_t *expected, int width, int height);

// Bytes the process has allocated now (sanitizer allocator or malloc).
std::size_t allocatedBytes();

} // namespace codecbox_test
