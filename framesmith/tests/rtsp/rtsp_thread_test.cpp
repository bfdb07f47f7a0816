// The FFmpeg stream thread and the RTSP live thread against GStreamer's RTSP
// server on 127.0.0.1: opening streams with and without audio or video, an
// unreachable port, a stalled stream, a mid-stream size change, a reported
// encoding change, recording from RTSP packets, file names, and credentials
// that never reach a log line.
#include "ff_rtsp_live_thread.h"
#include "ffmpeg_video_thread.h"
#include "framesmith_clock.h"
#include "framesmith_log.h"

#include "fake_net_device.h"
#include "rtsp_test_server.h"
#include "wait/wait_until.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using quillet::test::RtspTestServer;

namespace
{

QMutex g_logMutex;
QStringList g_log;

void captureLog(framesmith::LogLevel, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}

QStringList logLines()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

int logCount(const QString &text)
{
    int n = 0;
    for (const QString &line : logLines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

using quillet::test::waitUntil;

// An FFmpeg stream thread with its URL and reported encoding set by the test.
class ScriptedThread : public FFmpegVideoThread
{
  public:
    explicit ScriptedThread(const QString &url) : url_(url) {}
    ~ScriptedThread() override
    {
        FFmpegVideoThread::stop();
        wait();
    }

    void report(const KVideoEncPara &video, const KAudioEncPara &audio)
    {
        QMutexLocker lock(&mutex_);
        video_ = video;
        audio_ = audio;
    }
    void setRecordFile(const QString &name) { recordFile_ = name; }

    bool parseVideoUrl() override
    {
        videoUrl = url_;
        return true;
    }
    int getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio) override
    {
        QMutexLocker lock(&mutex_);
        video = video_;
        audio = audio_;
        return 0;
    }
    void setMP4FileName(RecordType type) override { setFileName(type, recordFile_); }

  private:
    QString url_;
    QString recordFile_;
    QMutex mutex_;
    KVideoEncPara video_{};
    KAudioEncPara audio_{};
};

// Counts what a thread hands over; the slots run in the stream thread.
struct Counters {
    std::atomic<int> playStarts{0};
    std::atomic<int> playFinishes{0};
    std::atomic<int> images{0};
    std::atomic<int> audioFormats{0};
    std::atomic<int> audioBlocks{0};

    void attach(AbstractVideoThread *thread)
    {
        QObject::connect(
            thread, &AbstractVideoThread::receivePlayStart, thread, [this](int) { ++playStarts; },
            Qt::DirectConnection);
        QObject::connect(
            thread, &AbstractVideoThread::receivePlayFinsh, thread, [this](QObject *) { ++playFinishes; },
            Qt::DirectConnection);
        QObject::connect(
            thread, &AbstractVideoThread::receiveImage, thread, [this](const QImage &, int) { ++images; },
            Qt::DirectConnection);
        QObject::connect(
            thread, &AbstractVideoThread::receiveAudioFormat, thread, [this](int, int, int) { ++audioFormats; },
            Qt::DirectConnection);
        QObject::connect(
            thread, &AbstractVideoThread::receiveAudio, thread, [this](const QByteArray &) { ++audioBlocks; },
            Qt::DirectConnection);
    }
};

void prepare(AbstractVideoThread &thread, int readTimeoutMs)
{
    thread.setVideoMode(VideoMode_Painter);
    thread.setReadTimeout(readTimeoutMs);
    thread.setOpenSleepTime(3000);
    thread.previewRef().store(1);
}

QString probeStreams(const QString &file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().replace('\n', ',');
}

// Presentation times (seconds) of one stream ("v" or "a") of a file, in
// decoding order.
std::vector<double> packetTimes(const QString &file, const char *stream)
{
    QProcess p;
    p.start("ffprobe",
            {"-v", "error", "-select_streams", stream, "-show_entries", "packet=pts_time", "-of", "csv=p=0", file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    std::vector<double> times;
    // A packet with side data adds fields after the time.
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        times.push_back(line.section(',', 0, 0).toDouble());
    return times;
}

// Every test reads the log lines of its own run.
class LogTapTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        framesmith::setLogTap(&captureLog);
    }
    void TearDown() override { framesmith::setLogTap(nullptr); }
};

// The stream tests share one server, started once per test program.
class RtspThreadTest : public LogTapTest
{
  protected:
    static void SetUpTestSuite()
    {
        server_ = new RtspTestServer;
        QString error;
        // One colour over a width that is not a multiple of 8 pixels.
        wideClip_ = server_->clipDir() + "/wide.264";
        const QStringList wide =
            QStringLiteral("-f lavfi -i color=c=%1:size=642x360:rate=25 -t 10 -c:v libx264 -preset veryfast "
                           "-profile:v baseline -pix_fmt yuv420p -g 25 -bsf:v h264_mp4toannexb -f h264")
                .arg(kWideColour.name())
                .split(' ');
        const bool started = server_->makeDefaultClips(&clips_, &error) &&
                             quillet::test::runFfmpeg(wide + QStringList{wideClip_}, &error) &&
                             server_->start({{"/wide", wideClip_, {}, 0, false},
                                             {"/av", clips_.h264, clips_.alaw, 0, false},
                                             {"/video", clips_.h264, {}, 0, false},
                                             {"/audio", {}, clips_.alaw, 0, false},
                                             {"/hevc", clips_.h265, clips_.alaw, 0, false},
                                             {"/stall", clips_.h264, {}, 1500, false},
                                             {"/change", clips_.sizeChange, {}, 0, false},
                                             {"/stream1", clips_.h264, clips_.alaw, 0, true}},
                                            &error);
        // Reported by every test: a failure here would only skip them.
        serverError_ = started ? QString() : error;
    }
    void SetUp() override
    {
        LogTapTest::SetUp();
        ASSERT_TRUE(serverError_.isEmpty()) << serverError_.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    static inline const QColor kWideColour{0x30, 0x60, 0xC0};
    static RtspTestServer *server_;
    static RtspTestServer::DefaultClips clips_;
    static QString wideClip_;
    static QString serverError_;
};

RtspTestServer *RtspThreadTest::server_ = nullptr;
RtspTestServer::DefaultClips RtspThreadTest::clips_;
QString RtspThreadTest::wideClip_;
QString RtspThreadTest::serverError_;

TEST_F(RtspThreadTest, OpensStreamsWithAndWithoutAudioOrVideo)
{
    struct Case {
        const char *mount;
        bool video;
        bool audio;
    };
    const Case cases[] = {{"/av", true, true}, {"/video", true, false}, {"/audio", false, true}, {"/hevc", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mount);
        ScriptedThread thread(server_->url(c.mount));
        Counters counters;
        counters.attach(&thread);
        prepare(thread, 3000);
        thread.play();
        ASSERT_TRUE(waitUntil([&] { return counters.playStarts > 0; }, 15000));
        EXPECT_EQ(counters.audioFormats.load(), c.audio ? 1 : 0);
        if (c.video) {
            EXPECT_TRUE(waitUntil([&] { return counters.images >= 3; }, 10000));
            if (c.audio) {
                EXPECT_TRUE(waitUntil([&] { return counters.audioBlocks >= 3; }, 10000));
            }
        } else {
            // Decoding begins at a video key frame, which never comes.
            QThread::msleep(1500);
            EXPECT_EQ(counters.images.load(), 0);
            EXPECT_EQ(counters.audioBlocks.load(), 0);
        }
        thread.stop();
        ASSERT_TRUE(thread.wait(10000));
        EXPECT_EQ(counters.playFinishes.load(), 1);
        EXPECT_EQ(logCount("teminate ff thr"), 1);
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
}

// The painted picture is converted to its last column, whatever the width.
TEST_F(RtspThreadTest, PaintedPicturesHaveEveryColumn)
{
    ScriptedThread thread(server_->url("/wide"));
    QMutex mutex;
    QImage last;
    QObject::connect(
        &thread, &AbstractVideoThread::receiveImage, &thread,
        [&](const QImage &image, int) {
            QMutexLocker lock(&mutex);
            last = image;
        },
        Qt::DirectConnection);
    Counters counters;
    counters.attach(&thread);
    prepare(thread, 3000);
    thread.play();
    ASSERT_TRUE(waitUntil([&] { return counters.images >= 5; }, 15000));
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
    QMutexLocker lock(&mutex);
    ASSERT_EQ(last.size(), QSize(642, 360));
    int wrong = 0;
    for (int y = 0; y < last.height(); y += 7)
        for (int x = 0; x < last.width(); ++x) {
            const QColor pixel = last.pixelColor(x, y);
            if (qAbs(pixel.red() - kWideColour.red()) > 8 || qAbs(pixel.green() - kWideColour.green()) > 8 ||
                qAbs(pixel.blue() - kWideColour.blue()) > 8) {
                if (++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << pixel.name().toStdString();
            }
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RtspThreadTest, UnreachablePortFailsAtTheCheck)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ScriptedThread thread(QStringLiteral("rtsp://127.0.0.1:%1/none").arg(port));
    Counters counters;
    counters.attach(&thread);
    prepare(thread, 3000);
    thread.setOpenSleepTime(300);
    thread.play();
    EXPECT_TRUE(waitUntil([] { return logCount("check connect failed") >= 2; }, 10000));
    EXPECT_FALSE(thread.getIsOk());
    EXPECT_EQ(counters.playStarts.load(), 0);
    EXPECT_EQ(logCount("open input err"), 0); // FFmpeg was never asked
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
}

TEST_F(RtspThreadTest, StalledStreamTimesOutAndRestartsOnlyWithAReadTimeout)
{
    struct Case {
        int readTimeoutMs;
        bool restarts;
    };
    const Case cases[] = {{1000, true}, {0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.readTimeoutMs);
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        ScriptedThread thread(server_->url("/stall"));
        Counters counters;
        counters.attach(&thread);
        prepare(thread, c.readTimeoutMs);
        thread.play();
        // Opening a stream that stalls takes FFmpeg's probe up to its own
        // read time-out when the stall comes before the probe is done, which
        // a loaded machine makes likely: the bounds leave room for that.
        ASSERT_TRUE(waitUntil([&] { return counters.playStarts > 0; }, 40000));
        ASSERT_TRUE(waitUntil([] { return logCount("read timeout (") > 0; }, 40000));
        if (c.restarts) {
            EXPECT_TRUE(waitUntil([] { return logCount("restart ff thr") > 0; }, 15000));
            EXPECT_TRUE(waitUntil([&] { return counters.playStarts >= 2; }, 40000));
            // The new session's frames take the flag down again (the server
            // sends in real time: they come at once).
            EXPECT_TRUE(waitUntil([&] { return !thread.isReadTimeout(); }, 15000));
            thread.stop();
            ASSERT_TRUE(thread.wait(15000));
        } else {
            // Three failed reads end the thread by itself, the flag up.
            ASSERT_TRUE(thread.wait(20000));
            EXPECT_TRUE(thread.isReadTimeout());
            EXPECT_EQ(logCount("restart ff thr"), 0);
            EXPECT_EQ(logCount("teminate ff thr"), 1);
        }
    }
}

TEST_F(RtspThreadTest, SizeChangeMidStreamRestarts)
{
    // The clip changes from 320x240 to 352x288 after two seconds; the server
    // plays it from the start for every new session.
    ScriptedThread thread(server_->url("/change"));
    Counters counters;
    counters.attach(&thread);
    std::atomic<int> otherSizes{0};
    QObject::connect(
        &thread, &AbstractVideoThread::receiveImage, &thread,
        [&otherSizes](const QImage &image, int) {
            if (image.size() != QSize(320, 240))
                ++otherSizes;
        },
        Qt::DirectConnection);
    prepare(thread, 3000);
    thread.play();
    ASSERT_TRUE(waitUntil([] { return logCount("restart ff thr") > 0; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return counters.playStarts >= 2; }, 20000));
    const int before = counters.images.load();
    EXPECT_TRUE(waitUntil([&] { return counters.images >= before + 3; }, 10000)); // shows pictures again
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_GE(counters.playFinishes.load(), 2);
    // The first picture of the new size ends the session instead of being shown.
    EXPECT_EQ(otherSizes.load(), 0);
}

TEST_F(RtspThreadTest, ReportedEncodingChangeRestarts)
{
    ScriptedThread thread(server_->url("/video"));
    thread.report(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{});
    Counters counters;
    counters.attach(&thread);
    prepare(thread, 3000);
    thread.play();
    ASSERT_TRUE(waitUntil([&] { return counters.images >= 2; }, 15000));
    EXPECT_EQ(logCount("restart ff thr"), 0);
    thread.report(KVideoEncPara{AVCodecH264, 640, 480, 25, 0, 0}, KAudioEncPara{});
    EXPECT_TRUE(waitUntil([] { return logCount("restart ff thr") > 0; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return counters.playStarts >= 2; }, 15000));
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
}

TEST_F(RtspThreadTest, RecordsRtspPacketsIntoMp4)
{
    QTemporaryDir dir;
    ScriptedThread thread(server_->url("/av"));
    const QString file = dir.path() + "/rec.mp4";
    thread.setRecordFile(file);
    Counters counters;
    counters.attach(&thread);
    prepare(thread, 3000);
    thread.recordStart(AbstractVideoThread::MANUAL_RECORD);
    thread.play();
    ASSERT_TRUE(waitUntil([&] { return counters.images >= 75; }, 20000)); // about three seconds
    thread.recordStop(AbstractVideoThread::MANUAL_RECORD);
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(probeStreams(file).toStdString(), "h264,aac");
    // The tracks last as long as what was recorded: one frame every 40 ms,
    // and the sound beside it.
    const std::vector<double> video = packetTimes(file, "v");
    const std::vector<double> audio = packetTimes(file, "a");
    ASSERT_GE(video.size(), 50u);
    ASSERT_GE(audio.size(), 2u);
    const double videoSpan = video.back() - video.front();
    EXPECT_NEAR(videoSpan, (video.size() - 1) * 0.04, 0.1 * videoSpan);
    EXPECT_NEAR(audio.back() - audio.front(), videoSpan, 0.5);
}

TEST_F(RtspThreadTest, LiveThreadTakesItsDeviceUrlAndLogsNoCredentials)
{
    auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 2);
    KDevSrchUserData record = fake->getUserData();
    record.RTSPPort = server_->authPort();
    fake->setUserData(record);
    fake->setParam(QStringLiteral("127.0.0.1"), 0);
    const QSharedPointer<KNetDevice> device = FakeNetDevice::makeHandle(fake);
    device->setUserName(RtspTestServer::user());
    device->setPassword(RtspTestServer::password());

    FFRtspLiveThread thread;
    ASSERT_EQ(thread.bindDevice(device), 0);
    thread.setStreamChannel(0, 0);
    Counters counters;
    counters.attach(&thread);
    prepare(thread, 3000);
    thread.play();
    ASSERT_TRUE(waitUntil([&] { return counters.images >= 3; }, 20000));
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));

    // A wrong password: FFmpeg's refusal and ours are logged, the password not.
    device->setPassword(QStringLiteral("wr@ng:pa#ss"));
    thread.setOpenSleepTime(300);
    thread.play();
    EXPECT_TRUE(waitUntil([] { return logCount("open input err(") > 0; }, 20000));
    thread.stop();
    ASSERT_TRUE(thread.wait(10000));
    thread.unbindDevice();

    const QStringList secrets{
        RtspTestServer::password(), "p%40ss", "w#rd", "w%23rd", "wr@ng", "wr%40ng", "pa#ss", "pa%23ss"};
    for (const QString &line : logLines()) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

// No stream is opened here, so no server is started.
using RtspLiveThreadNames = LogTapTest;

TEST_F(RtspLiveThreadNames, UrlIndexAndRecordingNames)
{
    auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 2, 4);
    KDevSrchUserData record = fake->getUserData();
    record.StreamCount = 0; // no stream URLs
    fake->setUserData(record);
    const QSharedPointer<KNetDevice> device = FakeNetDevice::makeHandle(fake);
    FFRtspLiveThread thread;
    EXPECT_EQ(thread.objectName().toStdString(), "FFRtspLiveThread");
    EXPECT_FALSE(thread.parseVideoUrl()); // no device
    ASSERT_EQ(thread.bindDevice(device), 0);
    thread.setStreamChannel(1, 0);
    EXPECT_FALSE(thread.parseVideoUrl());
    EXPECT_EQ(logCount("(ffrlthr) get urls (0:2)  fail"), 1);

    QTemporaryDir dir;
    QDateTime now(QDate(2024, 3, 5), QTime(10, 0, 0));
    framesmith::setClock([&now] { return now; });
    thread.setSavePath(AbstractVideoThread::MANUAL_RECORD, dir.path());
    thread.setMP4FileName(AbstractVideoThread::MANUAL_RECORD);
    const QString started = thread.getFileName(AbstractVideoThread::MANUAL_RECORD);
    EXPECT_EQ(started.toStdString(), (dir.path() + "/2024-03-05/live/20240305T100000.mp4").toStdString());
    thread.renameMP4File(AbstractVideoThread::MANUAL_RECORD); // not written yet
    EXPECT_EQ(logCount(QStringLiteral("%1 not exist").arg(started)), 1);
    QFile(started).open(QIODevice::WriteOnly);
    now = QDateTime(QDate(2024, 3, 6), QTime(0, 5, 30)); // past midnight
    thread.renameMP4File(AbstractVideoThread::MANUAL_RECORD);
    framesmith::setClock({});
    EXPECT_TRUE(QFile::exists(dir.path() + "/2024-03-05/live/20240305T100000_20240306T000530_1.mp4"));
    thread.unbindDevice();
}

} // namespace
