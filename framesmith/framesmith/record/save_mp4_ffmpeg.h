#ifndef FRAMESMITH_SAVE_MP4_FFMPEG_H
#define FRAMESMITH_SAVE_MP4_FFMPEG_H
// The MP4 recorder: writes one fragmented MP4 file (H.264/H.265 video, AAC
// audio converted from G.711 or PCM) from FFmpeg packets or device frames.
// The producer (one stream or download thread) calls setPara, setTimebase,
// setJoin, open, writeData and stop; it never waits for the disk: packets go
// into a queue of at most 100, and the recorder's own thread converts and
// muxes them.

#include <QList>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "abstract_save_thread.h"
#include "framesmith_global.h"
#include "kframe_header.h"
#include "ksdk_records.h"
#include "ksdk_types.h"

class AacConverter;

class FRAMESMITH_EXPORT SaveMp4FFmpeg : public AbstractSaveThread
{
    Q_OBJECT

  public:
    static constexpr int kQueueLimit = 100;
    // Samples per AAC frame: the audio clock of a file advances by this much
    // with every AAC frame written.
    static constexpr int kAacFrameSamples = 1024;

    explicit SaveMp4FFmpeg(QObject *parent = nullptr);
    ~SaveMp4FFmpeg() override;

    // Packets queued and not yet written; for tests and statistics.
    int queuedCount();

  public slots:
    void setPara(const KVideoEncPara &video, const KAudioEncPara &audio, int wait = 500);
    void setTimebase(const AVRational &timebase);
    void setJoin(bool join);
    // Queues a copy of an FFmpeg packet; the caller keeps its packet.
    void writeData(AVPacket *packet, bool isVideo);
    // Queues a packet built from a device frame and its payload.
    void writeData(KFrameHeader *header);

    bool init() override;
    void save() override;
    void close() override;
    void stop() override;

  private:
    AVStream *addStream(AVFormatContext *output, AVCodecID codecId);
    bool audioG711ToAAC(AVPacket *in, AVPacket *out);
    void clearQueue();
    void closeMp4();
    int createMp4(const char *path);
    AVPacket *dequeue();
    bool enqueue(AVPacket *packet);
    static AVCodecID getCodecId(KAVCodecID codec);
    static bool isACodecUsable(const KAudioEncPara &audio);
    static bool isVCodecUsable(const KVideoEncPara &video);
    static bool isAudioFrame(const KFrameHeader *header);
    static bool isVideoFrame(const KFrameHeader *header);
    bool isQueueEmpty();
    bool isQueueFull();
    void writePacket(AVPacket *packet);
    // Writes one dequeued packet into the file (recorder thread).
    void writeQueued(AVPacket *packet);
    // Writes one raw AAC frame at the next place of the audio clock.
    void writeAacFrame(AVPacket *packet);
    // Writes the AAC the converter still holds at the end of a file.
    void flushAudio();
    // Splits ADTS frames and passes each through the ADTS-to-raw filter.
    void writeAdtsFrames(const uint8_t *data, int size);

    int wait_ = 500;
    QSemaphore dataSem_;
    AVFormatContext *output_ = nullptr;
    AVBSFContext *adtsFilter_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    std::unique_ptr<AacConverter> aac_;
    QByteArray aacBuffer_;
    KVideoEncPara video_{};
    KAudioEncPara audio_{};
    AVRational timebase_{1, 1000};
    std::atomic<bool> join_{false};
    bool haveBase_ = false;
    int64_t baseTimestamp_ = 0;
    int64_t lastVideoTimestamp_ = 0;
    uint64_t lastFrameTimestamp_ = 0;
    int64_t gapTotal_ = 0;
    // Audio clock of the file (recorder thread): the first audio packet's
    // time in the audio stream's time base, and the AAC frames written since.
    bool haveAudioAnchor_ = false;
    int64_t audioAnchor_ = 0;
    int64_t aacFramesWritten_ = 0;
    QMutex queueMutex_;
    QList<AVPacket *> queue_;
};

#endif
