#ifndef FRAMESMITH_DEVICE_LIVE_THREAD_H
#define FRAMESMITH_DEVICE_LIVE_THREAD_H
// What the TAVO and MERC live threads share: one stream of one bound device,
// frames read from the device's stream queue, the stream's encoding asked
// from the device, recording file names and their final names, and dropping
// the decoders of a channel's first stream while nobody watches. Runs in the
// stream thread like its base; see the TAVO and MERC classes for the steps
// that differ.

#include <QString>

#include "device_interface.h"
#include "framesmith_global.h"
#include "pv_proto_video_thread.h"

class FRAMESMITH_EXPORT DeviceLiveThread : public PvProtoVideoThread, public DeviceInterface
{
    Q_OBJECT

  public:
    // tag: the class's log tag, e.g. "(tvlvthr)".
    DeviceLiveThread(const QString &tag, QObject *parent);

    void setMP4FileName(RecordType type) override;
    void renameMP4File(RecordType type) override;

  protected:
    int readFrame(KFrameHeader *buffer, std::size_t bufferSize, int timeoutMs) override;
    void handlePreviewClose() override;
    int getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio) override;
    // Polls until `connected` answers true, connectTimeout / 100 times 100 ms
    // apart; false after the last try.
    template <class Poll> bool pollConnection(Poll connected);
    // How a missing recording is reported; the file name is given.
    virtual void reportMissingFile(const QString &message);

    const QString tag;
};

template <class Poll> bool DeviceLiveThread::pollConnection(Poll connected)
{
    const int tries = connectTimeout / 100;
    for (int i = 0; i < tries; ++i) {
        if (connected())
            return true;
        if (i + 1 < tries)
            QThread::msleep(100);
    }
    return false;
}

#endif
