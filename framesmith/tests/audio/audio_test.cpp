// Audio worker: peak levels of known PCM, talk-back capture cut into encoder
// frames, talk start answers, playback with and without an audio device
// (the device parts skip with a message where the system has none).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QSignalSpy>

#include "audio_level.h"
#include "audio_player.h"
#include "audio_thread.h"
#include "dev_audio_thread.h"
#include "fake_net_device.h"
#include "fs_log_capture.h"
#include "media_codec.h"
#include "talk_block_splitter.h"
#include "wait_until.h"

namespace
{

template <typename T> QByteArray pcmOf(const std::vector<T> &samples)
{
    return QByteArray(reinterpret_cast<const char *>(samples.data()), static_cast<int>(samples.size() * sizeof(T)));
}

// For 16 and 32 bits the expected peak is the largest magnitude divided by the largest positive
// value of that sample size.
TEST(AudioLevel, PeakOfKnownBlocks)
{
    struct Case {
        const char *what;
        QByteArray pcm;
        int sampleSize, channels;
        double level;
    };
    // 32768 / 32767 is slightly above 1, so the expected 1.0 holds only if the peak is capped.
    const std::vector<int16_t> withMinimum = {0, 100, -32768, 5};
    const std::vector<int16_t> quarter = {8192, -100, 0};
    // INT_MIN has no positive counterpart in int, so negating it as an int would overflow.
    const std::vector<int32_t> wide = {INT_MIN, 0};
    const std::vector<int32_t> wideHalf = {1 << 30, -(1 << 29)};
    // Stereo 16 bits: one whole frame (2 samples) and half a frame whose
    // full-scale sample is not counted.
    const std::vector<int16_t> partialFrame = {1000, -2000, -32768};
    // 8-bit samples are unsigned and expected as value / 255 - 0.5: 128 gives about 0.002 and 255
    // gives 0.5. A sample size of 4 bits makes 0 whole bytes, which must not end in a division by
    // zero.
    const Case cases[] = {
        {"16 bits with -32768", pcmOf(withMinimum), 16, 1, 1.0},
        {"16 bits all zero", QByteArray(320, 0), 16, 1, 0.0},
        {"16 bits quarter scale", pcmOf(quarter), 16, 1, 8192.0 / 32767.0},
        {"8 bits of 128", QByteArray(100, char(128)), 8, 1, 128.0 / 255.0 - 0.5},
        {"8 bits full scale", QByteArray(10, char(255)), 8, 2, 0.5},
        {"32 bits with the negative limit", pcmOf(wide), 32, 1, 1.0},
        {"32 bits half scale", pcmOf(wideHalf), 32, 1, double(1 << 30) / 2147483647.0},
        {"24 bits are read as silence", QByteArray(30, char(0x7f)), 24, 1, 0.0},
        {"only whole frames count", pcmOf(partialFrame), 16, 2, 2000.0 / 32767.0},
        {"empty block", QByteArray(), 16, 1, 0.0},
        {"sample size below a byte", QByteArray(8, char(0x7f)), 4, 1, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(framesmith::peakLevel(c.pcm.constData(), c.pcm.size(), c.sampleSize, c.channels), c.level, 1e-9)
            << c.what;
}

// Feeds 10047 bytes in six blocks. After each push 100, 460, 540, 440, 440 and 447 bytes are
// pending, with 0, 1, 3, 1, 10 and 0 frames given out: 15 * 640 + 447 = 10047.
TEST(TalkBlockSplitter, CutsCaptureIntoWholeFramesAndKeepsTheRest)
{
    TalkBlockSplitter splitter(640);
    QByteArray captured;
    QByteArray sent;
    // Capture blocks of sizes a sound card hands out, and one much larger.
    for (int size : {100, 1000, 2000, 540, 6400, 7}) {
        QByteArray block(size, 0);
        // The pattern runs on across blocks and repeats every 256 bytes. 640 is no multiple of
        // 256, so two swapped neighbouring frames would show in the final comparison.
        for (int i = 0; i < size; ++i)
            block[i] = char((captured.size() + i) * 7);
        captured += block;
        for (const QByteArray &frame : splitter.push(block)) {
            EXPECT_EQ(frame.size(), 640);
            sent += frame;
        }
        EXPECT_LT(splitter.pendingBytes(), 640);
        EXPECT_EQ(sent.size() + splitter.pendingBytes(), captured.size());
    }
    EXPECT_EQ(sent, captured.left(sent.size())) << "frames keep the captured order";
    splitter.reset();
    EXPECT_EQ(splitter.pendingBytes(), 0);
}

// The scripted device, recording each talk call on its own.
class TalkRecordingDevice : public FakeNetDevice
{
  public:
    TalkRecordingDevice() : FakeNetDevice(TransportTavo, 1, 2) {}
    // Called from the worker's thread while the test reads from its own, hence the lock. The size
    // is recorded whatever sendResult says, so a failed send counts too.
    KRetError sendTalkData(int channel, char *data, int length) override
    {
        {
            std::lock_guard<std::mutex> lock(callMutex);
            sendSizes.push_back(length);
        }
        FakeNetDevice::sendTalkData(channel, data, length);
        return sendResult;
    }
    KRetError stopTalk(int channel) override
    {
        ++stops;
        return FakeNetDevice::stopTalk(channel);
    }
    // Returns a copy made under the lock, so the caller can loop over it while the worker appends.
    std::vector<int> sizes()
    {
        std::lock_guard<std::mutex> lock(callMutex);
        return sendSizes;
    }
    std::atomic<KRetError> sendResult{RetSuccess};
    std::atomic<int> stops{0};

  private:
    std::mutex callMutex;
    std::vector<int> sendSizes;
};

// Gives each test a running worker bound to a recording device. Tests post calls to the worker's
// thread and wait for the effect on fake.
class TalkBack : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testApplication();
        fake = QSharedPointer<TalkRecordingDevice>::create();
        device = FakeNetDevice::makeHandle(fake);
        worker = new DevAudioThread;
        ASSERT_EQ(worker->bindDevice(device), 0);
        worker->start();
    }
    // The thread ends before its device is released and the object deleted. gtest runs this even
    // after a failed ASSERT in SetUp, when the worker was not started; stop() then returns at
    // once.
    void TearDown() override
    {
        worker->stop();
        worker->releaseDevice();
        delete worker;
    }
    // The queued event holds its own QByteArray, so pcm may be a temporary. Blocks are handled in
    // the order they were posted.
    void capture(const QByteArray &pcm)
    {
        QMetaObject::invokeMethod(worker, "receiveInputData", Qt::QueuedConnection, Q_ARG(QByteArray, pcm));
    }
    void invoke(const char *slot) { QMetaObject::invokeMethod(worker, slot, Qt::QueuedConnection); }

    QSharedPointer<TalkRecordingDevice> fake;
    QSharedPointer<KNetDevice> device;
    DevAudioThread *worker = nullptr;
};

// offset continues the wave: tone(1000) followed by tone(280, 1000) has the same samples as
// tone(1280).
QByteArray tone(int samples, int offset = 0)
{
    std::vector<int16_t> pcm(samples);
    for (int i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(12000 * std::sin((offset + i) * 0.07));
    return pcmOf(pcm);
}

// In bytes, 2000 = 3 * 640 + 80, and the second block's 560 fill the fourth frame exactly. Nothing
// stays pending, so the whole capture can be compared.
TEST_F(TalkBack, CaptureBlocksReachTheDeviceAsWholeEncodedFrames)
{
    EXPECT_EQ(DevAudioThread::kTalkFrameBytes, 640);
    // 1000 samples = 3 frames and 40 samples; 280 more complete a fourth.
    const QByteArray first = tone(1000);
    const QByteArray second = tone(280, 1000);
    capture(first);
    capture(second);
    ASSERT_TRUE(waitUntil([&] { return fake->sizes().size() == 4; })) << fake->sizes().size();
    for (int size : fake->sizes())
        EXPECT_EQ(size, 320) << "one u-law byte per sample of one frame";
    // What the device got is the u-law encoding of the whole capture, frame
    // by frame.
    MediaCodec reference;
    _tag_aenc_param_s param{CODEC_TYPE_G711U, 8000, 16, 1};
    ASSERT_TRUE(reference.createAudioEncoder(param));
    const QByteArray all = first + second;
    QByteArray expected;
    // 2560 bytes give four passes with no short last frame, so each one holds the full 640 bytes
    // the encoder is told to read.
    for (int offset = 0; offset < all.size(); offset += 640) {
        QByteArray frame = all.mid(offset, 640);
        _tag_audio_frame_s out{};
        ASSERT_TRUE(reference.encodeAudioFrame(reinterpret_cast<uint8_t *>(frame.data()), 640, 0, &out));
        expected += QByteArray(reinterpret_cast<const char *>(out.data), static_cast<int>(out.size));
    }
    reference.destroyAudioEncoder();
    EXPECT_EQ(fake->talkData(), expected);
}

TEST_F(TalkBack, AFailedSendIsLoggedAndTheNextFrameStillGoes)
{
    FsLogCapture log;
    fake->sendResult = RetDeviceError;
    // 320 samples are exactly one frame, so each capture causes one send and leaves nothing
    // pending.
    capture(tone(320));
    ASSERT_TRUE(waitUntil([&] { return fake->sizes().size() == 1; }));
    // A second wait is needed: the send is counted before it returns its error, and the worker can
    // log that error only afterwards.
    ASSERT_TRUE(waitUntil([&] {
        return log.contains(QStringLiteral("(dvadthr) dev audio thr send talk data err 11"));
    })) << log.all().join('\n').toStdString();
    fake->sendResult = RetSuccess;
    capture(tone(320));
    ASSERT_TRUE(waitUntil([&] { return fake->sizes().size() == 2; }));
}

TEST_F(TalkBack, StartAnswersAreReportedWithTheSerialNumber)
{
    // Received queued in this thread, as a widget receives them.
    QObject receiver;
    QStringList busy;
    QStringList failed;
    QObject::connect(worker, &AudioThread::sig_startTalkDeviceBusy, &receiver, [&](QString sn) { busy << sn; });
    QObject::connect(worker, &AudioThread::sig_startTalkError, &receiver, [&](QString sn) { failed << sn; });
    struct Case {
        KRetError answer;
        int busy, failed;
    };
    // The counts are running totals, not per case: a busy answer adds to busy alone, the two other
    // errors add to failed alone, and success adds to neither.
    const Case cases[] = {{RetTalkBusy, 1, 0}, {RetDeviceError, 1, 1}, {RetNotConnected, 1, 2}, {RetSuccess, 1, 2}};
    int starts = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        fake->setStartTalkResult(c.answer);
        invoke("startTalk");
        ++starts;
        // Shows only that the call reached the device; the signal follows the device's answer, so
        // the counts cannot be checked yet.
        ASSERT_TRUE(waitUntil([&] { return fake->talkStarts() == starts; }));
        // A marker queued behind the start: once it ran, the start's signals
        // have been delivered.
        bool marked = false;
        // Two hops are needed: the outer call waits behind startTalk in the worker's queue, the
        // inner one behind the signals queued for receiver. Posted to receiver straight from here,
        // the marker could overtake them.
        QMetaObject::invokeMethod(
            worker,
            [&] {
                QMetaObject::invokeMethod(
                    &receiver, [&] { marked = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return marked; }));
        EXPECT_EQ(busy.size(), c.busy);
        EXPECT_EQ(failed.size(), c.failed);
    }
    for (const QString &sn : busy + failed)
        EXPECT_EQ(sn, device->serialNumber());
    invoke("stopTalk");
    ASSERT_TRUE(waitUntil([&] { return fake->stops == 1; }));
}

TEST_F(TalkBack, StopWithoutOpenInputOnlyTellsTheDevice)
{
    invoke("stopTalk");
    ASSERT_TRUE(waitUntil([&] { return fake->stops == 1; }));
    EXPECT_EQ(fake->talkStarts(), 0);
}

TEST(TalkBackBinding, NullDeviceIsRefusedAndTheEarlierOneStays)
{
    testApplication();
    FsLogCapture log;
    auto fake = QSharedPointer<TalkRecordingDevice>::create();
    DevAudioThread worker;
    ASSERT_EQ(worker.bindDevice(FakeNetDevice::makeHandle(fake)), 0);
    EXPECT_EQ(worker.bindDevice(QSharedPointer<KNetDevice>()), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("(dvadthr) audio thr dev is null")));
    worker.start();
    QMetaObject::invokeMethod(&worker, "receiveInputData", Qt::QueuedConnection, Q_ARG(QByteArray, tone(320)));
    EXPECT_TRUE(waitUntil([&] { return fake->sizes().size() == 1; })) << "the first device still gets talk data";
    worker.stop();
    worker.releaseDevice();
    // A direct call runs the slot in this thread before returning, so the check below needs no
    // wait and no running worker.
    QMetaObject::invokeMethod(&worker, "receiveInputData", Qt::DirectConnection, Q_ARG(QByteArray, tone(320)));
    EXPECT_EQ(fake->sizes().size(), 1u) << "released: nothing is sent";
}

// ---- playback ----

bool haveOutputDevice()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
}

