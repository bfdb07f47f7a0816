// The MP4 recorder fed with device frames cut from ffmpeg-made clips, checked
// with ffprobe: codecs, fragments, strictly rising audio times, the join rule,
// the 100-packet queue behind a stalled writer and a writer killed mid-file.
#include "annexb_clip.h"
#include "framesmith_log.h"
#include "kframe_header.h"
#include "save_mp4_ffmpeg.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{

QMutex g_logMutex;
QStringList g_log;

void captureLog(framesmith::LogLevel, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}

int logCount(const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    int n = 0;
    for (const QString &line : qAsConst(g_log))
        n += line.contains(text) ? 1 : 0;
    return n;
}

// One frame as a reader's buffer holds it: the header, then the payload from
// byte 48 on.
std::vector<uint8_t> frameBuffer(uint32_t type, uint32_t codec, const QByteArray &payload, uint64_t timestampMs)
{
    std::vector<uint8_t> buffer(kFramePayloadOffset + payload.size() + 8, 0);
    KFrameHeader header{};
    header.magic = kFrameHeaderMagic;
    header.frameType = type;
    header.length = static_cast<uint32_t>(payload.size());
    header.codec = codec;
    header.timestamp = timestampMs;
    std::memcpy(buffer.data(), &header, kFramePayloadOffset);
    std::memcpy(buffer.data() + kFramePayloadOffset, payload.constData(), static_cast<size_t>(payload.size()));
    return buffer;
}

struct Clips {
    QTemporaryDir dir;
    std::vector<ClipFrame> h264;
    std::vector<ClipFrame> h265;
    QByteArray alaw; // a 1 kHz tone, 8000 Hz
    QByteArray pcm;  // the same tone as 16-bit little-endian PCM
    bool ok = false;
    Clips()
    {
        const QString v264 = dir.path() + "/c.264";
        const QString v265 = dir.path() + "/c.265";
        const QString a = dir.path() + "/c.alaw";
        const QString p = dir.path() + "/c.pcm";
        ok = makeVideoClip(v264, 320, 240, 4, 25) && makeVideoClip(v265, 320, 240, 4, 25, true) &&
             makeAudioClip(a, "pcm_alaw", "alaw", 4) && makeAudioClip(p, "pcm_s16le", "s16le", 4);
        h264 = splitAnnexB(readFileBytes(v264), false);
        h265 = splitAnnexB(readFileBytes(v265), true);
        alaw = readFileBytes(a);
        pcm = readFileBytes(p);
    }
};

Clips &clips()
{
    static Clips c;
    return c;
}

// Feeds `frames` video frames 40 ms apart from `startMs`, with 320 bytes of
// A-law (40 ms) after each when audio is wanted; `jumpAt` moves every frame
// from that index on by `jumpMs`.
void feed(SaveMp4FFmpeg &recorder, const std::vector<ClipFrame> &video, int codec, bool audio, int frames,
          uint64_t startMs = 10000, int jumpAt = -1, uint64_t jumpMs = 0)
{
    for (int i = 0; i < frames && i < static_cast<int>(video.size()); ++i) {
        const uint64_t ts = startMs + 40u * static_cast<uint64_t>(i) + (jumpAt >= 0 && i >= jumpAt ? jumpMs : 0);
        auto v = frameBuffer(video[i].key ? 0 : 1, static_cast<uint32_t>(codec), video[i].data, ts);
        recorder.writeData(reinterpret_cast<KFrameHeader *>(v.data()));
        if (audio) {
            auto a = frameBuffer(kAudioFrameType, 3, clips().alaw.mid(i * 320, 320), ts);
            recorder.writeData(reinterpret_cast<KFrameHeader *>(a.data()));
        }
        // Like a live source: the writer keeps up.
        while (recorder.queuedCount() > 50)
            QThread::msleep(1);
    }
}

