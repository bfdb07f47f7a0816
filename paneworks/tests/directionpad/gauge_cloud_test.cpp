// Direction pads: zones by pointer position, press/release signals, auto-repeat
// and style palettes. Events go straight to the pad; grab() runs the paint that
// decides the zone, so no window system timing is involved.
#include "gauge_cloud.h"
#include "gauge_cloud4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

void moveTo(QWidget &pad, QPointF point)
{
    QMouseEvent move(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &move);
}

void press(QWidget &pad, QPointF point)
{
    QMouseEvent event(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &event);
    pad.grab(); // the repaint the press asks for
}

void release(QWidget &pad, QPointF point)
{
    QMouseEvent event(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &event);
}

void click(QWidget &pad, QPointF point)
{
    moveTo(pad, point);
    press(pad, point);
    release(pad, point);
}

// Zone centres of a pad whose shorter side is side, centred at c.
QPointF zoneCentre(QPointF c, double side, double dx, double dy)
{
    return c + QPointF(dx * side / 10.0, dy * side / 10.0);
}

using Calls = QList<QPair<int, QString>>;

Calls calls(const QSignalSpy &spy)
{
    Calls out;
    for (const QList<QVariant> &call : spy) {
        out << qMakePair(call.at(0).toInt(), call.at(1).toString());
    }
    return out;
}

} // namespace

TEST(GaugeCloud4, ZonesSignalOncePerPress)
{
    struct Row {
        const char *zone;
        double dx, dy; // in tenths of the side from the centre
        int index;
        const char *name;
        bool releaseSignal;
    } rows[] = {
        {"bottom", 0, 3.1, 0, "底部", true}, {"left", -3.1, 0, 1, "左侧", true}, {"top", 0, -3.1, 2, "顶部", true},
        {"right", 3.1, 0, 3, "右侧", true},  {"centre", 0, 0, 4, "中间", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.zone);
        GaugeCloud4 pad;
        pad.resize(145, 145);
        QSignalSpy pressed(&pad, &GaugeCloud4::mousePressed);
        QSignalSpy released(&pad, &GaugeCloud4::mouseReleased);
        const QPointF point = zoneCentre(QPointF(pad.rect().center()), 145, row.dx, row.dy);
        moveTo(pad, point);
        press(pad, point);
        pad.grab();
        pad.grab(); // further repaints while held send nothing more
        release(pad, point);
        const QPair<int, QString> expected(row.index, QString::fromUtf8(row.name));
        EXPECT_EQ(calls(pressed), Calls{expected});
        EXPECT_EQ(calls(released), row.releaseSignal ? Calls{expected} : Calls{});
    }
}

TEST(GaugeCloud4, ReleaseWithoutZoneAndLaterMisses)
{
    GaugeCloud4 pad;
    pad.resize(145, 145);
    QSignalSpy pressed(&pad, &GaugeCloud4::mousePressed);
    QSignalSpy released(&pad, &GaugeCloud4::mouseReleased);
    const QPointF outside(2, 2);
    click(pad, outside);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(released.count(), 0) << "no zone was ever pressed";

    click(pad, zoneCentre(QPointF(pad.rect().center()), 145, 0, -3.1));
    ASSERT_EQ(released.count(), 1);
    // A later press on no zone reports the zone pressed before on release.
    click(pad, outside);
    EXPECT_EQ(pressed.count(), 1);
    ASSERT_EQ(released.count(), 2);
    EXPECT_EQ(released.at(1).at(0).toInt(), 2);
}

TEST(GaugeCloud4, HitSquaresFollowTheShorterSide)
{
    // 300 x 145: side 145, squares 14.5 wide centred 44.95 from the centre.
    GaugeCloud4 pad;
    pad.resize(300, 145);
    const QPointF c(pad.rect().center());
    struct Row {
        double dx;
        int expectIndex; // -1 = no signal
    } rows[] = {{-44.95, 1}, {44.95, 3}, {-44.95 - 6, 1}, {-44.95 - 8.5, -1}, {44.95 + 8.5, -1}};
    // Pointer positions are whole pixels: the rows keep a pixel away from the edges.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dx);
        QSignalSpy pressed(&pad, &GaugeCloud4::mousePressed);
        click(pad, c + QPointF(row.dx, 0));
        if (row.expectIndex < 0) {
            EXPECT_EQ(pressed.count(), 0);
        } else {
            ASSERT_EQ(pressed.count(), 1);
            EXPECT_EQ(pressed.at(0).at(0).toInt(), row.expectIndex);
        }
    }
}

