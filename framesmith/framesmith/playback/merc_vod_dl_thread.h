#ifndef FRAMESMITH_MERC_VOD_DL_THREAD_H
#define FRAMESMITH_MERC_VOD_DL_THREAD_H
// The download of a time range of a MERC device's recording into MP4 files
// under "<save path>/<day>/vod": a new file begins at a key frame when the
// stream's coding changes or the file has reached its length limit, and
// every finished file is named after its start time, end time and channel.
//
// Threads: bindDevice and the base's setters in the caller's thread before
// startDL; the overrides run in the download thread; the recorder writes in
// its own thread.

#include <QSharedPointer>

#include "abstract_video_dl_thread.h"
#include "framesmith_global.h"
#include "knet_device.h"
#include "ksdk_records.h"

class FRAMESMITH_EXPORT MERCVodDLThread : public AbstractVideoDLThread
{
    Q_OBJECT

  public:
    explicit MERCVodDLThread(QObject *parent = nullptr);
    ~MERCVodDLThread() override;

    bool bindDevice(const QSharedPointer<KNetDevice> &device, unsigned int channel);

  protected:
    void initOption() override;
    void makeSaveSubDir() override;
    bool beforeDownload() override;
    void afterDownload() override;
    int readFrame(KFrameHeader *header, std::size_t bufferSize, int timeoutMs) override;
    int handleSaveMP4(KFrameHeader *header) override;

  private:
    // Indexes into the base's progress block.
    enum { FirstPts = 0, LastVideoPts = 1, ProgressPts = 2 };

    bool isSdpChanged();
    QString nameText(qint64 pts) const;
    QString writingName() const;
    void stopAndRename();

    QSharedPointer<KNetDevice> device;
    unsigned int channel = 0;
    VodSdp sdp;
};

#endif
