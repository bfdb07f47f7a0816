/*
 * Shows a day of seconds on a QCustomPlot x axis, with time spans drawn as sideways bars and two
 * kinds of vertical line over them. The plot's mouse signals drive the state: a press sets the
 * dragging flag, which freezes the guide line and blocks setCursorValue(), and a release clears it
 * after deciding whether it was a click. Range changes made by dragging or zooming come back
 * through setxAxisRange(), which corrects them. Bars and lines belong to the plot, and the
 * pointers kept here do not own them. Most setters only change state, so callers finish with
 * replot().
 */
#include "time_bar_plot.h"

#include <QGridLayout>
#include <QTime>

#include <qcustomplot.h>

namespace
{

constexpr double kDaySeconds = 86400;
// The visible span never shrinks to this or less.
constexpr double kMinSpan = 30;

} // namespace

TimeBarPlot::TimeBarPlot(QWidget *parent)
    : QWidget(parent), plot(new QCustomPlot(this)), cursor(nullptr), hoverText(nullptr), hoverLine(nullptr),
      dragging(false), pressValue(0), pressPixel(0)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);
    setupPlot();
    setupCursor();
}

void TimeBarPlot::setupPlot()
{
    QSharedPointer<QCPAxisTickerTime> ticker(new QCPAxisTickerTime);
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    ticker->setTickCount(6);
    plot->xAxis->setTicker(ticker);
    plot->xAxis->setTickLength(30, 0);
    plot->xAxis->setSubTickLength(10, 0);
    plot->xAxis->grid()->setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    // Hidden but still in use: its range decides how tall the bars appear.
    plot->yAxis->setVisible(false);
    // Set before rangeChanged is connected, so this first range does not pass through
    // setxAxisRange().
    plot->xAxis->setRange(0, kDaySeconds);

    connect(plot->xAxis, qOverload<const QCPRange &, const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TimeBarPlot::setxAxisRange);
    connect(plot, &QCustomPlot::mousePress, this, &TimeBarPlot::handleMousePressEvent);
    connect(plot, &QCustomPlot::mouseRelease, this, &TimeBarPlot::handleMouseReleaseEvent);
    connect(plot, &QCustomPlot::mouseMove, this, &TimeBarPlot::handleMouseMoveEvent);
}

void TimeBarPlot::setupCursor()
{
    cursor = new QCPItemStraightLine(plot);
    cursor->setLayer(QStringLiteral("overlay"));
    cursor->setPen(QPen(Qt::red, 1.5, Qt::SolidLine));
    cursor->setClipToAxisRect(true);

    hoverLine = new QCPItemStraightLine(plot);
    hoverLine->setLayer(QStringLiteral("overlay"));
    hoverLine->setPen(QPen(Qt::red, 1, Qt::DashDotDotLine));
    hoverLine->setClipToAxisRect(true);
    hoverLine->setVisible(false);

    hoverText = new QCPItemText(plot);
    hoverText->setLayer(QStringLiteral("overlay"));
    hoverText->setFont(QFont(font().family(), 10));
    hoverText->setColor(Qt::red);
    hoverText->setPositionAlignment(Qt::AlignCenter);
    hoverText->setVisible(false);
}

void TimeBarPlot::addBars(double start, double end, double height, const QColor &color)
{
    // With the y axis as key axis the bars lie on their side. The value counts from the base, so
    // 3600 to 7200 becomes base 3600 and length 3600. At height 1 the bar is centred on 1 and
    // covers 0.5 to 1.5.
    auto *bar = new QCPBars(plot->yAxis, plot->xAxis);
    bar->setBaseValue(start);
    bar->setData(QVector<double>{height}, QVector<double>{end - start});
    bar->setWidth(height);
    bar->setPen(QPen(color));
    bar->setBrush(QBrush(color, Qt::SolidPattern));
    bars.push_back(bar);
}

void TimeBarPlot::clearBars()
{
    // This deletes every plottable in the plot, including any added through customPlot(). The
    // vector must be emptied with it, or it would hold dangling pointers.
    plot->clearPlottables();
    bars.clear();
}

unsigned TimeBarPlot::getBarsSize() const
{
    return static_cast<unsigned>(bars.size());
}

void TimeBarPlot::setCursorValue(double value)
{
    if (dragging) {
        return;
    }
    // Two points with the same time make the line vertical. It extends without end through both,
    // so a later change of the y range does not shorten it.
    cursor->point1->setCoords(value, plot->yAxis->range().lower);
    cursor->point2->setCoords(value, plot->yAxis->range().upper);
}

double TimeBarPlot::getCursorValue() const
{
    return cursor->point1->key();
}

