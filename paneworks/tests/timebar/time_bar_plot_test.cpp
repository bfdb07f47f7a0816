// Time bar: a click places the cursor and reports seconds, a drag reports
// nothing, the visible range stays inside the day and above 30 s, bars paint.
#include "time_bar_plot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace
{

// Shows a bar 864 pixels wide, so a full day of 86400 s comes to 100 s per pixel, or somewhat more
// once the axis margins are taken off.
struct ShownBar {
    TimeBarPlot bar;
    QCustomPlot *plot;

    ShownBar()
    {
        bar.resize(864, 120);
        bar.show();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
        plot = bar.customPlot();
        // The replot settles the axis rectangle, on which the conversions between seconds and
        // pixels in at() and resolution() depend.
        plot->replot();
    }

    QPoint at(double seconds) const
    {
        // Rounding to a whole pixel moves the point by up to half a pixel, so results are compared
        // within resolution().
        return QPoint(qRound(plot->xAxis->coordToPixel(seconds)), plot->axisRect()->center().y());
    }

    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        // Qt separates the button that caused the event from those held down. A move has no cause,
        // and a release names the left button although it is no longer held.
        QMouseEvent event(type, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent does no hit testing, so the event goes straight to the plot, whose coordinates
        // at() returns.
        QApplication::sendEvent(plot, &event);
    }

    // Seconds per pixel: the resolution of a click.
    double resolution() const { return plot->xAxis->range().size() / plot->axisRect()->width(); }
};

} // namespace

TEST(TimeBarPlot, ClickPlacesTheCursorAndReportsSeconds)
{
    ShownBar shown;
    QSignalSpy spy(&shown.bar, &TimeBarPlot::sig_cursorValueChanged);
    const QPoint noon = shown.at(43200);
    shown.send(QEvent::MouseButtonPress, noon, Qt::LeftButton);
    shown.send(QEvent::MouseButtonRelease, noon, Qt::NoButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(spy.at(0).at(0).toDouble(), 43200, shown.resolution());
    EXPECT_NEAR(shown.bar.getCursorValue(), 43200, shown.resolution());
    EXPECT_EQ(static_cast<QWidget &>(shown.bar).cursor().shape(), Qt::ArrowCursor);
}

TEST(TimeBarPlot, DragMovesTheRangeAndReportsNothing)
{
    ShownBar shown;
    shown.bar.setDragEnabled(true);
    // The range is kept inside the day, so a view of the full day could not be dragged. This one
    // leaves 20000 s free on the left, while 100 pixels are worth a little over 1157 s.
    shown.plot->xAxis->setRange(20000, 30000);
    shown.plot->replot();
    shown.bar.setCursorValue(25000);
    QSignalSpy spy(&shown.bar, &TimeBarPlot::sig_cursorValueChanged);

    const QPoint from = shown.at(25000);
    const QPoint to = from + QPoint(100, 0);
    shown.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    shown.bar.setCursorValue(1000); // ignored while a button is held
    // The button goes down and comes up at different places, with moves between, so the release
    // must not be taken for a click.
    shown.send(QEvent::MouseMove, from + QPoint(50, 0), Qt::LeftButton);
    shown.send(QEvent::MouseMove, to, Qt::LeftButton);
    shown.send(QEvent::MouseButtonRelease, to, Qt::NoButton);

    EXPECT_EQ(spy.count(), 0);
    EXPECT_LT(shown.plot->xAxis->range().lower, 20000) << "dragging right shows earlier times";
    // Still 25000: neither the call made during the drag nor the release moved the cursor.
    EXPECT_DOUBLE_EQ(shown.bar.getCursorValue(), 25000);
}

TEST(TimeBarPlot, RangeStaysInsideTheDayAndAboveThirtySeconds)
{
    TimeBarPlot bar;
    QCPAxis *x = bar.customPlot()->xAxis;
    struct Row {
        const char *name;
        double lower, upper;
        double expectLower, expectUpper;
    } rows[] = {
        {"ordinary", 1000, 2000, 1000, 2000},           {"31 s visible", 1000, 1031, 1000, 1031},
        {"30 s is too narrow", 1000, 1030, 1000, 1031}, {"zoomed to 5 s", 500, 505, 1000, 1031},
        {"past both ends", -500, 90000, 0, 86400},      {"past the end", 86000, 87000, 86000, 86400},
    };
    // The rows share one axis and their order matters. A range that is too narrow is put back to
    // the one before it, not widened: 500 to 505 ends as 1000 to 1031, left by the row above. A
    // range past the day is cut, not shifted: 86000 to 87000 keeps its lower end and becomes 400 s
    // long.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        x->setRange(row.lower, row.upper);
        EXPECT_DOUBLE_EQ(x->range().lower, row.expectLower);
        EXPECT_DOUBLE_EQ(x->range().upper, row.expectUpper);
    }
    bar.resetShowRange();
    EXPECT_DOUBLE_EQ(x->range().lower, 0);
    EXPECT_DOUBLE_EQ(x->range().upper, 86400);
}

TEST(TimeBarPlot, BarsPaintHorizontally)
{
    ShownBar shown;
    shown.bar.setYAxisHeight(1);
    // The second number is the end of the bar and not its length. The sample at 10000 s is past
    // 7200 but before 3600 + 7200 = 10800, so it would be green if it were a length.
    shown.bar.addBars(3600, 7200, 0.5, Qt::green);
    EXPECT_EQ(shown.bar.getBarsSize(), 1u);
    // The cursor line could otherwise cover one of the sampled pixels.
    shown.bar.setCursorVisible(false);
    shown.plot->replot();
    // The picture has the plot's own size, so positions from coordToPixel can be used as pixel
    // indexes.
    const QImage image = shown.plot->toPixmap().toImage();
    const int yInside = qRound(shown.plot->yAxis->coordToPixel(0.5));
    const int yOutside = qRound(shown.plot->yAxis->coordToPixel(0.9));
    EXPECT_EQ(QColor(image.pixel(shown.at(5400).x(), yInside)), QColor(Qt::green));
    EXPECT_NE(QColor(image.pixel(shown.at(10000).x(), yInside)), QColor(Qt::green));
    EXPECT_NE(QColor(image.pixel(shown.at(5400).x(), yOutside)), QColor(Qt::green));

    shown.bar.clearBars();
    EXPECT_EQ(shown.bar.getBarsSize(), 0u);
    EXPECT_EQ(shown.plot->plottableCount(), 0);
}

TEST(TimeBarPlot, HoverGuideFollowsAndLeaves)
{
    ShownBar shown;
    QCPItemText *label = nullptr;
    // The guide's label is found by its type among the plot's items; with more than one text item
    // the last would be taken.
    for (int i = 0; i < shown.plot->itemCount(); ++i) {
        if (auto *text = qobject_cast<QCPItemText *>(shown.plot->item(i))) {
            label = text;
        }
    }
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->visible());
    // No button is held, so this is hovering and not a drag. 3661 s is 01:01:01, but one pixel is
    // worth about 100 s, so the text is checked just up to the tens of minutes.
    shown.send(QEvent::MouseMove, shown.at(3661), Qt::NoButton);
    EXPECT_TRUE(label->visible());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("01:0"))) << label->text().toStdString();

    QEvent leave(QEvent::Leave);
    // The leave event goes to the bar, while the moves went to the plot inside it.
    QApplication::sendEvent(&shown.bar, &leave);
    EXPECT_FALSE(label->visible());
}
