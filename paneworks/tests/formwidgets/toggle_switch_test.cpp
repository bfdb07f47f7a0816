// Toggle switch texts and size hint; check-box header signals and hiding.
#include "check_box_header_view.h"
#include "toggle_switch.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

TEST(ToggleSwitch, TextFollowsStateOnlyWhenShown)
{
    ToggleSwitch toggle;
    toggle.setText(QStringLiteral("Power"));
    toggle.setChecked(true);
    EXPECT_EQ(toggle.text(), QStringLiteral("Power"));
    toggle.setShowText(true);
    EXPECT_EQ(toggle.text(), QStringLiteral("Power")) << "takes effect at the next toggle";
    // No texts were set for the two states, so "Off" and "On" here are the defaults.
    toggle.setChecked(false);
    EXPECT_EQ(toggle.text(), QStringLiteral("Off"));
    toggle.setChecked(true);
    EXPECT_EQ(toggle.text(), QStringLiteral("On"));
}

TEST(ToggleSwitch, SizeHintFitsTheLongerText)
{
    ToggleSwitch toggle;
    toggle.setShowText(true);
    // A plain check box with the same text supplies the expected size, which keeps the test
    // independent of the style and font in use.
    QCheckBox reference;
    reference.setText(QStringLiteral("Off"));
    EXPECT_EQ(toggle.sizeHint(), reference.sizeHint());

    toggle.setChecked(true); // shows "On", hint stays that of "Off"
    EXPECT_EQ(toggle.sizeHint(), reference.sizeHint());

    // The on text is now the longer one, so the hint must follow it in both states, also once the
    // switch shows "Off" again.
    toggle.setOnText(QStringLiteral("Switched on"));
    reference.setText(QStringLiteral("Switched on"));
    EXPECT_EQ(toggle.sizeHint(), reference.sizeHint()) << "grows at once";
    toggle.setChecked(false);
    EXPECT_EQ(toggle.sizeHint(), reference.sizeHint());
}

namespace
{

// Table with the check-box header installed. The model is declared before the view, so it is
// destroyed after it. The box is looked up as a child of the header and is null if there is none.
struct HeaderTable {
    QStandardItemModel model{3, 8};
    QTableView view;
    CheckBoxHeaderView *header;
    QCheckBox *box;

    HeaderTable()
    {
        header = new CheckBoxHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        view.resize(300, 200);
        box = header->findChild<QCheckBox *>();
    }
};

} // namespace

TEST(CheckBoxHeaderView, SignalsClicksButNotMirroredState)
{
    HeaderTable table;
    ASSERT_NE(table.box, nullptr);
    QSignalSpy spy(table.header, &CheckBoxHeaderView::sig_checkBoxChanged);

    // Setting the state from code changes the box silently; only the clicks below emit. Starting
    // from Checked, the first click reports Unchecked and the second Checked.
    table.header->updateCheckBoxState(Qt::Checked);
    EXPECT_EQ(table.box->checkState(), Qt::Checked);
    EXPECT_EQ(spy.count(), 0);

    table.box->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), int(Qt::Unchecked));
    table.box->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), int(Qt::Checked));
}

TEST(CheckBoxHeaderView, BoxHidesWhenItsSectionScrollsOut)
{
    HeaderTable table;
    table.view.show();
    // isVisible() is true only when all parents are visible as well, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));

    // Before moveCheckBox every paint hides the box.
    table.box->show();
    // grab() paints the header at once, and that paint decides whether the box shows.
    table.header->grab();
    EXPECT_FALSE(table.box->isVisible());

    table.header->moveCheckBox(0, 4, 2);
    table.header->grab();
    EXPECT_TRUE(table.box->isVisible());
    EXPECT_EQ(table.box->pos(), QPoint(4 + table.header->sectionPosition(0), 2));

    // Scrolling by the widths of the first two sections puts section 0 wholly left of the visible
    // area; the assertion confirms this before the paint.
    table.header->setOffset(table.header->sectionSize(0) + table.header->sectionSize(1));
    ASSERT_GT(table.header->visualIndexAt(0), 0);
    table.header->grab();
    EXPECT_FALSE(table.box->isVisible());

    // Hiding is not final: the next paint with section 0 back in view shows the box again.
    table.header->setOffset(0);
    table.header->grab();
    EXPECT_TRUE(table.box->isVisible());
}
