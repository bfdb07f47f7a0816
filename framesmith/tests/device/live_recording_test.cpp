// Recordings of a device live thread: files begin at a key frame and are
// split by the save interval, by an encoding change and by a new day (the
// library's clock is replaced), closed with their final names, and read back
// with ffprobe.
#include <atomic>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "framesmith_clock.h"
#include "live_fixture.h"
#include "tavo_live_thread.h"
#include "wait_until.h"

namespace
{

// A clock the test moves by hand.
class ManualClock
{
  public:
    // The installed function reads this object's time through `this`, so the destructor puts an
    // empty function in its place before the object goes away.
    explicit ManualClock(const QDateTime &start) : msecs_(start.toMSecsSinceEpoch())
    {
        framesmith::setClock([this] { return QDateTime::fromMSecsSinceEpoch(msecs_.load()); });
    }
    ~ManualClock() { framesmith::setClock({}); }
    void set(const QDateTime &time) { msecs_.store(time.toMSecsSinceEpoch()); }

  private:
    // Atomic because the test sets the time while the live thread may be reading it.
    std::atomic<qint64> msecs_;
};

// The defaults double as the failure result: if ffprobe fails, the codec list is empty and both
// numbers are 0.
struct Probe {
    QStringList codecs;
    int width = 0;
    int videoPackets = 0;
};

Probe probe(const QString &path)
{
    Probe result;
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_type,codec_name,width,nb_read_packets"),
                                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return result;
    // ffprobe prints the fields in its own order, not in the order asked for: a video line reads
    // like "h264,video,320,25", an audio line has no width. That is why the packet count is taken
    // from the last field.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        // Splitting at line ends leaves an empty piece after the last line, which is skipped here.
        if (fields.size() < 3)
            continue;
        result.codecs << fields.at(0);
        if (fields.at(1) == QLatin1String("video")) {
            result.width = fields.at(2).toInt();
            result.videoPackets = fields.last().toInt();
        }
    }
    return result;
}

KVideoEncPara videoEncoding(int width, int height)
{
    KVideoEncPara video;
    video.codec = 1;
    video.width = width;
    video.height = height;
    return video;
}

KAudioEncPara alawEncoding()
{
    KAudioEncPara audio;
    audio.codec = 33;
    audio.sampleRate = 8000;
    audio.bitWidth = 16;
    audio.channelCount = 1;
    return audio;
}

// Drives a real live thread against a fake device. A test starts a recording, feeds frames, drains
// them, moves the clock and stops the thread before it looks at the files. Moving the clock
// without draining first would let earlier frames be read at the later time.
class LiveRecordingTest : public LiveDeviceTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDevice(TransportTavo);
        // The encoding is set before the thread starts. One test overwrites it with a size of 0 by
        // 0 to get no file.
        ASSERT_EQ(device->setCodecInfo(0, 0, videoEncoding(320, 240), alawEncoding()), RetSuccess);
        ASSERT_EQ(thread.bindDevice(device), 0);
        thread.setStreamChannel(0, 0);
        thread.setReadTimeout(600);
        thread.setOpenSleepTime(100);
    }

    void startRecording(AbstractVideoThread::RecordType type, int interval, bool audio)
    {
        thread.setSavePath(type, dir.path());
        thread.setSaveInterval(type, interval);
        thread.setSaveAudio(type, audio);
        thread.recordStart(type);
        thread.play();
        // Frames are fed once the device reports its media as on, so the first key frame reaches
        // the recording.
        ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
    }

    void stopThread()
    {
        // After wait() returns, run() has ended and the last file is closed under its final name.
        // Calling this again from TearDown does no harm.
        thread.stop();
        thread.wait();
    }

    // The finished files of a day, oldest first.
    QStringList files(const QString &day) const
    {
        QDir live(dir.path() + QLatin1Char('/') + day + QStringLiteral("/live"));
        // The names begin with the start time, written from year down to second, so sorting by
        // name also sorts by time.
        QStringList names = live.entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
        for (QString &name : names)
            name = live.filePath(name);
        return names;
    }

    // Waits until the thread has read everything fed so far: each empty read
    // switches the media on again, and the second empty read after this call
    // began after the feeding ended.
    void waitDrained()
    {
        const std::size_t calls = fake->mediaCalls().size();
        ASSERT_TRUE(waitUntil([&] { return fake->mediaCalls().size() >= calls + 2; }));
    }

    // Feeds frames with one 40 ms A-law block after each.
    void feedWithAudio(const Clip &clip, std::size_t first, std::size_t last, uint64_t baseMs)
    {
        // 320 A-law bytes at 8000 bytes per second last 40 ms, the same as one video frame at 25
        // frames per second.
        const QByteArray block(320, '\x55');
        for (std::size_t i = first; i < last && i < clip.frames.size(); ++i) {
            // The time uses the index within the clip, so frames 25 to 49 with base 0 run from
            // 1000 to 1960 ms and continue an earlier feed of frames 0 to 24.
            fake->feedVideo(0, 0, clip.frames[i].data, clip.frames[i].key, clip.codec, clip.width, clip.height,
                            baseMs + 40 * i);
            fake->feedAudio(0, 0, block, 3, baseMs + 40 * i);
        }
    }

    // Stops the thread even if an ASSERT left the test early; the QThread member must not be
    // destroyed while it runs.
    void TearDown() override { stopThread(); }

    QTemporaryDir dir;
    TAVOLiveThread thread;
};

