#ifndef FRAMESMITH_MERC_LIVE_THREAD_H
#define FRAMESMITH_MERC_LIVE_THREAD_H
// The live stream thread of one stream of a MERC device (stream protocol 4):
// waits for the device connection, switches the stream's media on (counting
// refusals for the connection limit) and off, and writes the encoding seen in
// the frames back into the device's stream record, so recordings begin and
// split on what the stream really carries. Made by a thread set; its run
// loop runs in the stream thread.

#include "device_live_thread.h"

class FRAMESMITH_EXPORT MERCLiveThread : public DeviceLiveThread
{
    Q_OBJECT

  public:
    explicit MERCLiveThread(QObject *parent = nullptr);
    ~MERCLiveThread() override;

  public slots:
    void closeVideo() override;

  protected:
    bool initInput() override;
    bool checkConnect() override;
    void beforeSaveMP4(KFrameHeader *header) override;
    void reportMissingFile(const QString &message) override;

  private:
    void updateAVCodec(const KFrameHeader *header);
    void updateDeviceAVCodec(const KVideoEncPara &video, const KAudioEncPara &audio);
};

#endif
