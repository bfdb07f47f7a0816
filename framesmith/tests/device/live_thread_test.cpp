// The TAVO and MERC live threads against the scripted device: decoding from
// the first key frame, decoder replacement on a size change, media switching
// and key-frame requests, connection-limit refusals and oversized frames.
#include <atomic>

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
        QObject::connect(&thread, &AbstractVideoThread::receiveSizeChanged, [this] { ++sizeChanges; });
        QObject::connect(&thread, &AbstractVideoThread::receiveCodecChanged, [this] { ++codecChanges; });
        QObject::connect(&thread, &AbstractVideoThread::sig_decoderDestroyed, [this] { ++decoderDestroyed; });
        QObject::connect(&thread, &AbstractVideoThread::sig_connExceedMax, [this] { ++exceedMax; });
        QObject::connect(&thread, &AbstractVideoThread::receivePlayStart, [this](int) { ++playStarts; });
    }
    std::atomic<int> frames{0};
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
