// The TAVO and MERC live threads against the scripted device: decoding from
// the first key frame, decoder replacement on a size change, media switching
// and key-frame requests, connection-limit refusals and oversized frames.
#include <atomic>
#include <chrono>
#include <thread>

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "fs_log_capture.h"
#include "live_fixture.h"
#include "merc_live_thread.h"
#include "tavo_live_thread.h"
#include "wait_until.h"

namespace
{

// Counts what a thread hands to its widgets (directly, in the stream thread).
struct Watch {
    explicit Watch(AbstractVideoThread &thread)
    {
        QObject::connect(
            &thread,
            qOverload<int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32>(
                &AbstractVideoThread::receiveFrame),
            [this](int width, int height, quint8 *y, quint8 *, quint8 *, quint32 strideY, quint32, quint32) {
                lastWidth = width;
                lastHeight = height;
                if (y && strideY >= static_cast<quint32>(width))
                    ++frames;
            });
        QObject::connect(&thread,
                         qOverload<int, int, quint8 *, quint8 *, quint32, quint32>(&AbstractVideoThread::receiveFrame),
                         [this](int, int, quint8 *, quint8 *, quint32, quint32) { ++nv12Frames; });
        QObject::connect(&thread, &AbstractVideoThread::receiveSizeChanged, [this] { ++sizeChanges; });
        QObject::connect(&thread, &AbstractVideoThread::receiveCodecChanged, [this] { ++codecChanges; });
        QObject::connect(&thread, &AbstractVideoThread::sig_decoderDestroyed, [this] { ++decoderDestroyed; });
        QObject::connect(&thread, &AbstractVideoThread::sig_connExceedMax, [this] { ++exceedMax; });
        QObject::connect(&thread, &AbstractVideoThread::receivePlayStart, [this](int) { ++playStarts; });
    }
    std::atomic<int> frames{0}; // YUV420P planes
    std::atomic<int> nv12Frames{0};
    std::atomic<int> lastWidth{0};
    std::atomic<int> lastHeight{0};
    std::atomic<int> sizeChanges{0};
    std::atomic<int> codecChanges{0};
    std::atomic<int> decoderDestroyed{0};
    std::atomic<int> exceedMax{0};
    std::atomic<int> playStarts{0};
};

// Stops and joins the thread however the test ends.
struct Running {
    explicit Running(AbstractVideoThread &t) : thread(t) { thread.play(); }
    ~Running()
    {
        thread.stop();
        thread.wait();
    }
    AbstractVideoThread &thread;
};

void prepare(DeviceLiveThread &thread, const QSharedPointer<KNetDevice> &device)
{
    ASSERT_EQ(thread.bindDevice(device), 0);
    thread.setStreamChannel(0, 0);
    thread.setReadTimeout(600);
    thread.setOpenSleepTime(100);
    thread.setVideoMode(VideoMode_Opengl);
    thread.previewRef().store(1);
}

class LiveThreadTest : public LiveDeviceTest
{
};

} // namespace

TEST_F(LiveThreadTest, NothingIsDecodedBeforeTheFirstKeyFrame)
{
    const Clip &clip = ClipStore::h264Small();
    ASSERT_EQ(clip.frames.size(), 50u);
    ASSERT_TRUE(clip.frames[25].key);
    makeDevice(TransportTavo);
    FsLogCapture log;
    TAVOLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));

    feedClip(*fake, clip, 1, 50);
    ASSERT_TRUE(waitUntil([&] { return watch.frames.load() >= 20; }));
    // Frames 1 to 24 came before any key frame: none reached the decoder.
    EXPECT_LE(watch.frames.load(), 25);
    EXPECT_FALSE(log.contains(QStringLiteral("video decoder is null")));
    EXPECT_FALSE(log.contains(QStringLiteral("decode video frame err")));
    EXPECT_EQ(watch.codecChanges.load(), 1);
    EXPECT_EQ(watch.lastWidth.load(), 320);
}

