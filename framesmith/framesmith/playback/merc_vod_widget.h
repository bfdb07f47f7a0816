#ifndef FRAMESMITH_MERC_VOD_WIDGET_H
#define FRAMESMITH_MERC_VOD_WIDGET_H
// The playback widget of one recording of a MERC device: makes and
// configures a new playback thread for every start and names its snapshots.
// Started, stopped, paused, resumed, sought and sped up through the file
// playback widget's operations. GUI thread only.

#include <QSharedPointer>

#include "framesmith_global.h"
#include "knet_device.h"
#include "ksdk_records.h"
#include "standard_video_widget.h"

class FRAMESMITH_EXPORT MERCVodWidget : public StandardVideoWidget
{
    Q_OBJECT

  public:
    explicit MERCVodWidget(QWidget *parent = nullptr);
    ~MERCVodWidget() override;

    bool init(const QSharedPointer<KNetDevice> &device, int channel);
    void setVodStartPara(const VodStartPara &para) { request = para; }
    bool isReadStreamTimeout() const;

  public slots:
    void snap(const QString &path = QString(), bool preview = false) override;

  protected:
    bool createVideoThread() override;
    void releaseVideoThread() override;

  private:
    int channel = 0;
    QSharedPointer<KNetDevice> device;
    VodStartPara request;
};

#endif