TEST(AudioPlayer, PlayWithoutOutputDoesNothing)
{
    testApplication();
    AudioPlayer player;
    // Switched on so that a missing level signal comes from the missing output and not from this
    // setting.
    player.setCalcLevel(true);
    QSignalSpy out(&player, &AudioPlayer::receiveOutputData);
    QSignalSpy level(&player, &AudioPlayer::receiveLevel);
    const QByteArray pcm = tone(160);
    player.play(pcm.constData(), pcm.size());
    EXPECT_EQ(out.count(), 0);
    EXPECT_EQ(level.count(), 0);
}

// No output is opened, so the signals must come from the setters alone. The format checks call a
// static function: 8-bit samples are unsigned, 16-bit ones signed.
TEST(AudioPlayer, VolumeAndMuteAreSignalledWithOrWithoutOutput)
{
    testApplication();
    AudioPlayer player;
    QSignalSpy volume(&player, &AudioPlayer::receiveVolume);
    QSignalSpy muted(&player, &AudioPlayer::receiveMuted);
    player.setVolume(40);
    player.setMuted(true);
    ASSERT_EQ(volume.count(), 1);
    EXPECT_EQ(volume.at(0).at(0).toInt(), 40);
    ASSERT_EQ(muted.count(), 1);
    EXPECT_TRUE(muted.at(0).at(0).toBool());
    EXPECT_TRUE(player.isMuted());
    const QAudioFormat eight = AudioPlayer::audioFormat(8000, 1, 8);
    EXPECT_EQ(eight.sampleType(), QAudioFormat::UnSignedInt);
    const QAudioFormat sixteen = AudioPlayer::audioFormat(44100, 2, 16);
    EXPECT_EQ(sixteen.sampleType(), QAudioFormat::SignedInt);
    EXPECT_EQ(sixteen.codec(), QStringLiteral("audio/pcm"));
    EXPECT_EQ(sixteen.byteOrder(), QAudioFormat::LittleEndian);
    EXPECT_EQ(sixteen.sampleRate(), 44100);
    EXPECT_EQ(sixteen.channelCount(), 2);
}

