// Four-direction pad for pan/tilt control: arrow zones (down, left, up,
// right) around a centre button, self-painted, reporting presses and releases
// by zone index and name, optionally repeating the press while held. GUI thread only.
#ifndef GAUGE_CLOUD4_H
#define GAUGE_CLOUD4_H

#include "gauge_cloud_base.h"
#include "paneworks_global.h"

class PANEWORKS_EXPORT GaugeCloud4 : public GaugeCloudBase
{
    Q_OBJECT

  public:
    explicit GaugeCloud4(QWidget *parent = nullptr);
    ~GaugeCloud4() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

#endif
