// The Other Parameters dialog: the tree and its check marks, the first
// checked item shown at opening, check marks stored at the click, and the
// page pattern shared by the pages of this build.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <QStackedWidget>
#include <QTreeWidget>

#include "frm_account.h"
#include "frm_gb28181.h"
#include "frm_other_settings.h"
#include "frm_system.h"
#include "param_template_defaults.h"

namespace
{
// The check marks and lock flags live in one global template that outlives every dialog. Resetting
// it on both sides of a test keeps marks left by one test from changing which page the next one
// opens.
class OtherSettings : public ::testing::Test
{
  protected:
    void SetUp() override { resetParamTemplate(); }
    void TearDown() override { resetParamTemplate(); }

    static QTreeWidget *tree(FrmOtherSettings &dialog)
    {
        return dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    }
    static QStackedWidget *stack(FrmOtherSettings &dialog)
    {
        return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    }
};
} // namespace

TEST_F(OtherSettings, BuildsTheTenItemsInOrderWithTheirPages)
{
    // One mark is set and one entry removed, so the loop below meets checked, unchecked and absent
    // entries in a single dialog.
    paramTemplate().checkedItems[OTHER_CMD_SET_VIDEO] = true;
    paramTemplate().checkedItems.remove(OTHER_CMD_SET_LAMP);
    FrmOtherSettings dialog;
    EXPECT_EQ(dialog.size(), QSize(817, 688));
    QTreeWidget *items = tree(dialog);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->property("form").toString(), QStringLiteral("toolBar"));
    EXPECT_TRUE(items->isHeaderHidden());
    const QStringList texts = {QStringLiteral("Full Netcom"),
                               QStringLiteral("Audio"),
                               QStringLiteral("Video"),
                               QStringLiteral("OSD"),
                               QStringLiteral("Image"),
                               QStringLiteral("Lamp"),
                               QStringLiteral("System Information"),
                               QStringLiteral("System Maintenance"),
                               QStringLiteral("GB28181"),
                               QStringLiteral("User")};
    // These two counts are asserted, not just expected, because the loop indexes ten entries in
    // both lists and would run past the end of a shorter one.
    ASSERT_EQ(items->topLevelItemCount(), 10);
    ASSERT_EQ(dialog.items().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(dialog.items().at(i), items->topLevelItem(i));
        EXPECT_EQ(items->topLevelItem(i)->text(0), texts.at(i));
        EXPECT_EQ(items->topLevelItem(i)->checkState(0), i == OTHER_CMD_SET_VIDEO ? Qt::Checked : Qt::Unchecked);
        // Tree row, stack index and command value are one and the same number. The other tests
        // rely on this when they index items() and widget() with an enumerator.
        EXPECT_EQ(FrmOtherSettings::itemCommand(i), static_cast<OthersSetupCmd>(i));
        EXPECT_EQ(stack(dialog)->widget(i)->property("form").toString(), QStringLiteral("context"));
    }
    // Reading a missing entry adds it as unchecked.
    EXPECT_TRUE(paramTemplate().checkedItems.contains(OTHER_CMD_SET_LAMP));
    // value() also answers false for a missing key, so only the contains() check above proves that
    // the entry was added.
    EXPECT_FALSE(paramTemplate().checkedItems.value(OTHER_CMD_SET_LAMP));
    // qobject_cast gives null for another class, so a non-null result proves the type of the page
    // at this index.
    EXPECT_NE(qobject_cast<FrmSystem *>(stack(dialog)->widget(OTHER_CMD_SET_SYSTEM)), nullptr);
    EXPECT_NE(qobject_cast<FrmGB28181 *>(stack(dialog)->widget(OTHER_CMD_SET_GB28181)), nullptr);
    EXPECT_NE(qobject_cast<FrmAccount *>(stack(dialog)->widget(OTHER_CMD_SET_ACCOUNT)), nullptr);
}

TEST_F(OtherSettings, OpensOnTheFirstCheckedItemOnceTheEventLoopRuns)
{
    struct Case {
        QList<OthersSetupCmd> checked;
        int shown;
    };
    // The lowest row wins, not the order in which marks were set: user (9) then audio (1) opens
    // page 1. With no mark at all the dialog falls back to row 0.
    const Case cases[] = {
        {{}, 0},
        {{OTHER_CMD_SET_GB28181, OTHER_CMD_SET_ACCOUNT}, 8},
        {{OTHER_CMD_SET_ACCOUNT, OTHER_CMD_SET_AUDIO}, 1},
        {{OTHER_CMD_SET_ACCOUNT}, 9},
    };
    for (const Case &c : cases) {
        // Without a reset per case the marks would pile up, and the audio mark of the third case
        // would make the last one open page 1 instead of 9.
        resetParamTemplate();
        for (const OthersSetupCmd item : c.checked) {
            paramTemplate().checkedItems[item] = true;
        }
        FrmOtherSettings dialog;
        // The first page is chosen only once pending events run, so the checks have to wait for
        // this call.
        QCoreApplication::processEvents();
        EXPECT_EQ(stack(dialog)->currentIndex(), c.shown);
        EXPECT_EQ(tree(dialog)->currentItem(), dialog.items().at(c.shown));
        EXPECT_TRUE(dialog.items().at(c.shown)->isSelected());
    }
}