TEST(AudioPlayer, OnAnOutputDevicePlaysMutesAndMeasures)
{
    testApplication();
    if (!haveOutputDevice())
        GTEST_SKIP() << "no audio output device on this system";
    AudioPlayer player;
    player.openAudioOutput(8000, 1, 16);
    if (!player.hasOutputDevice())
        GTEST_SKIP() << "the audio output device did not start";
    player.setCalcLevel(true);
    QSignalSpy out(&player, &AudioPlayer::receiveOutputData);
    QSignalSpy level(&player, &AudioPlayer::receiveLevel);
    std::vector<int16_t> loud(160, 0);
    // One full-scale sample in silence is enough for a peak of exactly 1.0.
    loud[3] = -32768;
    const QByteArray pcm = pcmOf(loud);
    player.play(pcm.constData(), pcm.size());
    player.setMuted(true);
    player.play(pcm.constData(), pcm.size());
    EXPECT_EQ(out.count(), 2) << "muted playback is still handed on";
    ASSERT_EQ(level.count(), 2) << "the level is measured while muted";
    EXPECT_DOUBLE_EQ(level.at(1).at(0).toDouble(), 1.0);
    struct Case {
        int percent;
        double linear;
    };
    // The percent value is read on the logarithmic scale and converted to the output's linear one:
    // 50 becomes about 0.15, so passing on 0.5 unchanged would fail.
    for (const Case &c :
         {Case{100, 1.0}, Case{0, 0.0},
          Case{50, QAudio::convertVolume(0.5, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)}}) {
        player.setVolume(c.percent);
        EXPECT_NEAR(player.outputVolume(), c.linear, 1e-3) << c.percent;
    }
    player.closeAudioOutput();
    EXPECT_FALSE(player.hasOutputDevice());
}

