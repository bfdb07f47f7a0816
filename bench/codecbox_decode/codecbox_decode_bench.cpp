// Usage: codecbox_decode_bench [frames, default 250] [runs, default 3]
//
// Makes a 1920x1080 H.264 Annex-B clip (no B-frames, as a camera sends) with
// the ffmpeg command, cuts it into access units, and decodes every unit to
// RGB24 through codecbox, one call per unit. Beside it, on the same clip in
// the same run: `ffmpeg -threads 1 -i CLIP -pix_fmt rgb24 -f null -`, timed
// as a whole (process start and demuxing included). Prints frames per second
// of both, best of the runs, and their ratio.
#include "codecbox.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

std::vector<Bytes> accessUnits(const Bytes &stream)
{
    std::vector<Bytes> units;
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    Bytes padded(stream);
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t *data = padded.data();
    int remaining = static_cast<int>(stream.size());
    while (parser && context) {
        uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, context, &out, &outSize, remaining ? data : nullptr, remaining,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            units.emplace_back(out, out + outSize);
        if (remaining == 0 || used < 0)
            break;
        data += used;
        remaining -= used;
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return units;
}

// Frames per second of one pass through codecbox, or 0 on failure.
double codecboxPass(const std::vector<Bytes> &units, int *pictures)
{
    const _tag_vdec_param_s param{CODEC_TYPE_H264, 1920, 1080, "none"};
    codecbox_vdec_t *decoder = codecbox_create_video_decoder(&param);
    if (!decoder)
        return 0;
    *pictures = 0;
    const auto start = Clock::now();
    for (size_t i = 0; i < units.size(); ++i) {
        _tag_yuv_frame_s yuv{};
        _tag_rgb_frame_s rgb{};
        if (codecbox_decoder_video_frame(decoder, units[i].data(), static_cast<uint32_t>(units[i].size()), 0, i, &yuv,
                                         &rgb) == 0 &&
            rgb.data)
            ++*pictures;
    }
    const double seconds = secondsSince(start);
    codecbox_destroy_video_decoder(decoder);
    return *pictures / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::printf("usage: codecbox_decode_bench [frames, default 250] [runs, default 3]\n");
        return 0;
    }
    const int frames = argc > 1 ? std::atoi(argv[1]) : 250;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (frames < 1 || frames > 100000) {
        std::fprintf(stderr, "codecbox_decode_bench: bad frame count \"%s\"\n", argv[1]);
        return 2;
    }
    if (runs < 1 || runs > 100) {
        std::fprintf(stderr, "codecbox_decode_bench: bad run count \"%s\"\n", argv[2]);
        return 2;
    }

    char pattern[] = "/tmp/codecbox-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const std::string clip = folder + "/clip.264";
    if (!run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
             std::to_string(frames) +
             " -pix_fmt yuv420p -c:v libx264 -preset veryfast -bf 0 -g 50 -bsf:v h264_mp4toannexb -f h264 " + clip)) {
        std::fprintf(stderr, "codecbox_decode_bench: ffmpeg could not make the clip\n");
        return 1;
    }
    std::ifstream in(clip, std::ios::binary);
    const Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Bytes> units = accessUnits(stream);

    codecbox_init();
    const std::string ffmpegCommand =
        "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i " + clip + " -pix_fmt rgb24 -f null -";
    double bestCodecbox = 0;
    double bestFfmpeg = 0;
    int pictures = 0;
    for (int r = 0; r < runs; ++r) {
        const double fps = codecboxPass(units, &pictures);
        if (fps > bestCodecbox)
            bestCodecbox = fps;
        const auto start = Clock::now();
        if (!run(ffmpegCommand)) {
            std::fprintf(stderr, "codecbox_decode_bench: ffmpeg failed to decode the clip\n");
            return 1;
        }
        const double ffmpegFps = frames / secondsSince(start);
        if (ffmpegFps > bestFfmpeg)
            bestFfmpeg = ffmpegFps;
    }
    codecbox_release();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    std::printf("1920x1080 H.264, %d access units, %d pictures to RGB24, best of %d runs\n",
                static_cast<int>(units.size()), pictures, runs);
    std::printf("  codecbox (one call per unit): %8.1f frames/s\n", bestCodecbox);
    std::printf("  ffmpeg -threads 1 -pix_fmt rgb24 -f null: %8.1f frames/s\n", bestFfmpeg);
    std::printf("  ratio codecbox / ffmpeg: %.3f\n", bestFfmpeg > 0 ? bestCodecbox / bestFfmpeg : 0.0);
    return pictures == frames ? 0 : 1;
}
