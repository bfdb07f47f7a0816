// One day as a horizontal time axis (0 to 86400 s) with coloured bars for time
// spans and a cursor the user places by clicking; a guide line with the time
// follows the pointer. Drawn by QCustomPlot. GUI thread only.
#ifndef TIME_BAR_PLOT_H
#define TIME_BAR_PLOT_H

#include "paneworks_global.h"

#include <QWidget>

#include <vector>

class QCustomPlot;
class QCPBars;
class QCPItemStraightLine;
class QCPItemText;
class QCPRange;

class PANEWORKS_EXPORT TimeBarPlot : public QWidget
{
    Q_OBJECT

  public:
    explicit TimeBarPlot(QWidget *parent = nullptr);

    // A horizontal bar from start to end (seconds) covering height/2 to 3*height/2
    // on the hidden axis; shown at the next replot.
    void addBars(double start, double end, double height, const QColor &color);
    void clearBars();
    unsigned getBarsSize() const;

    // Ignored while a mouse button is held on the plot.
    void setCursorValue(double value);
    double getCursorValue() const;
    void setCursorVisible(bool visible);

    void setDragEnabled(bool enabled);
    void setZoomEnabled(bool enabled);
    void setMargins(const QMargins &margins);
    void setYAxisHeight(double h);
    void resetShowRange();
    void setBackground(const QBrush &brush);
    void replot();

    // The plot inside, for callers that style it further.
    QCustomPlot *customPlot() const { return plot; }

  signals:
    void sig_cursorValueChanged(double value);

  protected:
    void leaveEvent(QEvent *event) override;

  private slots:
    void setxAxisRange(const QCPRange &newRange, const QCPRange &oldRange);
    void handleMousePressEvent(QMouseEvent *event);
    void handleMouseReleaseEvent(QMouseEvent *event);
    void handleMouseMoveEvent(QMouseEvent *event);

  private:
    void setupPlot();
    void setupCursor();

    QCustomPlot *plot;
    QCPItemStraightLine *cursor;
    QCPItemText *hoverText;
    QCPItemStraightLine *hoverLine;
    std::vector<QCPBars *> bars;
    bool dragging;
    double pressValue;
    int pressPixel;
};

#endif