TEST(GaugeCloud4, AutoRepeatStartsAfterDelayThenEveryInterval)
{
    GaugeCloud4 pad;
    pad.resize(145, 145);
    pad.setAutoRepeat(true);
    QSignalSpy pressed(&pad, &GaugeCloud4::mousePressed);
    QSignalSpy released(&pad, &GaugeCloud4::mouseReleased);
    const QPointF left = zoneCentre(QPointF(pad.rect().center()), 145, -3.1, 0);
    moveTo(pad, left);

    QElapsedTimer clock;
    clock.start();
    press(pad, left);
    ASSERT_EQ(pressed.count(), 1) << "the press signal at once";

    // Repeats are due 500 ms + 200 ms after the press, then every 200 ms.
    // Only lower bounds on the time since the press are checked: a timer may
    // fire up to 5% of its interval early, never much more, but a loaded
    // machine may make any of them late (so the gap between two repeats
    // observed here can be short: a late timer keeps its schedule).
    QList<qint64> at;
    while (pressed.count() < 3 && clock.elapsed() < 10000) {
        const int before = pressed.count();
        pressed.wait(2000);
        for (int i = before; i < pressed.count(); ++i) {
            at << clock.elapsed();
        }
    }
    ASSERT_EQ(pressed.count(), 3);
    ASSERT_EQ(at.size(), 2);
    EXPECT_GE(at.at(0), 600);
    EXPECT_GE(at.at(1), 800);
    for (const QList<QVariant> &call : pressed) {
        EXPECT_EQ(call.at(0).toInt(), 1);
    }

    release(pad, left);
    EXPECT_EQ(released.count(), 1);
    const int afterRelease = pressed.count();
    QTest::qWait(500);
    EXPECT_EQ(pressed.count(), afterRelease) << "the release stops the repeat";
}

TEST(GaugeCloud4, StylePalettes)
{
    GaugeCloud4 pad;
    EXPECT_EQ(pad.getCloudStyle(), GaugeCloud4::CloudStyle_Blue);
    EXPECT_EQ(pad.getPressColor(), QColor(QStringLiteral("#4ceeeeee")));
    EXPECT_EQ(pad.getTextColor(), QColor(210, 210, 210));
    pad.setCloudStyle(GaugeCloud4::CloudStyle_Blue);
    EXPECT_EQ(pad.getTextColor(), QColor(210, 210, 210)) << "unchanged style loads no palette";

    pad.setCloudStyle(GaugeCloud4::CloudStyle_White);
    EXPECT_EQ(pad.getTextColor(), QColor(150, 150, 150));
    EXPECT_EQ(pad.getPressColor(), QColor(50, 50, 50));
    EXPECT_EQ(pad.getBgColor(), QColor(25, 31, 37));
    EXPECT_EQ(pad.getEnterColor(), QColor(14, 153, 160));

    pad.setBgColor(Qt::red);
    pad.setCloudStyle(GaugeCloud4::CloudStyle_Black);
    EXPECT_EQ(pad.getBgColor(), QColor(25, 31, 37));
    EXPECT_EQ(pad.getBaseColor(), QColor(63, 67, 76));
    EXPECT_EQ(pad.getArcColor(), QColor(41, 45, 54));
    EXPECT_EQ(pad.getBorderColor(), QColor(34, 163, 169));
    EXPECT_EQ(pad.getTextColor(), QColor(210, 210, 210));
    EXPECT_EQ(pad.getEnterColor(), QColor(14, 153, 160));
    EXPECT_EQ(pad.getPressColor(), QColor(255, 255, 255));

    EXPECT_EQ(pad.sizeHint(), QSize(145, 145));
    EXPECT_EQ(pad.minimumSizeHint(), QSize(50, 50));
    EXPECT_EQ(pad.font().family(), QStringLiteral("controlIconFont"));
    // Every style paints without trouble, also an unknown one.
    for (int style = 0; style <= 5; ++style) {
        pad.setCloudStyle(static_cast<GaugeCloud4::CloudStyle>(style));
        EXPECT_FALSE(pad.grab().isNull());
    }
}

TEST(GaugeCloud, EightZonesAndSignalsAtEveryRepaint)
{
    struct Row {
        const char *zone;
        double dx, dy;
        int index;
        const char *name;
    } rows[] = {
        {"bottom", 0, 3.1, 0, "底部"}, {"bottom-left", -2.15, 2.15, 1, "左下角"},
        {"left", -3.1, 0, 2, "左侧"},  {"top-left", -2.15, -2.15, 3, "左上角"},
        {"top", 0, -3.1, 4, "顶部"},   {"top-right", 2.15, -2.15, 5, "右上角"},
        {"right", 3.1, 0, 6, "右侧"},  {"bottom-right", 2.15, 2.15, 7, "右下角"},
        {"centre", 0, 0, 8, "中间"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.zone);
        GaugeCloud pad;
        pad.resize(200, 200);
        QSignalSpy pressed(&pad, &GaugeCloud::mousePressed);
        QSignalSpy released(&pad, &GaugeCloud::mouseReleased);
        const QPointF point = zoneCentre(QPointF(pad.rect().center()), 200, row.dx, row.dy);
        moveTo(pad, point);
        press(pad, point);
        pad.grab();
        release(pad, point);
        const QPair<int, QString> expected(row.index, QString::fromUtf8(row.name));
        EXPECT_EQ(calls(pressed), (Calls{expected, expected}));
        EXPECT_EQ(calls(released), Calls{expected});
    }

    GaugeCloud pad;
    QSignalSpy released(&pad, &GaugeCloud::mouseReleased);
    click(pad, QPointF(1, 1));
    ASSERT_EQ(released.count(), 1) << "the eight-way pad always reports a release";
    EXPECT_EQ(released.at(0).at(1).toString(), QString());
    EXPECT_EQ(pad.sizeHint(), QSize(200, 200));
    EXPECT_EQ(pad.getPressColor(), QColor(255, 255, 255));
}