QStringList ffprobe(const QStringList &arguments)
{
    QProcess p;
    p.start("ffprobe", QStringList{"-v", "error"} + arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The file's audio decoded by ffmpeg to 16-bit mono samples.
std::vector<int16_t> decodedAudio(const QString &file)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QByteArray bytes = p.readAllStandardOutput();
    std::vector<int16_t> samples(static_cast<size_t>(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// Sign changes per second of 8 kHz samples, from `from` on.
double crossingsPerSecond(const std::vector<int16_t> &samples, size_t from)
{
    int crossings = 0;
    for (size_t i = from + 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    return samples.size() > from + 1 ? crossings * 8000.0 / static_cast<double>(samples.size() - from - 1) : 0;
}

QString codecs(const QString &file)
{
    return ffprobe({"-show_entries", "stream=codec_name,channels", "-of", "csv=p=0", file}).join(';');
}

// Packet times (seconds) of one stream ("v" or "a").
std::vector<double> packetTimes(const QString &file, const char *stream)
{
    std::vector<double> times;
    for (const QString &line :
         ffprobe({"-select_streams", stream, "-show_entries", "packet=pts_time", "-of", "csv=p=0", file}))
        times.push_back(line.toDouble());
    return times;
}

class RecorderTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(clips().ok);
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        framesmith::setLogTap(&captureLog);
    }
    void TearDown() override { framesmith::setLogTap(nullptr); }
    QTemporaryDir dir_;
};

TEST_F(RecorderTest, DeviceFramesGiveFragmentedMp4)
{
    struct Case {
        const char *name;
        int videoCodec;
        int width;
        int audioCodec;
        const char *expected;
    };
    const Case cases[] = {
        {"h264+aac", AVCodecH264, 320, AVCodecG711A, "h264;aac,1"},
        {"hevc+aac", AVCodecH265, 320, AVCodecG711A, "hevc;aac,1"},
        {"video only", AVCodecH264, 320, AVCodecNone, "h264"},
        {"audio only", AVCodecH264, 0, AVCodecG711A, "aac,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.path() + "/" + c.name + ".mp4";
        SaveMp4FFmpeg recorder;
        recorder.setPara(KVideoEncPara{c.videoCodec, c.width, 240, 25, 0, 0}, KAudioEncPara{c.audioCodec, 8000, 16, 1});
        recorder.setTimebase(AVRational{1, 1000});
        recorder.open(file);
        ASSERT_TRUE(recorder.isRecording());
        feed(recorder, c.videoCodec == AVCodecH265 ? clips().h265 : clips().h264, c.videoCodec,
             c.audioCodec != AVCodecNone, 75);
        recorder.stop();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(codecs(file).toStdString(), c.expected);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("moof")) << "not fragmented";
        if (c.width > 0) {
            EXPECT_EQ(packetTimes(file, "v").size(), 75u);
        }
        if (c.audioCodec != AVCodecNone) {
            const std::vector<double> audio = packetTimes(file, "a");
            EXPECT_GE(audio.size(), 20u); // 3 s of 8 kHz is 23 AAC frames, less the encoder's delay
            for (size_t i = 1; i < audio.size(); ++i)
                ASSERT_GT(audio[i], audio[i - 1]) << "at " << i;
        }
    }
}

// The camera's audio, G.711 or 16-bit PCM, arrives whole in the file: as
// long as it was (nothing held back in the AAC encoder at the close) and
// the same tone.
TEST_F(RecorderTest, AudioKeepsItsLengthAndSound)
{
    struct Case {
        const char *name;
        int codec;
        const QByteArray *clip;
        int bytesPer40Ms;
    };
    const Case cases[] = {
        {"G.711 A-law", AVCodecG711A, &clips().alaw, 320},
        {"16-bit PCM", AVCodecPCM, &clips().pcm, 640},
    };
    constexpr int kFrames = 75; // 3 s
    constexpr size_t kInputSamples = kFrames * 320;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.path() + "/" + c.name + ".mp4";
        SaveMp4FFmpeg recorder;
        recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{c.codec, 8000, 16, 1});
        recorder.setTimebase(AVRational{1, 1000});
        recorder.open(file);
        ASSERT_TRUE(recorder.isRecording());
        const auto &video = clips().h264;
        for (int i = 0; i < kFrames; ++i) {
            const uint64_t ts = 10000 + 40u * static_cast<uint64_t>(i);
            auto v = frameBuffer(video[i].key ? 0 : 1, AVCodecH264, video[i].data, ts);
            recorder.writeData(reinterpret_cast<KFrameHeader *>(v.data()));
            // The frame header's audio codec: 3 A-law, 5 PCM.
            auto a = frameBuffer(kAudioFrameType, c.codec == AVCodecPCM ? 5 : 3,
                                 c.clip->mid(i * c.bytesPer40Ms, c.bytesPer40Ms), ts);
            recorder.writeData(reinterpret_cast<KFrameHeader *>(a.data()));
            while (recorder.queuedCount() > 50)
                QThread::msleep(1);
        }
        recorder.stop();

        const std::vector<int16_t> samples = decodedAudio(file);
        // Every input sample, after the encoder's 1024 samples of start-up
        // and within the padding of the last frame.
        EXPECT_GE(samples.size(), kInputSamples + 1024);
        EXPECT_LE(samples.size(), kInputSamples + 2048);
        // A 1 kHz tone changes sign 2000 times a second.
        EXPECT_NEAR(crossingsPerSecond(samples, 2048), 2000.0, 100.0);
    }
}

TEST_F(RecorderTest, JoinShortensGapsToHalfASecond)
{
    struct Case {
        bool join;
        double gap; // seconds between the frames around the jump
    };
    // Frame 49 is at 11,960 ms, frame 50 at 70,000 ms.
    const Case cases[] = {{true, 0.5}, {false, 58.04}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.join);
        const QString file = dir_.path() + (c.join ? "/join.mp4" : "/nojoin.mp4");
        SaveMp4FFmpeg recorder;
        recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{});
        recorder.setTimebase(AVRational{1, 1000});
        recorder.setJoin(c.join);
        recorder.open(file);
        // 10,000 ms on, then a jump: frame 50 is at 70,000 ms.
        feed(recorder, clips().h264, AVCodecH264, false, 75, 10000, 50, 70000 - (10000 + 40 * 50));
        recorder.stop();
        const std::vector<double> times = packetTimes(file, "v");
        ASSERT_EQ(times.size(), 75u);
        EXPECT_NEAR(times[50] - times[49], c.gap, 0.01);
        EXPECT_NEAR(times[49] - times[48], 0.04, 0.01);
    }
}

