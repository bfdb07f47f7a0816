// Eight-direction pad, the older variant of GaugeCloud4: four diagonal zones
// more, a press signal at every repaint while held on a zone, and a release
// signal for every release. GUI thread only.
#ifndef GAUGE_CLOUD_H
#define GAUGE_CLOUD_H

#include "gauge_cloud_base.h"
#include "paneworks_global.h"

class PANEWORKS_EXPORT GaugeCloud : public GaugeCloudBase
{
    Q_OBJECT

  public:
    explicit GaugeCloud(QWidget *parent = nullptr);
    ~GaugeCloud() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

#endif