TEST_F(LiveThreadTest, SizeChangeReplacesTheDecoder)
{
    const Clip &small = ClipStore::h264Small();
    const Clip &large = ClipStore::h264Large();
    makeDevice(TransportTavo);
    TAVOLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));

    // Key frames of an unchanged stream keep the decoder.
    feedClip(*fake, small, 0, 50);
    ASSERT_TRUE(waitUntil([&] { return watch.frames.load() >= 45; }));
    EXPECT_EQ(watch.codecChanges.load(), 1);
    EXPECT_EQ(watch.sizeChanges.load(), 1);
    EXPECT_EQ(watch.decoderDestroyed.load(), 0);

    feedClip(*fake, large, 0, 50, 2000);
    ASSERT_TRUE(waitUntil([&] { return watch.lastWidth.load() == 352 && watch.frames.load() >= 90; }));
    EXPECT_EQ(watch.decoderDestroyed.load(), 1);
    EXPECT_EQ(watch.sizeChanges.load(), 2);
    EXPECT_EQ(watch.codecChanges.load(), 2);
    EXPECT_EQ(thread.getVideoWidth(), 352);
    EXPECT_EQ(thread.getVideoHeight(), 288);
}

// A hardware name the machine cannot use leaves the decoder in software:
// its pictures go out as the planes they are, not in the device's layout.
TEST_F(LiveThreadTest, PicturesGoOutInTheLayoutTheDecoderMade)
{
    const Clip &clip = ClipStore::h264Small();
    // "dxva2" and "d3d11va" exist only on Windows; "vaapi" needs a render node.
    QStringList names{"none", "dxva2", "d3d11va"};
    if (!QFile::exists(QStringLiteral("/dev/dri/renderD128")))
        names << QStringLiteral("vaapi");
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        makeDevice(TransportTavo);
        TAVOLiveThread thread;
        prepare(thread, device);
        thread.setHardware(name);
        Watch watch(thread);
        Running run(thread);
        ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
        feedClip(*fake, clip, 0, 25);
        ASSERT_TRUE(waitUntil([&] { return watch.frames.load() + watch.nv12Frames.load() >= 20; }));
        EXPECT_EQ(watch.nv12Frames.load(), 0);
        EXPECT_EQ(watch.lastWidth.load(), 320);
    }
}

// A widget joining a running stream gives the thread its render mode and
// hardware name while the thread decodes: the hand-over is safe (the
// sanitizers see no race and no freed name), and the last values given are
// the ones the thread goes on with.
TEST_F(LiveThreadTest, RenderModeAndHardwareNameChangeWhileTheThreadRuns)
{
    const Clip &clip = ClipStore::h264Small();
    makeDevice(TransportTavo);
    TAVOLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    std::atomic<int> images{0};
    QObject::connect(&thread, &AbstractVideoThread::receiveImage, [&](const QImage &, int) { ++images; });
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));

    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        for (uint64_t round = 0; round < 4 && feeding.load(); ++round)
            feedClip(*fake, clip, 0, 50, round * 2000);
    });
    // Names made afresh each time, so a name the thread still read would be
    // freed under it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; watch.frames.load() + images.load() < 150 && std::chrono::steady_clock::now() < deadline; ++i) {
        thread.setHardware(QString::fromLatin1(i % 2 ? "dxva2" : "none"));
        thread.setVideoMode(i % 3 ? VideoMode_Opengl : VideoMode_Painter);
        QThread::usleep(50);
    }
    feeding.store(false);
    feeder.join();
    thread.setHardware(QStringLiteral("none"));
    thread.setVideoMode(VideoMode_Opengl);
    EXPECT_EQ(thread.getHardware(), QStringLiteral("none"));
    EXPECT_EQ(thread.getVideoMode(), VideoMode_Opengl);
    // From the next key frame on the pictures come as planes again.
    const int before = watch.frames.load();
    feedClip(*fake, clip, 0, 50, 10000);
    EXPECT_TRUE(waitUntil([&] { return watch.frames.load() >= before + 20; }));
}

