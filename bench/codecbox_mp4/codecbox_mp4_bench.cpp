// MP4 writing speed: a 1080p H.264 stream (about 100 MB) with G.711 audio,
// made once by the ffmpeg command and cut into access units in memory. Both
// sides then write the same units and audio chunks from memory into an MP4
// file in this process, neither reading nor parsing the input: codecbox's
// MP4 functions, and libavformat's "mov" muxer (its "mp4" muxer refuses
// G.711) fed the same packets. The rounds alternate between the two; prints
// MB/s of each and the ratio of each round as min / median / max.
//
//   codecbox_mp4_bench [--seconds N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "bench_stats.h"
#include "codecbox.h"
#include "mp4_clips.h"

namespace
{

using Clock = std::chrono::steady_clock;

// 8000 samples per second at one byte each make 320 bytes in 40 ms, the length of one frame at 25
// frames per second.
constexpr uint32_t kAudioChunk = 320; // 40 ms of 8 kHz G.711

struct Options {
    int seconds = 20;
    int rounds = 7;
};

void usage(FILE *out)
{
    fprintf(out, "usage: codecbox_mp4_bench [--seconds N (1-120, default 20)] [--rounds N (1-20, default 7)]\n");
}

// Accepts only a whole decimal number within low and high. A number too large for long comes back
// from strtol as the largest long and so fails the range test. value is left alone on failure.
bool parseInt(const char *text, int low, int high, int &value)
{
    char *end = nullptr;
    long parsed = strtol(text, &end, 10);
    if (!text[0] || *end || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One pass of codecbox: video at 25 frames per second, 40 ms of audio after each frame.
double writeWithCodecbox(const std::vector<Mp4AccessUnit> &units, const std::vector<uint8_t> &audio,
                         const std::string &path)
{
    _tag_mp4_video_param_s video{CODEC_TYPE_H264, 1920, 1080};
    _tag_mp4_audio_param_s sound{CODEC_TYPE_G711A, 8000, 16, 1};
    // The clock covers creating and closing the file as well as the writes, and the libavformat
    // pass is timed the same way, so what either side defers to its close is counted.
    Clock::time_point start = Clock::now();
    codecbox_mp4_t *file = codecbox_create_mp4_file(path.c_str(), &video, &sound);
    if (!file)
        return -1;
    size_t audioAt = 0;
    bool ok = true;
    for (size_t i = 0; i < units.size() && ok; ++i) {
        // Timestamps are in milliseconds: frame 25 gets 1000.
        uint64_t pts = 40 * i;
        ok = codecbox_write_mp4_video(file, units[i].bytes.data(), static_cast<uint32_t>(units[i].bytes.size()), pts,
                                      units[i].key) == 0;
        // Only whole chunks are written. Once less than 320 bytes remain, the video goes on alone;
        // the other pass uses the same test, so both write the same audio.
        if (ok && audioAt + kAudioChunk <= audio.size()) {
            ok = codecbox_write_mp4_audio(file, audio.data() + audioAt, kAudioChunk, pts) == 0;
            audioAt += kAudioChunk;
        }
    }
    // Closed after a failed write too, so that the handle is not leaked; the failure is kept in
    // ok.
    codecbox_close_mp4_file(file);
    double elapsed = secondsSince(start);
    return ok ? elapsed : -1;
}

// The same packets, in the same order, through libavformat's "mov" muxer.
double writeWithLibavformat(const std::vector<Mp4AccessUnit> &units, const std::vector<uint8_t> &audio,
                            const std::string &path)
{
    Clock::time_point start = Clock::now();
    AVFormatContext *output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) < 0 || !output)
        return -1;
    AVStream *video = avformat_new_stream(output, nullptr);
    AVStream *sound = avformat_new_stream(output, nullptr);
    bool ok = video && sound;
    if (ok) {
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_H264;
        video->codecpar->width = 1920;
        video->codecpar->height = 1080;
        // Only a request: avformat_write_header may choose another time base for the stream. The
        // packet times below are therefore rescaled to the stream's value as it stands after the
        // header.
        video->time_base = AVRational{1, 1000};
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->codec_id = AV_CODEC_ID_PCM_ALAW;
        sound->codecpar->sample_rate = 8000;
        av_channel_layout_default(&sound->codecpar->ch_layout, 1);
        sound->time_base = AVRational{1, 8000};
        ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
    }
    // One packet serves every write. It only borrows the bytes of units and audio and holds no
    // reference of its own, so nothing is copied here and the vectors must outlive the loop.
    AVPacket *packet = av_packet_alloc();
    ok = ok && packet;
    size_t audioAt = 0;
    const AVRational ms{1, 1000};
    for (size_t i = 0; i < units.size() && ok; ++i) {
        const int64_t pts = 40 * static_cast<int64_t>(i);
        packet->data = const_cast<uint8_t *>(units[i].bytes.data());
        packet->size = static_cast<int>(units[i].bytes.size());
        packet->stream_index = video->index;
        // Decoding and display time are equal because the clip is encoded without B-frames.
        packet->pts = packet->dts = av_rescale_q(pts, ms, video->time_base);
        packet->flags = units[i].key ? AV_PKT_FLAG_KEY : 0;
        // av_write_frame does no interleaving of its own, so the order of the calls, a frame and
        // then its audio, decides the order in the file, as in the codecbox pass.
        ok = av_write_frame(output, packet) >= 0;
        if (ok && audioAt + kAudioChunk <= audio.size()) {
            packet->data = const_cast<uint8_t *>(audio.data() + audioAt);
            packet->size = static_cast<int>(kAudioChunk);
            packet->stream_index = sound->index;
            // With a time base of 1/8000 the 40 ms step becomes 320 ticks, one for each sample in
            // the chunk.
            packet->pts = packet->dts = av_rescale_q(pts, ms, sound->time_base);
            packet->flags = AV_PKT_FLAG_KEY;
            ok = av_write_frame(output, packet) >= 0;
            audioAt += kAudioChunk;
        }
    }
    if (packet) {
        packet->data = nullptr;
        packet->size = 0;
    }
    av_packet_free(&packet);
    if (output->pb) {
        // The trailer call stands before ok so that a packet failure earlier does not skip it
        // through short-circuiting.
        ok = av_write_trailer(output) >= 0 && ok;
        avio_closep(&output->pb);
    }
    avformat_free_context(output);
    double elapsed = secondsSince(start);
    return ok ? elapsed : -1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // An unknown option leaves target null, and the test below checks that before it
        // dereferences target for parseInt.
        int *target = arg == "--seconds" ? &options.seconds : arg == "--rounds" ? &options.rounds : nullptr;
        int high = arg == "--seconds" ? 120 : 20;
        if (!target || i + 1 >= argc || !parseInt(argv[i + 1], 1, high, *target)) {
            fprintf(stderr, "bad argument: %s%s%s\n", arg.c_str(), i + 1 < argc ? " " : "",
                    i + 1 < argc ? argv[i + 1] : "");
            usage(stderr);
            return 2;
        }
        // Steps over the value just read, so that the loop lands on the next option.
        ++i;
    }

