// Receives N RTSP streams (default 1, 8, 32) from the loopback test server in
// one process through the FFmpeg stream thread with decoding off (no viewer),
// and prints the CPU time per stream per second beside that of
// "ffmpeg -i URL -c copy -f null -" for one stream, as a ratio.
//   framesmith_rtsp_bench [seconds] [N...]
#include "ffmpeg_video_thread.h"
#include "rtsp_test_server.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

using quillet::test::RtspTestServer;

namespace
{

class UrlThread : public FFmpegVideoThread
{
  public:
    explicit UrlThread(const QString &url) : url_(url) {}
    ~UrlThread() override
    {
        FFmpegVideoThread::stop();
        wait();
    }
    bool parseVideoUrl() override
    {
        videoUrl = url_;
        return true;
    }

  private:
    QString url_;
};

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 8;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int value = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || value < 1 || value > 64) {
            std::fprintf(stderr, "usage: %s [seconds 1..64] [streams 1..64 ...]\nbad value: %s\n", argv[0], argv[i]);
            return 2;
        }
        if (i == 1)
            seconds = value;
        else
            counts.push_back(value);
    }
    if (counts.empty())
        counts = {1, 8, 32};

    RtspTestServer server;
    QString error;
    quillet::test::ClipShape shape;
    shape.width = 1280;
    shape.height = 720;
    shape.seconds = seconds + 10;
    const QString clip = server.clipDir() + "/bench.264";
    if (!quillet::test::makeH264Clip(clip, shape, &error) || !server.start({{"/s", clip, {}, 0, false}}, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }

    // The ffmpeg command on one stream.
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", server.url("/s"), "-t",
                            QString::number(seconds), "-c", "copy", "-f", "null", "-"});
    ffmpeg.waitForFinished((seconds + 30) * 1000);
    const double ffmpegPerSecond = (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / seconds;
    std::printf("ffmpeg -c copy, 1 stream: %.4f CPU s per s\n", ffmpegPerSecond);

    for (int n : counts) {
        std::vector<std::unique_ptr<UrlThread>> threads;
        for (int i = 0; i < n; ++i) {
            threads.push_back(std::make_unique<UrlThread>(server.url("/s")));
            threads.back()->setReadTimeout(3000);
            threads.back()->play();
        }
        QThread::sleep(2); // let every stream open
        const double before = cpuSeconds(RUSAGE_SELF);
        QThread::sleep(static_cast<unsigned long>(seconds));
        const double perStream = (cpuSeconds(RUSAGE_SELF) - before) / seconds / n;
        int open = 0;
        for (auto &t : threads)
            open += t->getIsOk() ? 1 : 0;
        threads.clear();
        std::printf("%2d streams (%d open): %.4f CPU s per s per stream, %.2f x ffmpeg\n", n, open, perStream,
                    ffmpegPerSecond > 0 ? perStream / ffmpegPerSecond : 0.0);
    }
    return 0;
}
