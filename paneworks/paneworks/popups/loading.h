#pragma once
// Loading: the busy indicator laid over a window during long operations: a
// ring of dots whose sizes fall off behind a largest head dot that moves one
// place per paint. One shared instance, configured and shown by QUIHelper's
// showLoadingMovie. Exported for tests; the program reaches it through
// QUIHelper. GUI thread only.
#include "paneworks_global.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QTimer>

class PANEWORKS_EXPORT Loading : public QDialog
{
    Q_OBJECT
  public:
    explicit Loading(QWidget *parent = nullptr);

    static Loading *Instance();

    void setColor(const QColor &color);
    // A count below 2 draws one dot; a change rebuilds the ring at once.
    void setCount(int count);
    void setMaxRadius(float radius);
    void setMinRadius(float radius);
    void setInterval(int interval);
    void start();
    void stop();

    int headIndex() const { return index; }
    bool isRunning() const { return timer.isActive(); }
    float getRingRadius() const { return ringRadius; }
    QList<float> getRadii() const { return radii; }
    QList<QPointF> getPoints() const { return points; }

  public slots:
    void refresh();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void rebuildRing();

    int index = 0;
    QColor color{49, 177, 190};
    int count = 20;
    float minRadius = 5;
    float maxRadius = 30;
    int interval = 50;
    QTimer timer;
    float side = 0;
    float ringRadius = 0;
    QList<float> radii;
    QList<QPointF> points;
};