    Mp4ScratchDir dir;
    std::string h264 = dir.path("stream.h264");
    std::string alaw = dir.path("stream.alaw");
    // Noise keeps the encoder near the bit rate that makes ~100 MB in 20 s.
    std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                       "-t " +
                       std::to_string(options.seconds) +
                       " -vf noise=alls=12:allf=t -c:v libx264 -preset ultrafast -bf 0 -g 50 -b:v 40M -maxrate 40M "
                       "-bufsize 40M -f h264 " +
                       mp4_quote(h264) + " 2>&1";
    printf("making %d s of 1080p H.264 and G.711 ...\n", options.seconds);
    // Encoding can take a while, and without the flush the message could sit in the buffer until
    // it is over when stdout is not a terminal.
    fflush(stdout);
    // The audio clip is made only if the video succeeded, and with the same length in seconds, so
    // the two streams run side by side.
    if (!mp4_run(make) || !mp4_make_g711_clip("alaw", options.seconds, alaw)) {
        fprintf(stderr, "the ffmpeg command could not make the streams\n");
        return 1;
    }
    std::vector<uint8_t> stream = mp4_read_file(h264);
    std::vector<uint8_t> audio = mp4_read_file(alaw);
    std::vector<Mp4AccessUnit> units = mp4_split_access_units(stream, false);
    // The size of the input, not of the files written. Both sides are divided into this same
    // number, so container overhead does not favour either.
    double megabytes = static_cast<double>(stream.size() + audio.size()) / 1e6;
    printf("input: %zu frames, %.1f MB video + %.2f MB audio\n", units.size(), stream.size() / 1e6, audio.size() / 1e6);

    codecbox_init();
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < options.rounds; ++round) {
        double a = 0;
        double b = 0;
        // Even rounds start with codecbox and odd ones with libavformat, so that neither always
        // gains or loses by going first.
        if (round % 2 == 0) {
            a = writeWithCodecbox(units, audio, dir.path("codecbox.mp4"));
            b = writeWithLibavformat(units, audio, dir.path("libavformat.mov"));
        } else {
            b = writeWithLibavformat(units, audio, dir.path("libavformat.mov"));
            a = writeWithCodecbox(units, audio, dir.path("codecbox.mp4"));
        }
        // A single failed pass ends the run without a summary, so the spreads below come from
        // complete rounds only.
        if (a < 0 || b < 0) {
            fprintf(stderr, "round %d failed (codecbox %s, libavformat %s)\n", round + 1, a < 0 ? "failed" : "ok",
                    b < 0 ? "failed" : "ok");
            return 1;
        }
        ours.push_back(megabytes / a);
        theirs.push_back(megabytes / b);
        // The size cancels out of the two speeds, which leaves the times the other way round: 0.2
        // s for codecbox against 0.3 s gives 1.5, and above 1 codecbox is the faster.
        ratios.push_back(b / a);
    }
    printf("%.1f MB written from memory by both, %d interleaved rounds\n", megabytes, options.rounds);
    bench::printSpread("codecbox              ", ours, "MB/s", "%.0f");
    bench::printSpread("libavformat mov muxer ", theirs, "MB/s", "%.0f");
    bench::printSpread("ratio codecbox / libavformat, per round", ratios, "(speed; >= 1.0 is the target)", "%.2f");
    // The ratio is only reported: a value below the target still exits with 0.
    return 0;
}