TEST_F(LiveThreadTest, H265StreamsDecode)
{
    const Clip &clip = ClipStore::hevcSmall();
    ASSERT_FALSE(clip.frames.empty());
    makeDevice(TransportMerc);
    MERCLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
    feedClip(*fake, clip, 0, clip.frames.size());
    ASSERT_TRUE(waitUntil([&] { return watch.frames.load() >= 40; }));
    EXPECT_EQ(watch.lastWidth.load(), 320);
    // The encoding seen in the frames is written back into the device.
    KVideoEncPara video;
    KAudioEncPara audio;
    ASSERT_EQ(device->getCodecInfo(0, 0, video, audio), RetSuccess);
    EXPECT_EQ(video.codec, 2);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.selfFilled, 1);
}

TEST_F(LiveThreadTest, TavoAsksForAKeyFrameOnlyWhenItSwitchedTheMediaOn)
{
    struct Case {
        const char *name;
        std::vector<KRetError> answers;
        int requests;
    } const cases[] = {{"switched on", {RetSuccess}, 1}, {"already on", {RetNothingToDo}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeDevice(TransportTavo);
        fake->queueMediaOnResults(c.answers);
        fake->setIFrameResult(RetDeviceError); // refused: a warning only
        TAVOLiveThread thread;
        prepare(thread, device);
        Watch watch(thread);
        {
            Running run(thread);
            ASSERT_TRUE(waitUntil([&] { return watch.playStarts.load() == 1; }));
            EXPECT_EQ(fake->iFrameRequests(), c.requests);
        }
        // The close switched the media off.
        const auto calls = fake->mediaCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_FALSE(calls.back().enable);
    }
}

TEST_F(LiveThreadTest, MercConnectionLimitIsCountedUntilTheMediaComesOn)
{
    makeDevice(TransportMerc);
    fake->queueMediaOnResults({RetRefused, RetRefused, RetSuccess});
    MERCLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    std::atomic<bool> exceededSeen{false};
    QObject::connect(&thread, &AbstractVideoThread::sig_connExceedMax, [&] {
        if (thread.isStreamExceedMax())
            exceededSeen = true;
    });
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return watch.playStarts.load() == 1; }));
    EXPECT_EQ(watch.exceedMax.load(), 2);
    EXPECT_TRUE(exceededSeen.load());
    EXPECT_FALSE(thread.isStreamExceedMax());
    EXPECT_EQ(fake->iFrameRequests(), 0);
}

TEST_F(LiveThreadTest, MercWithoutConnectionSendsNothing)
{
    makeDevice(TransportMerc);
    fake->setConnected(false);
    FsLogCapture log;
    MERCLiveThread thread;
    prepare(thread, device);
    thread.setConnectTimeout(200);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return thread.isOpenTimeout(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("(mclvthr) not connected (6)")));
    EXPECT_TRUE(fake->mediaCalls().empty());
}

TEST_F(LiveThreadTest, StreamThatDoesNotComeUpFailsTheOpen)
{
    makeDevice(TransportTavo);
    fake->setStreamStatusAnswer(ChannelConnectFailed);
    FsLogCapture log;
    TAVOLiveThread thread;
    prepare(thread, device);
    thread.setConnectTimeout(500);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return thread.isOpenTimeout(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("(tvlvthr) stream not opened (0:0:6)")));
    // Five polls for the first open attempt.
    EXPECT_GE(fake->statusPolls(), 5);
}

TEST_F(LiveThreadTest, OversizedFrameIsSkippedWithoutOverrunningTheBuffer)
{
    const Clip &clip = ClipStore::h264Small();
    makeDevice(TransportTavo);
    FsLogCapture log;
    TAVOLiveThread thread;
    prepare(thread, device);
    Watch watch(thread);
    Running run(thread);
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));

    KFrameHeader big{};
    big.frameType = 0;
    big.codec = 0;
    big.width = 320;
    big.height = 240;
    const QByteArray payload(1536 * 1024, '\x01');
    big.length = static_cast<uint32_t>(payload.size());
    fake->feedRaw(0, 0, big, payload);
    feedClip(*fake, clip, 0, 50);
    ASSERT_TRUE(waitUntil([&] { return watch.frames.load() >= 45; }));
    EXPECT_EQ(log.count(QStringLiteral("(tvlvthr) read frame err 7")), 1);
    EXPECT_TRUE(thread.isRunning());
}
