// Frameless dialog base: hit test over a real dialog (bands against size
// limits, caption over the title bar and its ignore widgets), the title bar's
// end, band widths, margins, and the drag the window follows itself when no
// window manager takes it (offscreen).
#include "gui_test_environment.h"
#include "kframeless_dialog.h"
#include "kframeless_widget.h"
#include "plat_frameless.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// A 300 x 200 dialog at (100, 100) with a 30-pixel title row holding a label
// (ignored: drags) and a button (does not drag).
struct TitledDialog {
    // The dialog owns the title, and the title owns the label and the button, through Qt parents.
    // A test may delete the title early: Qt takes it out of the dialog's children, so it is not
    // deleted twice, but the label and button pointers are then dead too.
    KFramelessDialog dialog;
    QWidget *title = new QWidget(&dialog);
    QLabel *label = new QLabel(QStringLiteral("title"), title);
    QPushButton *button = new QPushButton(QStringLiteral("x"), title);

    TitledDialog()
    {
        auto *row = new QHBoxLayout(title);
        // Without margins the label starts at the very left of the dialog and the row fills the
        // whole title bar.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(label);
        // Leaves a gap between label and button, which gives the tests a spot on the title bar
        // with no child over it.
        row->addStretch();
        row->addWidget(button);
        title->setFixedHeight(30);
        auto *column = new QVBoxLayout(&dialog);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(title);
        // Takes up the rest of the height, so the title row stays at the top and the body below it
        // is empty.
        column->addStretch();
        dialog.setGeometry(100, 100, 300, 200);
        dialog.setTitleBar(title);
        dialog.addIgnoreWidget(label);
        // Showing the dialog applies the layouts. Until then the children have no final positions,
        // and mapping their points to global coordinates would give wrong places.
        dialog.show();
    }
    // The default point is just inside the widget's top-left corner. For the label that is close
    // to the dialog's left edge, so tests that expect a caption there turn resizing off first.
    QPoint global(QWidget *w, QPoint local = QPoint(2, 2)) const { return w->mapToGlobal(local); }
};

