#ifndef FRAMESMITH_PV_PROTO_VIDEO_THREAD_H
#define FRAMESMITH_PV_PROTO_VIDEO_THREAD_H
// The stream thread for streams the device SDK delivers as whole frames (a
// KFrameHeader and its payload). Its run loop opens the stream, reads one
// frame at a time, decodes from the first key frame on while a widget
// watches, hands pictures and PCM on through the base's signals, and writes
// every frame undecoded into the recorders that are on, beginning and
// splitting files on key frames. The device-dependent steps are virtual and
// filled in by the live and playback threads; the frame read is pure.
//
// run() and everything it calls execute in the stream thread, which owns the
// codec and the frame buffer; the widgets change flags and settings from the
// GUI thread (see the base).

#include <QDate>

#include "abstract_video_thread.h"
#include "codecbox.h"
#include "framesmith_global.h"
#include "kframe_header.h"
#include "ksdk_records.h"

class MediaCodec;

class FRAMESMITH_EXPORT PvProtoVideoThread : public AbstractVideoThread
{
    Q_OBJECT

  public:
    // Frame buffer of one run: the largest frame a reader takes.
    static constexpr std::size_t kFrameBufferSize = 1024 * 1024 + sizeof(KFrameHeader);

    enum ReadResult { ReadFrame = 0, ReadEnd = 1, ReadNoFrame = 2, ReadError = 3 };

    explicit PvProtoVideoThread(QObject *parent = nullptr);
    ~PvProtoVideoThread() override;

    // Keeps a sixth: six empty reads make up the configured time-out.
    void setReadTimeout(int ms) override;

    static bool isVideoCodecUsable(const KVideoEncPara &video);
    static bool isAudioCodecUsable(const KAudioEncPara &audio);
    static bool isSameVideoCodec(const KVideoEncPara &a, const KVideoEncPara &b);
    static bool isSameAudioCodec(const KAudioEncPara &a, const KAudioEncPara &b);

  public slots:
    void pause() override;
    void next() override;
    virtual bool openVideo();
    virtual void closeVideo();

  protected:
    void run() override;

    virtual void initOption();
    virtual bool initInput();
    virtual void initOther();
    virtual bool checkConnect();
    // ReadFrame, ReadEnd, ReadNoFrame or ReadError; the buffer holds
    // bufferSize bytes.
    virtual int readFrame(KFrameHeader *buffer, std::size_t bufferSize, int timeoutMs) = 0;
    virtual void handlePreviewClose();
    virtual void decodeImage();
    virtual void beforeSaveMP4(KFrameHeader *header);
    virtual int getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio);

    void decodeVideo(KFrameHeader *header);
    void decodeAudio(KFrameHeader *header);
    void afterDecodeVideo(bool codecChanged);

    // How a decoded picture is laid out: Y, U and V planes (YUV 4:2:0), Y
    // and interleaved UV planes (NV12), or a device surface.
    enum class PictureLayout { None, ThreePlanes, LumaAndChroma, Surface };
    static PictureLayout layoutOf(const _tag_yuv_frame_s &picture);
    void afterDecodeAudio();
    void saveMP4(KFrameHeader *header);
    void closeMP4(RecordType type);
    void closeAllMP4();
    bool isCodecChanged(bool withAudio);
    bool isDateChanged();
    void setCurRecordCodec(const KVideoEncPara &video, const KAudioEncPara &audio);
    // Destroys the video decoder after telling the widgets; none: nothing.
    void destroyVideoDecoder();
    void destroyAudioDecoder();

    MediaCodec *codec = nullptr;
    _tag_vdec_param_s videoParam{};
    _tag_adec_param_s audioParam{};
    _tag_yuv_frame_s yuvFrame{};
    _tag_rgb_frame_s rgbFrame{};
    _tag_audio_frame_s audioFrame{};
    KFrameHeader lastVideoHeader{};
    KFrameHeader lastAudioHeader{};
    KVideoEncPara curRecordVideo;
    KAudioEncPara curRecordAudio;
    QDate recordDate;
    int noFrameCount = 0;

  private:
    void beginRecording(RecordType type);
    static const uint8_t *payloadOf(const KFrameHeader *header);
};

#endif
