#ifndef FRAMESMITH_FFMPEG_VIDEO_THREAD_H
#define FRAMESMITH_FFMPEG_VIDEO_THREAD_H
// The stream thread that reads its stream through FFmpeg's demuxers (an RTSP
// camera stream): opens the input after a TCP check, guards every blocking
// FFmpeg call with the connect and read time-outs and the stop request,
// decodes video and audio for the widgets, feeds the undecoded packets to the
// recorders and re-opens the stream when it breaks or changes.
//
// Threads: the object lives in the thread that made it (the GUI thread);
// run(), the interrupt callback, decoding and recording control run in the
// stream thread. Settings and flags come from the base (see there).

#include <atomic>

#include "abstract_video_thread.h"
#include "ksdk_records.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

class FFmpegVideoThread : public AbstractVideoThread
{
    Q_OBJECT

  public:
    explicit FFmpegVideoThread(QObject *parent = nullptr);
    ~FFmpegVideoThread() override;

    // Called before every open; fills the video URL. False aborts the open.
    virtual bool parseVideoUrl();
    // The encoding the source reports now; 0 when the records were filled.
    virtual int getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio);

    static int avinterruptCallBackFun(void *opaque);

    static constexpr int kAudioBufferSize = 288000;

  public slots:
    bool openVideo();
    void closeVideo();
    void play() override;
    void stop() override;

  protected:
    void run() override;

    bool initInput();
    bool initVideo();
    bool initHardware();
    bool initAudioInput();
    void saveMP4(AVPacket *packet, bool isKeyVideo);

  private:
    // One opened stream, read until it stops, breaks or changes; true when
    // the stream should be opened again.
    bool readStream();
    void decodeVideoPacket();
    void decodeAudioPacket();
    void rgbPath(AVFrame *frame, int height);
    void hardwareSnapshot();
    void startRecording(RecordType type);
    void stopRecorders();
    QString safeUrl() const;
    // The base's stop flag is cleared by every close of an opened stream; a
    // stop request that arrives around a restart is kept here as well, so the
    // thread still ends.
    bool stopWanted() const;
    bool passIsSoftware() const { return passHardware == QLatin1String("none"); }
    static bool videoUsable(const KVideoEncPara &video);
    static bool audioUsable(const KAudioEncPara &audio);
    static bool sameVideo(const KVideoEncPara &a, const KVideoEncPara &b);
    static bool sameAudio(const KAudioEncPara &a, const KAudioEncPara &b);

    int videoStreamIndex = -1;
    int audioStreamIndex = -1;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> opening{false};
    std::atomic<bool> reading{false};
    int64_t openStartTime = 0;
    std::atomic<int64_t> lastReadMs{0};
    AVPacket *packet = nullptr;
    AVFrame *videoFrame = nullptr;
    AVFrame *audioFrame = nullptr;
    AVFrame *rgbFrame = nullptr;
    uint8_t *rgbBuffer = nullptr;
    SwsContext *rgbConverter = nullptr;
    AVFrame *transferFrame = nullptr;
    SwrContext *resampler = nullptr;
    uint8_t *audioBuffer = nullptr;
    AVDictionary *options = nullptr;
    AVFormatContext *formatCtx = nullptr;
    const AVCodec *videoCodec = nullptr;
    AVCodecContext *videoCodecCtx = nullptr;
    const AVCodec *audioCodec = nullptr;
    AVCodecContext *audioCodecCtx = nullptr;
    AVCodecID videoCodecId = AV_CODEC_ID_H264;
    AVCodecID audioCodecId = AV_CODEC_ID_PCM_MULAW;
    KVideoEncPara latestVideo{};
    KAudioEncPara latestAudio{};
    // The hardware name of the pass (stream thread only).
    QString passHardware = QStringLiteral("none");
};

#endif