TEST(KFramelessDialog, ConstructionFlagsAndDefaults)
{
    KFramelessDialog dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    // The type is compared through the mask because Qt's window types share bits: testing for the
    // Qt::Dialog bits alone would also accept Qt::Tool.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(dialog.isResizeable());
    dialog.setResizeable(false);
    EXPECT_FALSE(dialog.isResizeable());
    // The maximise hint follows the resizeable setting in both directions, so a dialog of fixed
    // size does not ask for a maximise button.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    dialog.setResizeable(true);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

// Qt hides a widget when its window flags change, and setResizeable changes the maximise hint. A
// visible dialog therefore has to be visible again afterwards, while one that was never shown must
// not appear as a side effect.
TEST(KFramelessDialog, SetResizeableKeepsAShownDialogShown)
{
    KFramelessDialog dialog;
    dialog.show();
    dialog.setResizeable(false);
    EXPECT_TRUE(dialog.isVisible());
    KFramelessDialog hidden;
    hidden.setResizeable(true);
    EXPECT_FALSE(hidden.isVisible());
}

TEST(KFramelessDialog, HitTestBandsFollowSizeLimits)
{
    struct Case {
        const char *what;
        QSize minimum, maximum;
        QPoint local; // inside the dialog
        int expected;
    };
    // QWIDGETSIZE_MAX is Qt's own default maximum, so this pair means no practical limit in either
    // direction.
    const QSize freeMin(10, 10), freeMax(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A band counts only if the window can change size in that direction. With the width fixed at
    // 300, x = 0 on the left edge gives nothing, but y = 199 still gives the bottom edge because
    // the height may range from 10 upwards.
    const Case cases[] = {
        {"free size, left band", freeMin, freeMax, {0, 100}, plat::kHitLeft},
        {"free size, bottom-right corner", freeMin, freeMax, {299, 199}, plat::kHitBottomRight},
        {"free size, inside", freeMin, freeMax, {150, 100}, plat::kHitNowhere},
        {"fixed size, corner", {300, 200}, {300, 200}, {0, 0}, plat::kHitNowhere},
        {"fixed size, right band", {300, 200}, {300, 200}, {299, 100}, plat::kHitNowhere},
        {"fixed width, top-left corner", {300, 10}, {300, QWIDGETSIZE_MAX}, {0, 150}, plat::kHitNowhere},
        {"fixed width, bottom band", {300, 10}, {300, QWIDGETSIZE_MAX}, {150, 199}, plat::kHitBottom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KFramelessDialog dialog;
        dialog.setGeometry(100, 100, 300, 200);
        // The limits come after the geometry. 300 x 200 satisfies every pair in the table, so
        // setting them does not resize the dialog and the points stay valid.
        dialog.setMinimumSize(c.minimum);
        dialog.setMaximumSize(c.maximum);
        dialog.show();
        EXPECT_EQ(dialog.hitTest(dialog.mapToGlobal(c.local)), c.expected);
    }
}

TEST(KFramelessDialog, NotResizeableReportsNoBand)
{
    KFramelessDialog dialog;
    dialog.setGeometry(100, 100, 300, 200);
    // The size limits are left open here, so the missing bands come from this switch alone.
    dialog.setResizeable(false);
    dialog.show();
    EXPECT_EQ(dialog.hitTest(dialog.mapToGlobal(QPoint(0, 0))), plat::kHitNowhere);
    EXPECT_EQ(dialog.hitTest(dialog.mapToGlobal(QPoint(299, 100))), plat::kHitNowhere);
}

TEST(KFramelessDialog, BandWidthIsAtLeastOnePixel)
{
    // Zero and negative widths both act as one pixel: x = 0 is still the left edge and x = 1 is
    // already inside. At y = 100 neither point is near a corner.
    for (int width : {0, -3}) {
        SCOPED_TRACE(width);
        KFramelessDialog dialog;
        dialog.setGeometry(100, 100, 300, 200);
        dialog.setResizeableAreaWidth(width);
        dialog.show();
        EXPECT_EQ(dialog.hitTest(dialog.mapToGlobal(QPoint(0, 100))), plat::kHitLeft);
        EXPECT_EQ(dialog.hitTest(dialog.mapToGlobal(QPoint(1, 100))), plat::kHitNowhere);
    }
}

TEST(KFramelessDialog, CaptionOverTitleBarButNotOverItsButtons)
{
    TitledDialog t;
    t.dialog.setResizeable(false);
    EXPECT_EQ(t.dialog.hitTest(t.global(t.label)), plat::kHitCaption);
    // Halfway along the row, in the stretch between label and button, so the title bar itself is
    // what lies under the point.
    EXPECT_EQ(t.dialog.hitTest(t.global(t.title, QPoint(150, 15))), plat::kHitCaption) << "empty title area";
    EXPECT_EQ(t.dialog.hitTest(t.global(t.button)), plat::kHitNowhere);
    EXPECT_EQ(t.dialog.hitTest(t.dialog.mapToGlobal(QPoint(150, 150))), plat::kHitNowhere) << "body";
}

TEST(KFramelessDialog, TitleLabelNotIgnoredIsNoCaption)
{
    KFramelessDialog dialog;
    auto *title = new QWidget(&dialog);
    title->setGeometry(0, 0, 300, 30);
    auto *label = new QLabel(QStringLiteral("t"), title);
    label->setGeometry(10, 5, 50, 20);
    dialog.setGeometry(100, 100, 300, 200);
    // With no bands in play, the two results for the same point differ only through the ignore
    // list.
    dialog.setResizeable(false);
    dialog.setTitleBar(title);
    dialog.show();
    EXPECT_EQ(dialog.hitTest(label->mapToGlobal(QPoint(3, 3))), plat::kHitNowhere);
    dialog.addIgnoreWidget(label);
    // A repeated widget and a null pointer must both be harmless, and the label must still count
    // as caption afterwards.
    dialog.addIgnoreWidget(label);
    dialog.addIgnoreWidget(nullptr);
    EXPECT_EQ(dialog.hitTest(label->mapToGlobal(QPoint(3, 3))), plat::kHitCaption);
}

TEST(KFramelessDialog, DestroyedTitleBarGivesNoCaption)
{
    TitledDialog t;
    t.dialog.setResizeable(false);
    // Worked out before the delete, because t.title cannot be used to map points once it is gone.
    const QPoint overTitle = t.global(t.title, QPoint(150, 15));
    delete t.title;
    EXPECT_EQ(t.dialog.hitTest(overTitle), plat::kHitNowhere);
}

TEST(KFramelessDialog, PressOnTitleDragsTheWindowWithoutAWindowManager)
{
    TitledDialog t;
    t.dialog.setResizeable(false);
    const QPoint start = t.global(t.label);
    // The press goes to the label, as a real click would, and the dialog still has to move by the
    // full (40, 25), from (100, 100) to (140, 125).
    guitest::pressAt(t.label, start);
    guitest::dragTo(t.label, start + QPoint(40, 25));
    guitest::releaseAt(t.label, start + QPoint(40, 25));
    EXPECT_EQ(t.dialog.pos(), QPoint(140, 125));

    // A press on the button is the button's: the window stays.
    const QPoint onButton = t.global(t.button);
    guitest::pressAt(t.button, onButton);
    guitest::dragTo(t.button, onButton + QPoint(50, 50));
    guitest::releaseAt(t.button, onButton + QPoint(50, 50));
    EXPECT_EQ(t.dialog.pos(), QPoint(140, 125));
}

TEST(KFramelessDialog, PressOnEdgeBandResizesWithinLimits)
{
    KFramelessDialog dialog;
    dialog.setGeometry(100, 100, 300, 200);
    dialog.setMinimumSize(120, 80);
    dialog.show();
    // Two pixels in from the right edge of a 300-pixel dialog. Moving 50 to the right widens it to
    // 350 and leaves the left edge at 100.
    const QPoint right = dialog.mapToGlobal(QPoint(298, 100));
    guitest::pressAt(&dialog, right);
    guitest::dragTo(&dialog, right + QPoint(50, 0));
    guitest::releaseAt(&dialog, right + QPoint(50, 0));
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 350, 200));

    const QPoint topLeft = dialog.mapToGlobal(QPoint(1, 1));
    guitest::pressAt(&dialog, topLeft);
    guitest::dragTo(&dialog, topLeft + QPoint(1000, 1000));
    guitest::releaseAt(&dialog, topLeft + QPoint(1000, 1000));
    EXPECT_EQ(dialog.size(), QSize(120, 80)) << "the left and top edges stop at the minimum size";
    // QRect's bottom-right is the last pixel inside: 100 + 350 - 1 = 449 and 100 + 200 - 1 = 299.
    // Those edges stay put, so at 120 x 80 the dialog now starts at (330, 220).
    EXPECT_EQ(dialog.geometry().bottomRight(), QPoint(449, 299));
}

TEST(KFramelessDialog, MarginsReportTheUserMargins)
{
    KFramelessDialog dialog;
    dialog.setContentsMargins(1, 2, 3, 4);
    EXPECT_EQ(dialog.contentsMargins(), QMargins(1, 2, 3, 4));
    int l = 0, t = 0, r = 0, b = 0;
    dialog.getContentsMargins(&l, &t, &r, &b);
    EXPECT_EQ(QMargins(l, t, r, b), QMargins(1, 2, 3, 4));
    dialog.setContentsMargins(QMargins(5, 6, 7, 8));
    // The qualified call asks the base class directly, so the dialog's own answer and the margins
    // the layout uses are checked separately.
    EXPECT_EQ(dialog.QWidget::contentsMargins(), QMargins(5, 6, 7, 8));
    dialog.resize(100, 100);
    EXPECT_EQ(dialog.contentsRect(), QRect(5, 6, 100 - 5 - 7, 100 - 6 - 8));
    // The window manager keeps a maximised or full-screen window inside the
    // screen: no frame margin is added on X11, the layout keeps the user's.
    const struct {
        const char *state;
        // The table holds member pointers so that both states go through the same checks. A
        // pointer to a QWidget member converts to this type, so inherited functions fit as well.
        void (KFramelessDialog::*show)();
    } states[] = {{"maximised", &KFramelessDialog::showMaximized}, {"full screen", &KFramelessDialog::showFullScreen}};
    for (const auto &s : states) {
        SCOPED_TRACE(s.state);
        (dialog.*s.show)();
        EXPECT_EQ(dialog.contentsMargins(), QMargins(5, 6, 7, 8));
        EXPECT_EQ(dialog.QWidget::contentsMargins(), QMargins(5, 6, 7, 8));
        // Compared with the current rect() instead of fixed numbers, because the size in these
        // states depends on the screen.
        EXPECT_EQ(dialog.contentsRect(), dialog.rect().marginsRemoved(QMargins(5, 6, 7, 8)));
    }
}

// A frameless top-level widget whose subclass sets its own title bar.
class TitledWidget : public KFramelessWidget
{
  public:
    TitledWidget()
    {
        title = new QWidget(this);
        title->setGeometry(0, 0, 200, 30);
        // Set from the subclass constructor, so the title bar is in place before any test code
        // touches the widget.
        setTitleBar(title);
    }
    // Not owned through this pointer: the title is a child of the widget and is deleted with it.
    QWidget *title;
};

TEST(KFramelessWidget, ResizeableFromTheStartWithItsOwnTitleBar)
{
    TitledWidget widget;
    widget.setGeometry(50, 50, 200, 150);
    widget.show();
    EXPECT_TRUE(widget.isResizeable());
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The last pixel of a 200 x 150 widget. It is a corner without any call to setResizeable, so
    // resizing is on from construction.
    EXPECT_EQ(widget.hitTest(widget.mapToGlobal(QPoint(199, 149))), plat::kHitBottomRight);
    EXPECT_EQ(widget.hitTest(widget.mapToGlobal(QPoint(100, 15))), plat::kHitCaption);
}

} // namespace
