// The file playback widget playing an MP4 file the recorder made: a test
// subclass plays it through a stream thread that reads the file's packets
// as device frames. Start, pictures, position, pause and resume, the end of
// the file, and a second start on a new thread.
#include <cstring>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "annexb_clip.h"
#include "fs_log_capture.h"
#include "pv_proto_video_thread.h"
#include "save_mp4_ffmpeg.h"
#include "standard_video_widget.h"
#include "wait_until.h"

namespace
{

// Records a short clip with the MP4 recorder once for the whole suite, then plays that file
// through a StandardVideoWidget as if a device were sending it. The widget subclass makes the
// stream thread, the thread turns each video packet into a device frame with header, and the tests
// follow the result through signals, the painted image and the log. The constant below is added to
// every packet time, so that the first reported position is 10000 and can't be mistaken for an
// unset zero.
constexpr qint64 kFirstFrameMs = 10000;

// QApplication keeps references to argc and argv, so they are static and outlive it. An
// application that already exists is reused, because Qt allows only one per process.
QApplication &fileApplication()
{
    static int argc = 1;
    static char name[] = "framesmith_playback_file_test";
    static char *argv[] = {name, nullptr};
    static QApplication *application =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
    return application ? *application : *qobject_cast<QApplication *>(QCoreApplication::instance());
}

// Reads an MP4 file's H.264 packets as Annex-B device frames, one every
// 20 ms, and reports the position like a playback thread.
class FileFrameThread : public PvProtoVideoThread
{
  public:
    explicit FileFrameThread(const QString &file, QObject *parent) : PvProtoVideoThread(parent), path(file) {}
    // The running thread uses input and filter through readFrame(), so it must have ended before
    // closeFile() frees them. Waiting here also keeps it from calling overrides of an object
    // already half destroyed.
    ~FileFrameThread() override
    {
        stopped.store(true);
        wait();
        closeFile();
    }

  protected:
    bool initInput() override
    {
        // Drops what an earlier call left open. A failed call may leave input or filter allocated;
        // the next call or the destructor frees them.
        closeFile();
        if (avformat_open_input(&input, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(input, nullptr) < 0)
            return false;
        videoIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // MP4 stores H.264 units with length prefixes and keeps the parameter sets apart. This
        // filter writes start codes instead and puts the parameter sets back into the stream.
        const AVBitStreamFilter *annexb = av_bsf_get_by_name("h264_mp4toannexb");
        if (videoIndex < 0 || !annexb || av_bsf_alloc(annexb, &filter) < 0)
            return false;
        // The filter's input parameters and time base have to be set before av_bsf_init(), which
        // reads them.
        avcodec_parameters_copy(filter->par_in, input->streams[videoIndex]->codecpar);
        filter->time_base_in = input->streams[videoIndex]->time_base;
        return av_bsf_init(filter) >= 0;
    }

    // Delivers at most one video frame per call and skips packets of other streams. Any failure of
    // av_read_frame(), not just the end of the file, comes back as ReadEnd.
    int readFrame(KFrameHeader *buffer, std::size_t bufferSize, int) override
    {
        AVPacket *packet = av_packet_alloc();
        int result = ReadEnd;
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index != videoIndex) {
                av_packet_unref(packet);
                continue;
            }
            // Sending moves the packet's data into the filter and leaves the packet blank, so the
            // same packet can take the result. This filter gives one packet out for each one in,
            // so a single receive is enough.
            if (av_bsf_send_packet(filter, packet) < 0 || av_bsf_receive_packet(filter, packet) < 0) {
                result = ReadError;
                break;
            }
            const AVStream *stream = input->streams[videoIndex];
            // Checked before the first write to the buffer, since header and payload together must
            // fit in bufferSize.
            if (kFramePayloadOffset + static_cast<std::size_t>(packet->size) > bufferSize) {
                result = ReadError;
                break;
            }
            std::memset(buffer, 0, sizeof(KFrameHeader));
            buffer->magic = kFrameHeaderMagic;
            buffer->frameType = (packet->flags & AV_PKT_FLAG_KEY) ? 0 : 1;
            buffer->length = static_cast<uint32_t>(packet->size);
            buffer->codec = 0;
            buffer->width = static_cast<uint32_t>(stream->codecpar->width);
            buffer->height = static_cast<uint32_t>(stream->codecpar->height);
            // Converts from the stream's time base to milliseconds: a packet 1000 ms into the file
            // gets timestamp 11000.
            const qint64 ms = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
            buffer->timestamp = static_cast<uint64_t>(kFirstFrameMs + ms);
            std::memcpy(reinterpret_cast<uint8_t *>(buffer) + kFramePayloadOffset, packet->data,
                        static_cast<std::size_t>(packet->size));
            const qint64 at = static_cast<qint64>(buffer->timestamp);
            // The unsigned difference catches jumps both ways: a step back wraps to a huge number.
            // From position 10000 a frame at 11000 is not reported, as 1000 is not more than 1000,
            // but the one at 11040 is.
            if (static_cast<quint64>(at) - static_cast<quint64>(getPosition()) > 1000u)
                setPosition(at);
            result = ReadFrame;
            break;
        }
        // Also releases the packet's data, so the breaks above need no unref of their own.
        av_packet_free(&packet);
        // Paces the reading: frames 40 ms apart are handed out every 20 ms, about twice the
        // recorded speed.
        QThread::msleep(20);
        return result;
    }

