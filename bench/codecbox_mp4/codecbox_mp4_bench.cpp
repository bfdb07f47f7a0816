// MP4 writing speed: a 1080p H.264 stream (about 100 MB) with G.711 audio,
// made once by the ffmpeg command, written through codecbox's MP4 functions
// and copied into MP4 by `ffmpeg -c copy`; both as MB/s and as a ratio.
//
//   codecbox_mp4_bench [--seconds N] [--rounds N] [--keep DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecbox.h"
#include "mp4_clips.h"

namespace
{

using Clock = std::chrono::steady_clock;

struct Options {
    int seconds = 20;
    int rounds = 3;
};

void usage(FILE *out)
{
    fprintf(out, "usage: codecbox_mp4_bench [--seconds N (1-120, default 20)] [--rounds N (1-20, default 3)]\n");
}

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
    const uint32_t chunk = 320;
    _tag_mp4_video_param_s video{CODEC_TYPE_H264, 1920, 1080};
    _tag_mp4_audio_param_s sound{CODEC_TYPE_G711A, 8000, 16, 1};
    Clock::time_point start = Clock::now();
    codecbox_mp4_t *file = codecbox_create_mp4_file(path.c_str(), &video, &sound);
    if (!file)
        return -1;
    size_t audioAt = 0;
    bool ok = true;
    for (size_t i = 0; i < units.size() && ok; ++i) {
        uint64_t pts = 40 * i;
        ok = codecbox_write_mp4_video(file, units[i].bytes.data(), static_cast<uint32_t>(units[i].bytes.size()), pts,
                                      units[i].key) == 0;
        if (ok && audioAt + chunk <= audio.size()) {
            ok = codecbox_write_mp4_audio(file, audio.data() + audioAt, chunk, pts) == 0;
            audioAt += chunk;
        }
    }
    codecbox_close_mp4_file(file);
    double elapsed = secondsSince(start);
    return ok ? elapsed : -1;
}

// ffmpeg's "mp4" muxer refuses G.711, so its "mov" muxer writes the same
// boxes (ftyp, mdat, moov) here.
double copyWithFfmpeg(const std::string &h264, const std::string &alaw, const std::string &path)
{
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f h264 -framerate 25 -i " +
                          mp4_quote(h264) + " -f alaw -ar 8000 -ac 1 -i " + mp4_quote(alaw) + " -c copy -f mov " +
                          mp4_quote(path) + " 2>&1";
    Clock::time_point start = Clock::now();
    bool ok = mp4_run(command);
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
        int *target = arg == "--seconds" ? &options.seconds : arg == "--rounds" ? &options.rounds : nullptr;
        int high = arg == "--seconds" ? 120 : 20;
        if (!target || i + 1 >= argc || !parseInt(argv[i + 1], 1, high, *target)) {
            fprintf(stderr, "bad argument: %s%s%s\n", arg.c_str(), i + 1 < argc ? " " : "",
                    i + 1 < argc ? argv[i + 1] : "");
            usage(stderr);
            return 2;
        }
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
    fflush(stdout);
    if (!mp4_run(make) || !mp4_make_g711_clip("alaw", options.seconds, alaw)) {
        fprintf(stderr, "the ffmpeg command could not make the streams\n");
        return 1;
    }
    std::vector<uint8_t> stream = mp4_read_file(h264);
    std::vector<uint8_t> audio = mp4_read_file(alaw);
    std::vector<Mp4AccessUnit> units = mp4_split_access_units(stream, false);
    double megabytes = static_cast<double>(stream.size() + audio.size()) / 1e6;
    printf("input: %zu frames, %.1f MB video + %.2f MB audio\n", units.size(), stream.size() / 1e6, audio.size() / 1e6);

    codecbox_init();
    std::vector<double> ours, theirs;
    for (int round = 0; round < options.rounds; ++round) {
        double a = writeWithCodecbox(units, audio, dir.path("codecbox.mp4"));
        double b = copyWithFfmpeg(h264, alaw, dir.path("ffmpeg.mp4"));
        if (a < 0 || b < 0) {
            fprintf(stderr, "round %d failed (codecbox %s, ffmpeg %s)\n", round + 1, a < 0 ? "failed" : "ok",
                    b < 0 ? "failed" : "ok");
            return 1;
        }
        printf("round %d: codecbox %.3f s (%.0f MB/s), ffmpeg -c copy -f mov %.3f s (%.0f MB/s)\n", round + 1, a,
               megabytes / a, b, megabytes / b);
        ours.push_back(a);
        theirs.push_back(b);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    double bestOurs = ours.front();
    double bestTheirs = theirs.front();
    printf("best: codecbox %.0f MB/s, ffmpeg -c copy %.0f MB/s, ratio %.2f (target >= 1.0)\n", megabytes / bestOurs,
           megabytes / bestTheirs, bestTheirs / bestOurs);
    return 0;
}