TEST_F(RecorderTest, FileNameWithoutExtensionFallsBackToMpeg)
{
    const QString file = dir_.path() + "/noext";
    SaveMp4FFmpeg recorder;
    recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{});
    recorder.setTimebase(AVRational{1, 1000});
    recorder.open(file);
    feed(recorder, clips().h264, AVCodecH264, false, 25);
    recorder.stop();
    EXPECT_EQ(logCount("Could not deduce output format from file extension: using MPEG."), 1);
    EXPECT_EQ(ffprobe({"-show_entries", "format=format_name", "-of", "csv=p=0", file}).join("").toStdString(), "mpeg");
}

// A recorder whose writer waits until the test lets it go.
class StalledRecorder : public SaveMp4FFmpeg
{
  public:
    QSemaphore go;
    std::atomic<bool> released{false};
    void save() override
    {
        if (!released.load()) {
            go.acquire();
            released.store(true);
        }
        SaveMp4FFmpeg::save();
    }
};

TEST_F(RecorderTest, QueueHoldsAHundredPacketsBehindAStalledWriter)
{
    const QString file = dir_.path() + "/stalled.mp4";
    StalledRecorder recorder;
    recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{});
    recorder.setTimebase(AVRational{1, 1000});
    recorder.open(file);
    const auto &video = clips().h264;
    for (int i = 0; i < 100; ++i) {
        auto v = frameBuffer(video[i].key ? 0 : 1, AVCodecH264, video[i].data, 10000u + 40u * i);
        recorder.writeData(reinterpret_cast<KFrameHeader *>(v.data()));
    }
    EXPECT_EQ(recorder.queuedCount(), 100);
    for (int i = 100; i < 100 + 30; ++i) {
        auto v = frameBuffer(1, AVCodecH264, video[i % video.size()].data, 10000u + 40u * i);
        recorder.writeData(reinterpret_cast<KFrameHeader *>(v.data()));
    }
    EXPECT_EQ(recorder.queuedCount(), 100);
    EXPECT_EQ(logCount("queue is full"), 30);
    recorder.go.release();
    recorder.stop(); // the queued packets are all written before the trailer
    EXPECT_EQ(packetTimes(file, "v").size(), 100u);
}

TEST_F(RecorderTest, WriterKilledMidFileLeavesAReadableFile)
{
    // Forked, so that the child writes where this test looks; no thread of
    // ours runs at this point.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString file = dir_.path() + "/killed.mp4";
    EXPECT_EXIT(
        {
            SaveMp4FFmpeg recorder;
            recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{AVCodecG711A, 8000, 16, 1});
            recorder.setTimebase(AVRational{1, 1000});
            recorder.open(file);
            feed(recorder, clips().h264, AVCodecH264, true, 80); // three whole groups of pictures and a bit
            while (recorder.queuedCount() > 0)
                QThread::msleep(5);
            QThread::msleep(200);
            std::raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(codecs(file).toStdString(), "h264;aac,1");
    // Fragments end at key frames: the three finished groups are readable.
    EXPECT_GE(packetTimes(file, "v").size(), 75u);
}

} // namespace
