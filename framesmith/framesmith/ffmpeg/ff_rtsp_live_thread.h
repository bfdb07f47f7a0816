#ifndef FRAMESMITH_FF_RTSP_LIVE_THREAD_H
#define FRAMESMITH_FF_RTSP_LIVE_THREAD_H
// The live stream thread of a device whose streams are RTSP: the FFmpeg
// stream thread bound to one stream of one device, which supplies the stream
// URL before every open, the encoding it currently knows and the names of the
// recording files. Made by a thread set in the widgets' thread; the device
// calls run in the stream thread.

#include "device_interface.h"
#include "ffmpeg_video_thread.h"

class FFRtspLiveThread : public FFmpegVideoThread, public DeviceInterface
{
    Q_OBJECT

  public:
    explicit FFRtspLiveThread(QObject *parent = nullptr);
    ~FFRtspLiveThread() override;

    bool parseVideoUrl() override;
    int getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio) override;
    void setMP4FileName(RecordType type) override;
    void renameMP4File(RecordType type) override;
};

#endif