// Local time. The date decides the day folder and the time appears in the file names.
const QDateTime kStart(QDate(2024, 3, 2), QTime(9, 30, 0));

} // namespace

TEST_F(LiveRecordingTest, SaveIntervalSplitsAtTheNextKeyFrame)
{
    const Clip &clip = ClipStore::h264Small();
    ManualClock clock(kStart);
    startRecording(AbstractVideoThread::MANUAL_RECORD, 60, true);

    feedWithAudio(clip, 0, 25, 0);
    waitDrained();
    // One second past the interval of 60. The cut waits for frame 25, the next key frame, so that
    // the new file can be decoded from its start.
    clock.set(kStart.addSecs(61));
    feedWithAudio(clip, 25, 50, 0);
    waitDrained();
    clock.set(kStart.addSecs(70));
    stopThread();

    const QStringList made = files(QStringLiteral("2024-03-02"));
    ASSERT_EQ(made.size(), 2);
    // The name holds start and end: 09:30:00 to 09:31:01. The second file starts in the same
    // second in which the first one ends.
    EXPECT_TRUE(made.at(0).endsWith(QStringLiteral("/20240302T093000_20240302T093101_0.mp4")));
    EXPECT_TRUE(made.at(1).endsWith(QStringLiteral("/20240302T093101_20240302T093110_0.mp4")));
    for (const QString &file : made) {
        SCOPED_TRACE(qPrintable(file));
        const Probe p = probe(file);
        EXPECT_TRUE(p.codecs.contains(QStringLiteral("h264")));
        EXPECT_TRUE(p.codecs.contains(QStringLiteral("aac")));
        EXPECT_EQ(p.width, 320);
        // 25 and 25 of the 50 frames fed: the split neither loses nor repeats one.
        EXPECT_EQ(p.videoPackets, 25);
    }
}

TEST_F(LiveRecordingTest, EncodingChangeSplitsAndTheNewFileHasTheNewSize)
{
    const Clip &small = ClipStore::h264Small();
    const Clip &large = ClipStore::h264Large();
    ManualClock clock(kStart);
    // With an interval of -1 and an unchanged day, the new encoding is the one thing left that can
    // cause a split.
    startRecording(AbstractVideoThread::MANUAL_RECORD, -1, false);

    feedClip(*fake, small, 0, 50);
    waitDrained();
    clock.set(kStart.addSecs(5));
    // Changed after the small clip is drained and before the large one is fed, so each frame is
    // read under its own encoding.
    ASSERT_EQ(device->setCodecInfo(0, 0, videoEncoding(352, 288), alawEncoding()), RetSuccess);
    // Base 2000 carries on after the 50 frames of 40 ms already fed.
    feedClip(*fake, large, 0, 50, 2000);
    waitDrained();
    clock.set(kStart.addSecs(9));
    stopThread();

    const QStringList made = files(QStringLiteral("2024-03-02"));
    ASSERT_EQ(made.size(), 2);
    const Probe first = probe(made.at(0));
    const Probe second = probe(made.at(1));
    // Saving audio is off, so video must be the sole stream in the file.
    EXPECT_EQ(first.codecs, QStringList{QStringLiteral("h264")});
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.videoPackets, 50);
    EXPECT_EQ(second.width, 352);
    EXPECT_EQ(second.videoPackets, 50);
}

TEST_F(LiveRecordingTest, NewDaySplitsAnAutomaticRecording)
{
    const Clip &clip = ClipStore::h264Small();
    const QDateTime lateEvening(QDate(2024, 3, 2), QTime(23, 59, 58));
    ManualClock clock(lateEvening);
    startRecording(AbstractVideoThread::AUTO_RECORD, -1, false);

    // The first key frame begins the file, the second one notes the day.
    feedClip(*fake, clip, 0, 50);
    waitDrained();
    // Four seconds on from 23:59:58 is 00:00:02 of the next day.
    clock.set(lateEvening.addSecs(4));
    // The clip starts again at its first key frame, where the split can happen, while the
    // timestamps go on from 2000 ms.
    feedClip(*fake, clip, 0, 25, 2000);
    waitDrained();
    stopThread();

    // A file belongs to the folder of the day it began, so the first one stays under 2 March
    // although its name ends on 3 March.
    const QStringList before = files(QStringLiteral("2024-03-02"));
    const QStringList after = files(QStringLiteral("2024-03-03"));
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(before.at(0).endsWith(QStringLiteral("/20240302T235958_20240303T000002_0.mp4")));
    EXPECT_EQ(probe(before.at(0)).videoPackets, 50);
    EXPECT_EQ(probe(after.at(0)).videoPackets, 25);
}

TEST_F(LiveRecordingTest, NoFileWithoutAUsableEncoding)
{
    // Replaces the encoding from SetUp before the thread starts, so no frame is read under the
    // usable one.
    ASSERT_EQ(device->setCodecInfo(0, 0, videoEncoding(0, 0), alawEncoding()), RetSuccess);
    const Clip &clip = ClipStore::h264Small();
    startRecording(AbstractVideoThread::MANUAL_RECORD, -1, false);
    feedClip(*fake, clip, 0, 50);
    waitDrained();
    stopThread();
    // Not even the day folder may appear, which shows that the encoding is checked before anything
    // is created on disk.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