TEST(AudioThread, StartsPlaysAndStopsWithOrWithoutADevice)
{
    testApplication();
    AudioThread worker;
    QObject receiver;
    int levels = 0;
    // Counted in this thread, so a plain int will do. Each round expects one more level, hence the
    // wait for levels > round.
    QObject::connect(&worker, &AudioThread::receiveLevel, &receiver, [&](double) { ++levels; });
    worker.setCalcLevel(true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        worker.start();
        EXPECT_TRUE(worker.isRunning());
        QMetaObject::invokeMethod(&worker, "openAudioOutput", Qt::QueuedConnection, Q_ARG(int, 8000), Q_ARG(int, 1),
                                  Q_ARG(int, 16));
        QMetaObject::invokeMethod(&worker, "receiveVolume", Qt::QueuedConnection, Q_ARG(int, 80));
        QMetaObject::invokeMethod(&worker, "receiveMuted", Qt::QueuedConnection, Q_ARG(bool, false));
        QMetaObject::invokeMethod(&worker, "play", Qt::QueuedConnection, Q_ARG(QByteArray, tone(800)));
        // The level comes back only when the output device started.
        if (haveOutputDevice())
            waitUntil([&] { return levels > round; }, 3000);
        worker.stop();
        EXPECT_FALSE(worker.isRunning());
    }
    if (!haveOutputDevice()) {
        EXPECT_EQ(levels, 0) << "no output: play does nothing";
    }
}

