#ifndef FRAMESMITH_MERC_VOD_THREAD_H
#define FRAMESMITH_MERC_VOD_THREAD_H
// The stream thread of one playback of a MERC device's recording: starts the
// playback of a time range on the device, reads the playback frames, decodes
// them and hands pictures and sound to its widget like a live stream, and
// passes pause, resume, seek and speed on to the device. It records nothing
// and, unlike a live thread, does not open again after a failed open.
//
// Threads: made by its playback widget in the GUI thread, where its slots
// (seekFile, setSpeed by name; pause and next called directly) run; run()
// and the read, decode and close steps run in the stream thread. The device
// calls of both may overlap on the same device, which camwire allows.

#include <atomic>

#include <QDateTime>

#include "device_interface.h"
#include "framesmith_global.h"
#include "ksdk_records.h"
#include "pv_proto_video_thread.h"

class FRAMESMITH_EXPORT MERCVodThread : public PvProtoVideoThread, public DeviceInterface
{
    Q_OBJECT

  public:
    // Failed reads in a row that are tolerated; the next one ends playback.
    static constexpr int kToleratedReadErrors = 3;

    explicit MERCVodThread(QObject *parent = nullptr);
    ~MERCVodThread() override;

    void setVodStartPara(const VodStartPara &para) { request = para; }
    VodStartPara getVodStartPara() const { return request; }
    qint64 getLastVideoTimestamp() const { return lastVideoPts.load(); }

    using AbstractVideoThread::setSpeed;

  public slots:
    void pause() override;
    void next() override;
    void seekFile(QDateTime time);
    void setSpeed(int speed);

  protected slots:
    void closeVideo() override;

  protected:
    void run() override;
    bool initInput() override;
    bool checkConnect() override;
    int readFrame(KFrameHeader *buffer, std::size_t bufferSize, int timeoutMs) override;
    void decodeImage() override;

  private:
    void handleFrame(KFrameHeader *buffer);

    VodStartPara request;
    std::atomic<qint64> lastVideoPts{0};
};

#endif