void TimeBarPlot::setCursorVisible(bool visible)
{
    cursor->setVisible(visible);
}

void TimeBarPlot::setDragEnabled(bool enabled)
{
    plot->setInteraction(QCP::iRangeDrag, enabled);
    // Restricts dragging to the time axis; the bars' vertical scale stays put.
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
}

void TimeBarPlot::setZoomEnabled(bool enabled)
{
    plot->setInteraction(QCP::iRangeZoom, enabled);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
}

void TimeBarPlot::setMargins(const QMargins &margins)
{
    // Left and right are computed by the plot to fit its labels, so only the top and bottom of
    // margins take effect.
    plot->axisRect()->setAutoMargins(QCP::msLeft | QCP::msRight);
    plot->axisRect()->setMargins(margins);
}

void TimeBarPlot::setYAxisHeight(double h)
{
    // An axis of twice a bar's height centres it: with h = 2, a bar of height 1 leaves 0.5 free
    // above and below.
    plot->yAxis->setRange(0, h);
}

void TimeBarPlot::resetShowRange()
{
    plot->xAxis->setRange(0, kDaySeconds);
}

void TimeBarPlot::setBackground(const QBrush &brush)
{
    plot->setBackground(brush);
}

void TimeBarPlot::replot()
{
    plot->replot(QCustomPlot::rpRefreshHint);
}

void TimeBarPlot::leaveEvent(QEvent *event)
{
    hoverLine->setVisible(false);
    hoverText->setVisible(false);
    plot->replot(QCustomPlot::rpRefreshHint);
    QWidget::leaveEvent(event);
}

// Setting the range here emits rangeChanged again, and the recursion ends because QCPAxis ignores
// an unchanged range. Moving to -100..3500 is cut to 0..3500, so pushing against an edge also
// narrows the view. Zooming to 1000..1020 leaves only 20 s, so the old range is put back.
void TimeBarPlot::setxAxisRange(const QCPRange &newRange, const QCPRange &oldRange)
{
    const double upper = qMin(newRange.upper, kDaySeconds);
    const double lower = qMax(newRange.lower, 0.0);
    if (upper - lower > kMinSpan) {
        plot->xAxis->setRange(lower, upper);
    } else if (QCPRange::validRange(oldRange)) {
        plot->xAxis->setRange(oldRange);
    }
}

void TimeBarPlot::handleMousePressEvent(QMouseEvent *event)
{
    dragging = true;
    const QCPRange range = plot->xAxis->range();
    pressValue = qBound(range.lower, plot->xAxis->pixelToCoord(event->pos().x()), range.upper);
    pressPixel = event->pos().x();
    // This is QWidget's pointer shape; the member named cursor is the red line.
    setCursor(Qt::ClosedHandCursor);
    hoverLine->setVisible(false);
    hoverText->setVisible(false);
}

void TimeBarPlot::handleMouseReleaseEvent(QMouseEvent *event)
{
    // A click releases where it pressed. The press pixel is compared, not the
    // pixel of the pressed time: a range drag moves that time along with the
    // pointer, which would make every drag look like a click.
    const double x = event->pos().x();
    // Positions are whole pixels, so this means the very same column: pressed at 200, a release at
    // 201 is already a drag.
    if (qAbs(x - pressPixel) < 1) {
        const double value = plot->xAxis->pixelToCoord(x);
        // The points are set directly because dragging is still true and setCursorValue() would
        // return early. For the same reason, a slot that calls setCursorValue() during the signal
        // below has no effect.
        cursor->point1->setCoords(value, plot->yAxis->range().lower);
        cursor->point2->setCoords(value, plot->yAxis->range().upper);
        plot->replot(QCustomPlot::rpRefreshHint);
        emit sig_cursorValueChanged(cursor->point1->key());
    }
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void TimeBarPlot::handleMouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        return;
    }
    const double x = plot->xAxis->pixelToCoord(event->pos().x());
    const QCPRange yRange = plot->yAxis->range();
    hoverLine->point1->setCoords(x, yRange.lower);
    hoverLine->point2->setCoords(x, yRange.upper);
    hoverLine->setVisible(true);
    // Fractions are cut off and QTime wraps at midnight: 3725.9 reads 01:02:05, and 86400 reads
    // 00:00:00.
    hoverText->setText(QTime(0, 0, 0, 0).addSecs(static_cast<int>(x)).toString(QStringLiteral("hh:mm:ss")));
    hoverText->position->setCoords(x, yRange.center());
    hoverText->setVisible(true);
    plot->replot(QCustomPlot::rpRefreshHint);
}
