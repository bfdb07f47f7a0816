// Usage: codecbox_decode_bench [frames, default 250] [runs, default 7]
//
// Makes a 1920x1080 H.264 Annex-B clip (no B-frames, as a camera sends) with
// the ffmpeg command and cuts it into access units in memory. Then, in this
// process and on the same units, both sides do the same work: one access
// unit in, one picture out, converted to packed RGB24 with bicubic
// filtering; once through codecbox (one call per unit), once through
// libavcodec and libswscale called directly with the decoder settings
// codecbox uses. The runs alternate between the two (and which goes first),
// so that a busy machine weighs on both alike. Prints frames per second of
// each side and the ratio of each run, as min / median / max.
#include "bench_stats.h"
#include "codecbox.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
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

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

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
    const _tag_vdec_param_s param{CODEC_TYPE_H264, kWidth, kHeight, "none"};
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

// The same work with libavcodec and libswscale called directly: the decoder
// opened as codecbox opens it, one packet in and one frame out per unit,
// the picture converted into packed RGB24 rows.
double libavcodecPass(const std::vector<Bytes> &units, int *pictures)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    uint8_t *rgb[4] = {};
    int rgbLinesizes[4] = {};
    SwsContext *scaler = nullptr;
    double fps = 0;
    *pictures = 0;
    if (context && frame && packet) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_LOW_DELAY;
        context->flags2 |= AV_CODEC_FLAG2_FAST;
    }
    if (context && frame && packet && avcodec_open2(context, codec, nullptr) == 0 &&
        av_image_alloc(rgb, rgbLinesizes, kWidth, kHeight, AV_PIX_FMT_RGB24, 1) >= 0) {
        const auto start = Clock::now();
        for (size_t i = 0; i < units.size(); ++i) {
            packet->data = const_cast<uint8_t *>(units[i].data());
            packet->size = static_cast<int>(units[i].size());
            packet->pts = packet->dts = static_cast<int64_t>(i);
            if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0)
                continue;
            if (!scaler)
                scaler =
                    sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (scaler && sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rgb, rgbLinesizes) > 0)
                ++*pictures;
        }
        fps = *pictures / secondsSince(start);
    }
    packet->data = nullptr;
    packet->size = 0;
    sws_freeContext(scaler);
    av_freep(&rgb[0]);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return fps;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::printf("usage: codecbox_decode_bench [frames, default 250] [runs, default 7]\n");
        return 0;
    }
    const int frames = argc > 1 ? std::atoi(argv[1]) : 250;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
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
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    codecbox_init();
    std::vector<double> ours, direct, ratios;
    int ourPictures = 0;
    int directPictures = 0;
    for (int r = 0; r < runs; ++r) {
        double a = 0;
        double b = 0;
        if (r % 2 == 0) {
            a = codecboxPass(units, &ourPictures);
            b = libavcodecPass(units, &directPictures);
        } else {
            b = libavcodecPass(units, &directPictures);
            a = codecboxPass(units, &ourPictures);
        }
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "codecbox_decode_bench: run %d failed (codecbox %.1f, libavcodec %.1f frames/s)\n",
                         r + 1, a, b);
            return 1;
        }
        ours.push_back(a);
        direct.push_back(b);
        ratios.push_back(a / b);
    }
    codecbox_release();

    std::printf("1920x1080 H.264, %d access units decoded to packed RGB24 (bicubic), %d interleaved runs\n",
                static_cast<int>(units.size()), runs);
    bench::printSpread("codecbox (one call per unit)   ", ours, "frames/s", "%.1f");
    bench::printSpread("libavcodec + libswscale direct ", direct, "frames/s", "%.1f");
    bench::printSpread("ratio codecbox / direct, per run", ratios, "");
    return ourPictures == frames && directPictures == frames ? 0 : 1;
}