    void closeVideo() override { PvProtoVideoThread::closeVideo(); }

  private:
    // Both calls accept a null pointer and reset theirs to null, so this can run repeatedly or
    // before anything was opened.
    void closeFile()
    {
        av_bsf_free(&filter);
        avformat_close_input(&input);
    }

    QString path;
    AVFormatContext *input = nullptr;
    AVBSFContext *filter = nullptr;
    int videoIndex = -1;
};

class FilePlaybackWidget : public StandardVideoWidget
{
  public:
    explicit FilePlaybackWidget(const QString &file) : path(file) {}
    // Stops here because in the base destructor the overrides of this class can no longer be
    // reached.
    ~FilePlaybackWidget() override { stop(); }
    int threadsMade = 0;

  protected:
    // An empty path stands for a thread that can't be made and lets a test provoke a failing
    // start.
    bool createVideoThread() override
    {
        if (path.isEmpty())
            return false;
        auto *thread = new FileFrameThread(path, this);
        thread->setVideoMode(widgetPara.videoMode);
        thread->setReadTimeout(600);
        videoThread = thread;
        ++threadsMade;
        return true;
    }
    // Does nothing without a thread. Otherwise the thread is told to stop and moved to
    // stoppingThreads rather than deleted, and videoThread is null from then on, even if the old
    // thread is still winding down.
    void releaseVideoThread() override
    {
        if (!videoThread)
            return;
        if (videoThread->previewRef().load() > 0)
            videoThread->previewRef().fetch_sub(1);
        videoThread->stop();
        stoppingThreads.append(videoThread);
        videoThread = nullptr;
    }

  private:
    QString path;
};

class FilePlaybackTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        fileApplication();
        dir = new QTemporaryDir;
        file = dir->filePath(QStringLiteral("recorded.mp4"));
        const QString clip = dir->filePath(QStringLiteral("clip.h264"));
        // Without a clip no file is recorded, and the playing test then fails on its size check.
        if (!makeVideoClip(clip, 320, 240, 4.0, 25))
            return;
        const std::vector<ClipFrame> frames = splitAnnexB(readFileBytes(clip), false);
        SaveMp4FFmpeg recorder;
        recorder.setPara(KVideoEncPara{AVCodecH264, 320, 240, 25, 0, 0}, KAudioEncPara{});
        recorder.setTimebase(AVRational{1, 1000});
        recorder.open(file);
        uint64_t ts = 0;
        for (const ClipFrame &unit : frames) {
            std::vector<uint8_t> buffer(kFramePayloadOffset + static_cast<std::size_t>(unit.data.size()) + 8, 0);
            KFrameHeader header{};
            header.magic = kFrameHeaderMagic;
            header.frameType = unit.key ? 0 : 1;
            header.length = static_cast<uint32_t>(unit.data.size());
            header.timestamp = ts;
            std::memcpy(buffer.data(), &header, kFramePayloadOffset);
            std::memcpy(buffer.data() + kFramePayloadOffset, unit.data.constData(),
                        static_cast<std::size_t>(unit.data.size()));
            recorder.writeData(reinterpret_cast<KFrameHeader *>(buffer.data()));
            // The recorder's queue holds 100 packets and drops what comes beyond that. Waiting at
            // 50 keeps every frame in the file.
            while (recorder.queuedCount() > 50)
                QThread::msleep(1);
            ts += 40;
        }
        // Writes the queued packets and the trailer, so the file is complete before a test opens
        // it.
        recorder.stop();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // The video mode must be set before start(), because createVideoThread() copies it to the
    // thread. A failed ASSERT leaves only this helper, not the calling test.
    void startWidget(FilePlaybackWidget &widget)
    {
        widget.resize(320, 240);
        widget.show();
        WidgetPara para = widget.getWidgetPara();
        para.videoMode = VideoMode_Painter;
        widget.setWidgetPara(para);
        ASSERT_TRUE(widget.start());
    }

    static QTemporaryDir *dir;
    static QString file;
};

