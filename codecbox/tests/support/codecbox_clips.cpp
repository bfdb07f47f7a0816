/*
 * Builds test media by running ffmpeg through the shell, then reads the files back and cuts or
 * measures them. A clip's path serves as both file name and cache key, inside one folder that is
 * made on first use and removed at exit. The usual route is makeVideoClip, readFile,
 * splitAccessUnits, while referenceRgb decodes the same clip to give compareRgb its expected
 * pixels. Failures come back as empty strings or vectors, so callers must check before going on.
 */
#include "codecbox_clips.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes keep their own allocator; malloc's counters miss it.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#define CODECBOX_TEST_SANITIZER_ALLOCATOR 1
#endif

namespace codecbox_test
{
namespace
{

// Owns the temporary folder. mkdtemp replaces the X's with a unique suffix, so test programs
// running side by side do not overwrite each other's clips.
struct ClipFolder {
    ClipFolder()
    {
        char pattern[] = "/tmp/codecbox-test-XXXXXX";
        const char *made = mkdtemp(pattern);
        // The fallback puts clips straight into /tmp; the destructor tests for that value so that
        // it does not delete /tmp itself.
        path = made ? made : "/tmp";
    }
    ~ClipFolder()
    {
        if (path != "/tmp") {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

} // namespace

const std::string &clipDir()
{
    static ClipFolder folder;
    return folder.path;
}

bool runFfmpeg(const std::string &arguments)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string makeVideoClip(const VideoClipShape &shape)
{
    // Keyed by the full path. Failures are stored too, as "", so a clip ffmpeg could not make is
    // not tried again.
    static std::map<std::string, std::string> made;
    std::ostringstream name;
    // Every field of the shape goes into the name, or two different shapes would share a file: the
    // defaults give testsrc_h264_320x240_10_yuv420p.264.
    name << clipDir() << "/" << shape.source << "_" << (shape.codec == VideoCodec::H264 ? "h264" : "h265") << "_"
         << shape.width << "x" << shape.height << "_" << shape.frames << "_" << shape.pixelFormat
         << (shape.codec == VideoCodec::H264 ? ".264" : ".265");
    const std::string path = name.str();
    auto found = made.find(path);
    if (found != made.end())
        return found->second;

    std::ostringstream args;
    args << "-f lavfi -i " << shape.source << "=size=" << shape.width << "x" << shape.height << ":rate=25"
         << " -frames:v " << shape.frames << " -pix_fmt " << shape.pixelFormat;
    // Without B-frames pictures leave the decoder in stream order. Both branches set a key frame
    // interval of at most 25 frames.
    if (shape.codec == VideoCodec::H264)
        args << " -c:v libx264 -preset veryfast -bf 0 -g 25 -bsf:v h264_mp4toannexb -f h264 ";
    else
        args << " -c:v libx265 -preset veryfast -x265-params log-level=error:bframes=0:keyint=25 -f hevc ";
    args << path;
    const std::string result = runFfmpeg(args.str()) ? path : std::string();
    made[path] = result;
    return result;
}

Bytes referenceRgb(const std::string &clipPath)
{
    const std::string out = clipPath + ".rgb";
    if (!runFfmpeg("-i " + clipPath + " -pix_fmt rgb24 -f rawvideo " + out))
        return {};
    return readFile(out);
}

std::vector<Bytes> splitAccessUnits(const Bytes &stream, VideoCodec codec)
{
    std::vector<Bytes> units;
    const AVCodecID id = codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
    AVCodecParserContext *parser = av_parser_init(id);
    const AVCodec *decoder = avcodec_find_decoder(id);
    AVCodecContext *context = avcodec_alloc_context3(decoder);
    if (!parser || !context) {
        // Both functions accept null, so this frees whichever of the two was allocated.
        av_parser_close(parser);
        avcodec_free_context(&context);
        return units;
    }
    // The parser reads a little past its input: give it padded memory.
    Bytes padded(stream);
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t *data = padded.data();
    int remaining = static_cast<int>(stream.size());
    for (;;) {
        uint8_t *out = nullptr;
        int outSize = 0;
        // A unit's end is known only when the next one begins, so a call may take bytes and give
        // no unit. The output belongs to the parser or the input, hence the copy below.
        const int used =
            av_parser_parse2(parser, context, &out, &outSize, data, remaining, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        data += used;
        remaining -= used;
        if (outSize > 0)
            units.emplace_back(out, out + outSize);
        // A call with no bytes left already flushes; once it gives nothing more, the loop is done.
        if (remaining == 0 && used == 0 && outSize == 0)
            break;
        if (remaining == 0 && outSize == 0) {
            // Flush what the parser still holds.
            av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (outSize > 0)
                units.emplace_back(out, out + outSize);
            break;
        }
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return units;
}

std::vector<Bytes> splitNalUnits(const Bytes &stream)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= stream.size(); ++i) {
        // In 00 00 00 01 the match is at index 1, and the zero before it moves the start to 0.
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            // A four-byte start code begins one byte earlier.
            starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::vector<Bytes> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        // The last unit runs to the end of the stream. Bytes before the first start code belong to
        // no unit.
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        units.emplace_back(stream.begin() + static_cast<long>(starts[k]), stream.begin() + static_cast<long>(end));
    }
    return units;
}

ImageDifference compareRgb(const uint8_t *actual, int linesize, const uint8_t *expected, int width, int height)
{
    ImageDifference difference;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        // Actual rows may carry padding, so they step by linesize; expected rows are packed at
        // width * 3.
        const uint8_t *a = actual + static_cast<size_t>(y) * static_cast<size_t>(linesize);
        const uint8_t *e = expected + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width * 3; ++x) {
            const int d = std::abs(static_cast<int>(a[x]) - static_cast<int>(e[x]));
            if (d > difference.peak)
                difference.peak = d;
            sum += d;
        }
    }
    difference.mean = sum / (static_cast<double>(width) * height * 3);
    return difference;
}

std::size_t allocatedBytes()
{
#ifdef CODECBOX_TEST_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out blocks that malloc maps on their own, as it does for large buffers;
    // hblkhd adds them.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace codecbox_test