// A worker whose player the test may look at, in the worker's thread.
class InspectedAudioThread : public AudioThread
{
  public:
    struct PlayerState {
        bool exists = false;
        bool output = false;
        bool input = false;
        bool muted = false;
    };
    // The player belongs to the worker's thread, so the read runs there while this call blocks,
    // which also keeps the captured state valid. With no thread running, a blocking call could
    // wait forever, so the read runs directly. Calling this from the worker's own thread would
    // deadlock.
    PlayerState playerState()
    {
        PlayerState state;
        auto read = [this, &state] {
            if (AudioPlayer *p = player()) {
                state.exists = true;
                state.output = p->hasOutputDevice();
                state.input = p->hasInputDevice();
                state.muted = p->isMuted();
            }
        };
        if (isRunning())
            QMetaObject::invokeMethod(this, read, Qt::BlockingQueuedConnection);
        else
            read();
        return state;
    }
};

// The slots are called directly in this thread while the worker has no player yet, so each must
// cope without one.
TEST(AudioThread, SlotsBeforeStartDoNothing)
{
    testApplication();
    InspectedAudioThread worker;
    QSignalSpy levels(&worker, &AudioThread::receiveLevel);
    worker.openAudioOutput(8000, 1, 16);
    worker.play(tone(80));
    worker.receiveVolume(10);
    worker.receiveMuted(true);
    worker.openAudioInput(8000, 1, 16);
    worker.closeAudioInput();
    worker.stop(); // not running: returns at once
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.playerState().exists);
    QCoreApplication::processEvents();
    EXPECT_EQ(levels.count(), 0);

    // What came before the start is not kept: the worker begins with a
    // player that has opened nothing and is not muted.
    worker.start();
    // receiveMuted(true) was called before the start, so a muted player here would mean that early
    // calls were kept.
    const InspectedAudioThread::PlayerState started = worker.playerState();
    EXPECT_TRUE(started.exists);
    EXPECT_FALSE(started.output);
    EXPECT_FALSE(started.input);
    EXPECT_FALSE(started.muted);
    worker.stop();
    // The player lasts only as long as the thread: there after start(), gone after stop().
    EXPECT_FALSE(worker.playerState().exists);
    EXPECT_EQ(levels.count(), 0);
}

} // namespace
