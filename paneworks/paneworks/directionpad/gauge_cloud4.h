// Four-direction pad for pan/tilt control: arrow zones (down, left, up,
// right) around a centre button, self-painted, reporting presses and releases
// by zone index and name, optionally repeating the press while held. GUI thread only.
#ifndef GAUGE_CLOUD4_H
#define GAUGE_CLOUD4_H

#include "gauge_cloud_base.h"
#include "paneworks_global.h"

#include <QRectF>
#include <QStringList>

class PANEWORKS_EXPORT GaugeCloud4 : public GaugeCloudBase
{
    Q_OBJECT

  public:
    explicit GaugeCloud4(QWidget *parent = nullptr);
    ~GaugeCloud4() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void mousePressed(int position, const QString &strPosition);
    void mouseReleased(int position, const QString &strPosition);

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    void drawText(QPainter *painter);

  private slots:
    void checkPressed();

  private:
    void pressStep(int index);

    QRectF leftRect;
    QRectF topRect;
    QRectF rightRect;
    QRectF bottomRect;
    QStringList positions;
};

#endif
