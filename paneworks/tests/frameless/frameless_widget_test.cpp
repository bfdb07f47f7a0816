// Frameless windows by event filter: bands, cursors and the resize rules of
// FramelessWidget, MoveWidgetHelper's clamping, and the padding bands and
// state handling of FramelessDialog.
#include "frameless_dialog.h"
#include "frameless_main_window.h"
#include "frameless_widget.h"
#include "gui_test_environment.h"
#include "move_widget_helper.h"
#include "plat_frameless.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

namespace
{

// Sends the press at a point local to w and derives the global position from where w is now.
// sendEvent delivers before it returns, so the filters under test have already run when the next
// line of a test executes, and no event loop is needed.
void press(QWidget *w, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, local, w->mapToGlobal(local), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A hover event stands in for the pointer's travel during a drag here. The old and new positions
// are the same, so the distance can only come from comparing this point with the earlier press,
// not from the event itself.
void hover(QWidget *w, QPoint local)
{
    QHoverEvent event(QEvent::HoverMove, local, local);
    QApplication::sendEvent(w, &event);
}

// The left button is passed as the cause while the held buttons are empty, which is how Qt
// describes the state just after a release.
void release(QWidget *w, QPoint local)
{
    QMouseEvent event(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A move has no causing button, so the held state carries the left button. The global position is
// worked out at the time of the call, before the widget reacts to the move.
void moveTo(QWidget *w, QPoint local)
{
    QMouseEvent event(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A 300 x 200 frameless window at (100, 100) managed by a FramelessWidget,
// with a 30-pixel title bar.
struct ManagedWindow {
    // Declared first, so it exists before title and frameless take its address, and it is
    // destroyed last, after frameless has gone.
    QWidget window;
    QWidget *title = new QWidget(&window);
    FramelessWidget frameless{&window};

    ManagedWindow()
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        window.setMinimumSize(100, 80);
        // As wide as the window, so any press with y below 30 that is outside the bands lands on
        // the title bar.
        title->setGeometry(0, 0, 300, 30);
        frameless.setTitleBar(title);
        window.show();
    }
};

TEST(FramelessWidget, TakesOverItsParentWidget)
{
    ManagedWindow m;
    EXPECT_TRUE(m.window.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(m.window.testAttribute(Qt::WA_MouseTracking));
    EXPECT_TRUE(m.window.windowFlags().testFlag(Qt::FramelessWindowHint)) << "flags left as the caller set them";
}

TEST(FramelessWidget, HoverSetsTheBandCursor)
{
    ManagedWindow m;
    // One window serves all the cases in turn. The last point, in the middle, follows a corner
    // case, so it also shows that leaving a band brings the arrow back.
    const struct {
        QPoint at;
        Qt::CursorShape cursor;
    } cases[] = {
        {{2, 100}, Qt::SizeHorCursor},   {{297, 100}, Qt::SizeHorCursor},   {{150, 2}, Qt::SizeVerCursor},
        {{150, 197}, Qt::SizeVerCursor}, {{2, 2}, Qt::SizeFDiagCursor},     {{297, 2}, Qt::SizeBDiagCursor},
        {{2, 197}, Qt::SizeBDiagCursor}, {{297, 197}, Qt::SizeFDiagCursor}, {{150, 100}, Qt::ArrowCursor},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
        hover(&m.window, c.at);
        EXPECT_EQ(m.window.cursor().shape(), c.cursor);
    }
}

TEST(FramelessWidget, TitleBarDragMovesOnlyWhenMoveEnabled)
{
    ManagedWindow m;
    // The drag from (50, 15) to (80, 35) is 30 right and 20 down, which takes the window from
    // (100, 100) to (130, 120).
    press(&m.window, {50, 15});
    hover(&m.window, {80, 35});
    release(&m.window, {80, 35});
    EXPECT_EQ(m.window.pos(), QPoint(130, 120));

    // Only the move is switched off. The same gesture starts from the place the first drag left,
    // so an unchanged (130, 120) shows that it had no effect.
    m.frameless.setMoveEnable(false);
    press(&m.window, {50, 15});
    hover(&m.window, {80, 35});
    release(&m.window, {80, 35});
    EXPECT_EQ(m.window.pos(), QPoint(130, 120));
}

TEST(FramelessWidget, BandsResizeWithTheirRules)
{
    struct Case {
        const char *what;
        QPoint pressAt, hoverAt;
        QRect expected;
    };
    // Each distance is hover point minus press point. The left band going from 2 to 52 moves x
    // from 100 to 150 and cuts the width from 300 to 250, so the right edge stays at 400. A drag
    // of 260 would leave 40, under the minimum of 100, and the geometry then stays wholly as it
    // was instead of being clamped to 100.
    const Case cases[] = {
        {"right band grows", {297, 100}, {347, 100}, {100, 100, 350, 200}},
        {"bottom band grows", {150, 197}, {150, 227}, {100, 100, 300, 230}},
        {"left band shrinks", {2, 100}, {52, 100}, {150, 100, 250, 200}},
        {"left band stops at the minimum width", {2, 100}, {262, 100}, {100, 100, 300, 200}},
        {"top band shrinks", {150, 2}, {150, 42}, {100, 140, 300, 160}},
        {"bottom-right corner", {297, 197}, {307, 207}, {100, 100, 310, 210}},
        {"top-left corner", {2, 2}, {12, 22}, {110, 120, 290, 180}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, because the points and expected rectangles all assume the
        // starting geometry of 300 x 200 at (100, 100).
        ManagedWindow m;
        press(&m.window, c.pressAt);
        hover(&m.window, c.hoverAt);
        release(&m.window, c.hoverAt);
        EXPECT_EQ(m.window.geometry(), c.expected);
    }
}

TEST(FramelessWidget, CornerPressMarksOnlyTheCorner)
{
    // A press in the top-left corner resizes both edges and moves nothing
    // else: the edge bands stop `padding` short of the corners.
    ManagedWindow m;
    // This point is also inside the 30-pixel title bar, so a press that marked the title as well
    // would move the window. The 10-pixel drag must give x 110 and width 290, with the right edge
    // still at 400.
    press(&m.window, {7, 7});
    hover(&m.window, {17, 7});
    release(&m.window, {17, 7});
    EXPECT_EQ(m.window.geometry(), QRect(110, 100, 290, 200));
}

TEST(FramelessWidget, PressOnAButtonNeverReachesTheFilter)
{
    ManagedWindow m;
    auto *button = new QPushButton(m.title);
    button->setGeometry(250, 0, 50, 30);
    // The window is already on show, and Qt does not show a child added afterwards unless it is
    // asked to.
    button->show();
    // The press goes to the button, which accepts it, so Qt does not pass it on to the title or
    // the window. The hover that follows therefore finds no drag in progress.
    press(button, {10, 10});
    hover(&m.window, {280, 60});
    release(button, {10, 10});
    EXPECT_EQ(m.window.pos(), QPoint(100, 100));
}

// One horizontal drag of a child that starts at x 20 in a container 200 wide. dragX is the
// distance from the press point, and expectedX is the child's final x.
struct HelperCase {
    const char *what;
    bool inControl;
    int childWidth;
    int dragX;
    int expectedX;
};

TEST(MoveWidgetHelper, KeepsTheChildInsideItsContainer)
{
    // The right limit is container width minus child width, so a 50-pixel child asked to go to 320
    // stops at 150. For a 250-pixel child that limit is -50, below the left limit of 0, and the
    // sign of the wanted x decides: -10 ends at 0, while 30 ends at -50.
    const HelperCase cases[] = {
        {"inside", true, 50, 40, 60},
        {"past the left edge", true, 50, -100, 0},
        {"past the right edge", true, 50, 300, 150},
        {"not kept inside", false, 50, 300, 320},
        {"wider than the container, negative x", true, 250, -30, 0},
        {"wider than the container, positive x", true, 250, 10, -50},
    };
    for (const HelperCase &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget container;
        container.resize(200, 200);
        auto *child = new QWidget(&container);
        child->setGeometry(20, 20, c.childWidth, 50);
        MoveWidgetHelper helper;
        helper.setWidget(child);
        helper.setInControl(c.inControl);
        press(child, {5, 5});
        moveTo(child, {5 + c.dragX, 5});
        release(child, {5 + c.dragX, 5});
        EXPECT_EQ(child->x(), c.expectedX);
    }
}

TEST(MoveWidgetHelper, RightButtonIgnoredAndNoContainerNoClamp)
{
    QWidget container;
    container.resize(200, 200);
    auto *child = new QWidget(&container);
    child->setGeometry(20, 20, 50, 50);
    MoveWidgetHelper helper;
    helper.setWidget(child);
    press(child, {5, 5}, Qt::RightButton);
    // The move reports the left button as held, so the child stays at 20 only because the
    // right-button press started no drag.
    moveTo(child, {45, 5});
    EXPECT_EQ(child->pos(), QPoint(20, 20));

    // A top-level widget has no parent to be kept in.
    QWidget alone;
    alone.setGeometry(10, 10, 50, 50);
    MoveWidgetHelper loose;
    loose.setWidget(&alone);
    press(&alone, {5, 5});
    // The drag covers -100 pixels, from 5 to -95, so x goes from 10 to -90 with no limit applied.
    moveTo(&alone, {-95, 5});
    release(&alone, {-95, 5});
    EXPECT_EQ(alone.pos(), QPoint(-90, 10));
}

TEST(FramelessDialog, PaddingBandsIgnoreSizeLimitsAndTitleNeedsNoChild)
{
    FramelessDialog dialog;
    auto *title = new QWidget(&dialog);
    title->setGeometry(0, 0, 200, 30);
    auto *button = new QPushButton(title);
    button->setGeometry(170, 0, 30, 30);
    dialog.setTitleBar(title);
    dialog.setFixedSize(200, 100);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.hitTest({2, 50}), plat::kHitLeft) << "fixed size still reports edges";
    EXPECT_EQ(dialog.hitTest({199, 99}), plat::kHitBottomRight);
    EXPECT_EQ(dialog.hitTest({100, 15}), plat::kHitCaption);
    // The button covers x 170 to 199 of the title, so this point belongs to the button and not to
    // the caption.
    EXPECT_EQ(dialog.hitTest({180, 15}), plat::kHitNowhere) << "over the title's button";
    dialog.setResizeEnable(false);
    // The point lies in the left strip of the title bar. With resizing off the strip is no longer
    // an edge, and the title beneath it answers.
    EXPECT_EQ(dialog.hitTest({2, 15}), plat::kHitCaption);
}

TEST(FramelessDialog, StateChangeSwitchesMoveAndResize)
{
    FramelessMainWindow window;
    QSignalSpy spy(&window, &FramelessMainWindow::windowStateChange);
    window.resize(300, 200);
    window.show();
    window.showMaximized();
    // An assertion that ends the test, because last() on an empty spy is not allowed. More than
    // one signal is accepted, and only the latest value counts.
    ASSERT_GE(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(0).toBool());
    EXPECT_EQ(window.hitTest({2, 50}), plat::kHitNowhere) << "no resize bands while maximised";
    window.showNormal();
    EXPECT_FALSE(spy.last().at(0).toBool());
    EXPECT_EQ(window.hitTest({2, 50}), plat::kHitLeft);
}

TEST(FramelessDialog, TitleDragFollowsThePointerWithoutAWindowManager)
{
    FramelessDialog dialog;
    auto *title = new QWidget(&dialog);
    title->setGeometry(0, 0, 300, 30);
    dialog.setTitleBar(title);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    // Taken once in global coordinates, since the title moves with the window during the drag. The
    // offset (-20, 15) takes the dialog from (100, 100) to (80, 115).
    const QPoint start = title->mapToGlobal(QPoint(100, 10));
    guitest::pressAt(title, start);
    guitest::dragTo(title, start + QPoint(-20, 15));
    guitest::releaseAt(title, start + QPoint(-20, 15));
    EXPECT_EQ(dialog.pos(), QPoint(80, 115));
}

} // namespace
