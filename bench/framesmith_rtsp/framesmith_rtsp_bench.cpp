// Receives N RTSP streams (default 1, 8, 32) from the loopback test server in
// one process through the FFmpeg stream thread with decoding off (no
// viewer), beside the ffmpeg command copying one stream to nothing
// ("ffmpeg -i URL -c copy -f null -"). Both sides are measured the same
// way: the CPU time of their steady state, from two seconds after the start
// (once every stream is open and probed) to the end of the window, per
// second and per stream still open at the end. The rounds alternate
// between the two; prints min / median / max of each and of the ratio.
//   framesmith_rtsp_bench [seconds] [N...]
#include "bench_stats.h"
#include "ffmpeg_video_thread.h"
#include "rtsp_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using quillet::test::RtspTestServer;

namespace
{

constexpr unsigned long kStartUpSeconds = 2;
constexpr int kRounds = 5;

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

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of a running process, all its threads, in nanoseconds from the
// scheduler's own accounting (/proc/PID/task/*/schedstat; the clock ticks
// of /proc/PID/stat are too coarse for one stream), or -1.
double processCpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return -1;
    double total = 0;
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // a thread that ended meanwhile
        total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

// Steady-state CPU seconds per second of one ffmpeg copying the stream.
double ffmpegRound(const QString &url, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", url, "-t",
                            QString::number(seconds + kStartUpSeconds + 2), "-c", "copy", "-f", "null", "-"});
    if (!ffmpeg.waitForStarted(10000))
        return -1;
    QThread::sleep(kStartUpSeconds);
    const double before = processCpuSeconds(ffmpeg.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double after = processCpuSeconds(ffmpeg.processId());
    const bool stillRunning = ffmpeg.state() == QProcess::Running;
    ffmpeg.kill();
    ffmpeg.waitForFinished(10000);
    if (before < 0 || after < 0 || !stillRunning)
        return -1;
    return (after - before) / seconds;
}

// Steady-state CPU seconds per second and per open stream of n stream
// threads in this process; 0 streams open gives -1.
double framesmithRound(const QString &url, int n, int seconds, int *openStreams)
{
    std::vector<std::unique_ptr<UrlThread>> threads;
    for (int i = 0; i < n; ++i) {
        threads.push_back(std::make_unique<UrlThread>(url));
        threads.back()->setReadTimeout(3000);
        threads.back()->play();
    }
    QThread::sleep(kStartUpSeconds);
    const double before = selfCpuSeconds();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double used = selfCpuSeconds() - before;
    int open = 0;
    for (auto &t : threads)
        open += t->getIsOk() ? 1 : 0;
    threads.clear();
    *openStreams = open;
    return open > 0 ? used / seconds / open : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 8;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "-h" || arg == "--help") {
            std::printf("usage: %s [seconds 1..64] [streams 1..64 ...]\n", argv[0]);
            return 0;
        }
        bool ok = false;
        const int value = arg.toInt(&ok);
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
    // Every session plays the clip from its start: long enough for a round.
    shape.seconds = seconds + static_cast<int>(kStartUpSeconds) + 10;
    const QString clip = server.clipDir() + "/bench.264";
    if (!quillet::test::makeH264Clip(clip, shape, &error) || !server.start({{"/s", clip, {}, 0, false}}, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }
    const QString url = server.url("/s");

    std::vector<double> ffmpegRuns;
    std::map<int, std::vector<double>> ours, ratios;
    std::map<int, std::vector<double>> opened;
    for (int round = 0; round < kRounds; ++round) {
        const double theirs = ffmpegRound(url, seconds);
        if (theirs <= 0) {
            std::fprintf(stderr, "round %d: the ffmpeg command did not copy the stream\n", round + 1);
            return 1;
        }
        ffmpegRuns.push_back(theirs);
        for (int n : counts) {
            int open = 0;
            const double perStream = framesmithRound(url, n, seconds, &open);
            opened[n].push_back(open);
            if (perStream < 0)
                continue;
            ours[n].push_back(perStream);
            ratios[n].push_back(perStream / theirs);
        }
    }

    std::printf("1280x720 H.264 at 25 frames/s over RTSP (TCP), %d s windows after %lu s of start-up, %d rounds\n",
                seconds, kStartUpSeconds, kRounds);
    bench::printSpread("ffmpeg -c copy, 1 stream          ", ffmpegRuns, "CPU s per s", "%.4f");
    for (int n : counts) {
        std::printf(" %d streams:\n", n);
        bench::printSpread("streams open at the end           ", opened[n], "", "%.0f");
        bench::printSpread("framesmith, per open stream       ", ours[n], "CPU s per s", "%.4f");
        bench::printSpread("ratio framesmith / ffmpeg, per run", ratios[n], "", "%.2f");
    }
    return 0;
}