TEST_F(OtherSettings, AClickShowsThePageAndStoresTheItemsCheckState)
{
    FrmOtherSettings dialog;
    // Lets the opening selection happen first; arriving later, it could replace the page chosen by
    // the clicks below.
    QCoreApplication::processEvents();
    QTreeWidget *items = tree(dialog);
    QTreeWidgetItem *user = dialog.items().at(OTHER_CMD_SET_ACCOUNT);

    // On the text: the page changes, the mark stays.
    emit items->itemClicked(user, 0);
    EXPECT_EQ(stack(dialog)->currentIndex(), 9);
    EXPECT_FALSE(paramTemplate().isChecked(OTHER_CMD_SET_ACCOUNT));

    // On the box: the state has already flipped when the signal arrives.
    user->setCheckState(0, Qt::Checked);
    // setCheckState() raises itemChanged but not itemClicked, so the click is sent by hand, after
    // the flip as with a real mouse.
    emit items->itemClicked(user, 0);
    EXPECT_TRUE(paramTemplate().isChecked(OTHER_CMD_SET_ACCOUNT));

    // The audio page has index 1, so a stack that still shows 9 proves that the click was dropped.
    QTreeWidgetItem *audio = dialog.items().at(OTHER_CMD_SET_AUDIO);
    emit items->itemClicked(audio, 1); // another column: ignored
    EXPECT_EQ(stack(dialog)->currentIndex(), 9);

    user->setCheckState(0, Qt::Unchecked);
    emit items->itemClicked(user, 0);
    EXPECT_FALSE(paramTemplate().isChecked(OTHER_CMD_SET_ACCOUNT));

    // This item belongs to no tree and so has no row or command. The handler is called directly
    // and must leave the page alone.
    QTreeWidgetItem stranger(QStringList(QStringLiteral("x")));
    dialog.onItemClicked(&stranger, 0);
    EXPECT_EQ(stack(dialog)->currentIndex(), 9);
}

TEST_F(OtherSettings, PagesShowTheLockFlagDisabled)
{
    // Only the system page's flag is cleared; the other two keep the value from the reset, which
    // is expected to be on. A page that read the system flag by mistake would show the wrong tick.
    paramTemplate().system.lockDefault = 0;
    FrmOtherSettings dialog;
    for (const OthersSetupCmd item : {OTHER_CMD_SET_SYSTEM, OTHER_CMD_SET_GB28181, OTHER_CMD_SET_ACCOUNT}) {
        QWidget *page = stack(dialog)->widget(item);
        auto *lock = page->findChild<QCheckBox *>(QStringLiteral("ckLockDefaultParam"));
        ASSERT_NE(lock, nullptr) << item;
        EXPECT_FALSE(lock->isEnabled());
        EXPECT_EQ(lock->isChecked(), item != OTHER_CMD_SET_SYSTEM) << item;
        auto *container = page->findChild<QWidget *>(QStringLiteral("widget"));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->property("form").toString(), QStringLiteral("context"));
    }
}

TEST_F(OtherSettings, AnyItemCheckedFollowsTheStoredMarks)
{
    EXPECT_FALSE(FrmOtherSettings::anyItemChecked());
    {
        // The inner scope destroys the dialog without running the event loop, so the mark has to
        // be stored during the signal itself and not by queued work.
        FrmOtherSettings dialog;
        QTreeWidgetItem *lamp = dialog.items().at(OTHER_CMD_SET_LAMP);
        lamp->setCheckState(0, Qt::Checked);
        emit tree(dialog)->itemClicked(lamp, 0);
    } // closed right after the click: the mark stays
    EXPECT_TRUE(FrmOtherSettings::anyItemChecked());
    // The template is changed with no dialog alive, which shows that anyItemChecked() reads the
    // stored marks and not a widget.
    paramTemplate().checkedItems[OTHER_CMD_SET_LAMP] = false;
    EXPECT_FALSE(FrmOtherSettings::anyItemChecked());
}

TEST_F(OtherSettings, AnItemTickedWithTheKeyboardIsStored)
{
    {
        FrmOtherSettings dialog;
        dialog.show();
        // Key events need a window that is really on screen and has the focus, so the test stops
        // here if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTreeWidget *items = tree(dialog);
        items->setFocus();
        // Space acts on the current item, so the OSD row must be made current first.
        items->setCurrentItem(dialog.items().at(OTHER_CMD_SET_OSD));
        // A tick made with Space raises itemChanged without itemClicked. Storing marks only on
        // clicks would miss it.
        QTest::keyClick(items, Qt::Key_Space);
        // Separates a key press that never reached the box from a tick that was made but not
        // stored.
        ASSERT_EQ(dialog.items().at(OTHER_CMD_SET_OSD)->checkState(0), Qt::Checked);
        EXPECT_TRUE(paramTemplate().isChecked(OTHER_CMD_SET_OSD)) << "ticked on screen but not stored";
        EXPECT_TRUE(FrmOtherSettings::anyItemChecked());

        // Any change of the tick is stored, also one made in code.
        dialog.items().at(OTHER_CMD_SET_OSD)->setCheckState(0, Qt::Unchecked);
        // One mark is cleared and another set, so the reopened dialog has to restore both states
        // and cannot pass by showing a default.
        dialog.items().at(OTHER_CMD_SET_LAMP)->setCheckState(0, Qt::Checked);
        EXPECT_FALSE(paramTemplate().isChecked(OTHER_CMD_SET_OSD));
        EXPECT_TRUE(paramTemplate().isChecked(OTHER_CMD_SET_LAMP));
    }
    // Reopened, the dialog shows what was stored.
    FrmOtherSettings reopened;
    EXPECT_EQ(reopened.items().at(OTHER_CMD_SET_LAMP)->checkState(0), Qt::Checked);
    EXPECT_EQ(reopened.items().at(OTHER_CMD_SET_OSD)->checkState(0), Qt::Unchecked);
}
