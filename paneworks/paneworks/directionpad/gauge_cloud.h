// Eight-direction pad, the older variant of GaugeCloud4: four diagonal zones
// more, a press signal at every repaint while held on a zone, and a release
// signal for every release. GUI thread only.
#ifndef GAUGE_CLOUD_H
#define GAUGE_CLOUD_H

#include "gauge_cloud_base.h"
#include "paneworks_global.h"

#include <QRectF>
#include <QStringList>

class PANEWORKS_EXPORT GaugeCloud : public GaugeCloudBase
{
    Q_OBJECT

  public:
    explicit GaugeCloud(QWidget *parent = nullptr);
    ~GaugeCloud() override;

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
    QString nameOf(int index) const;

    QRectF leftRect;
    QRectF topRect;
    QRectF rightRect;
    QRectF bottomRect;
    QRectF leftTopRect;
    QRectF rightTopRect;
    QRectF leftBottomRect;
    QRectF rightBottomRect;
    QStringList positions;
};

#endif