QTemporaryDir *FilePlaybackTest::dir = nullptr;
QString FilePlaybackTest::file;

TEST_F(FilePlaybackTest, PlaysPausesResumesAndEnds)
{
    ASSERT_TRUE(QFileInfo(file).size() > 0) << "the recorder made no file";
    FsLogCapture log;
    FilePlaybackWidget widget(file);
    QSignalSpy playStart(&widget, &AbstractVideoWidget::sig_receivePlayStart);
    QSignalSpy playFinish(&widget, &AbstractVideoWidget::sig_receivePlayFinsh);
    QSignalSpy position(&widget, &StandardVideoWidget::receivePosition);
    startWidget(widget);
    EXPECT_TRUE(widget.start());
    EXPECT_EQ(widget.threadsMade, 1) << "a second start makes no thread";
    ASSERT_TRUE(waitUntil([&] { return playStart.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return position.count() >= 1 && !widget.getImage().isNull(); }));
    EXPECT_EQ(position.at(0).at(0).toLongLong(), kFirstFrameMs);
    EXPECT_EQ(widget.getImage().size(), QSize(320, 240));

    widget.pause();
    EXPECT_TRUE(widget.getVideoThread()->getIsPause());
    QThread::msleep(100);
    // Delivers positions already queued, so that the count taken next is final for the paused
    // state.
    QCoreApplication::processEvents();
    const int pausedAt = position.count();
    // Unpaused, 1300 ms would pass about 65 frames, or 2.6 s of recording, and the position would
    // have moved.
    QThread::msleep(1300);
    QCoreApplication::processEvents();
    EXPECT_EQ(position.count(), pausedAt) << "a paused playback stands";
    EXPECT_TRUE(widget.isPlaying());
    widget.resume();
    EXPECT_FALSE(widget.getVideoThread()->getIsPause());

    ASSERT_TRUE(waitUntil([&] { return playFinish.count() == 1; }, 60000)) << "the end of the file";
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_EQ(widget.getVideoThread(), nullptr);
    EXPECT_TRUE(widget.getImage().isNull()) << "cleared at the end";
    EXPECT_TRUE(log.contains(QStringLiteral("end of file")));
    // 4 s of recording: positions at 10, 11.x, 12.x and 13.x s.
    EXPECT_GE(position.count(), 3);
    // With steps of 1040 ms the positions are 10000, 11040, 12080 and 13120, so the last lies
    // beyond 13000.
    EXPECT_GE(position.last().at(0).toLongLong(), kFirstFrameMs + 3000);

    // Ending by itself leaves the widget ready for another start.
    ASSERT_TRUE(widget.start());
    EXPECT_EQ(widget.threadsMade, 2);
    ASSERT_TRUE(waitUntil([&] { return playStart.count() == 2; }));
    widget.stop();
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_EQ(widget.stoppingThreadCount() >= 1, true);
}

TEST_F(FilePlaybackTest, ThreadThatCannotBeMadeFailsTheStart)
{
    FsLogCapture log;
    FilePlaybackWidget widget{QString()};
    EXPECT_FALSE(widget.start());
    EXPECT_FALSE(widget.isPlaying());
    EXPECT_TRUE(log.contains(QStringLiteral("(stdvwgt) create video thread fail")));
    // Nothing is checked after these calls; they must simply return when there is no thread.
    widget.pause();
    widget.resume();
    widget.seekFile(QDateTime::currentDateTimeUtc());
    widget.setSpeed(2);
    widget.stop();
}

} // namespace
