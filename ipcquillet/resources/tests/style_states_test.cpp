// What the style sheet draws for the states a batch depends on: a ticked box
// that is disabled still shows its tick, a disabled main button does not
// look pressable, the check boxes of the device table and of the Other
// Parameters tree stand out from their rows (and the table's sit in the
// middle of their cells, under the header's box), a disabled link is not
// drawn as one, and the fold buttons' arrows can be seen.
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "device_registry.h"
#include "device_table_view.h"
#include "fake_net_device.h"
#include "frm_gb28181.h"
#include "frm_other_settings.h"
#include "look_fixture.h"
#include "param_template_defaults.h"
#include "standard_table_model.h"

namespace
{
using look::render;

// Background colours of the dark theme.
const QColor kWindow(0x0d, 0x14, 0x21);
const QColor kHeader(0x14, 0x1f, 0x30);
const QColor kToolBar(0x10, 0x18, 0x25);
const QColor kLink(0x2c, 0x7d, 0xce);
// Far enough from a background to be seen at a glance.
constexpr int kPlainlyVisible = 120;

// Draws a single 20 x 20 check box. The holder owns the box and deletes it on return, so the
// picture has to be taken while the holder still exists.
QImage renderCheckBox(Qt::CheckState state, bool enabled)
{
    QWidget holder;
    auto *box = new QCheckBox(&holder);
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    box->setEnabled(enabled);
    box->setFixedSize(20, 20);
    holder.resize(20, 20);
    holder.show();
    return render(box);
}

// Draws a main window style button with the given style class. The text and size are fixed, so two
// pictures differ only through class and enabled state.
QImage renderButton(const char *cssClass, bool enabled)
{
    QWidget holder;
    auto *button = new QPushButton(QStringLiteral("Upgrade"), &holder);
    // Set before the first show: style sheet selectors on a property are evaluated when the widget
    // is polished, and a later change would need a repolish to be seen.
    button->setProperty("class", QString::fromLatin1(cssClass));
    button->setEnabled(enabled);
    button->setFixedSize(100, 30);
    holder.resize(100, 30);
    holder.show();
    return render(button);
}

// Adds nothing to LookTest; it names the suite and is the base of the device table's fixture.
class StyleStates : public LookTest
{
};

// Whole pictures are compared. Size and format are the same for all of them, so an inequality
// means that the style drew the states differently, by however little.
TEST_F(StyleStates, DisabledCheckBoxesShowTheirTick)
{
    const QImage onEnabled = renderCheckBox(Qt::Checked, true);
    const QImage on = renderCheckBox(Qt::Checked, false);
    const QImage off = renderCheckBox(Qt::Unchecked, false);
    const QImage partial = renderCheckBox(Qt::PartiallyChecked, false);
    EXPECT_NE(on, off) << "a disabled ticked box is drawn unticked";
    EXPECT_NE(partial, off) << "a disabled partly ticked box is drawn unticked";
    EXPECT_NE(partial, on);
    EXPECT_NE(on, onEnabled) << "a disabled ticked box looks like an enabled one";
    EXPECT_NE(renderCheckBox(Qt::Unchecked, true), off);
}

TEST_F(StyleStates, DisabledMainButtonsLookDisabled)
{
    // The threshold below asks for a clear difference: 35 levels in each channel give a distance
    // of 61 and pass, 34 give 59 and fail.
    const QImage enabled = renderButton("important", true);
    const QImage disabled = renderButton("important", false);
    // A corner of the button's face, away from its text.
    const QColor enabledFace = enabled.pixelColor(6, 5);
    const QColor disabledFace = disabled.pixelColor(6, 5);
    EXPECT_GT(look::colourDistance(enabledFace, disabledFace), 60)
        << "enabled " << qPrintable(enabledFace.name()) << ", disabled " << qPrintable(disabledFace.name());
}

// Puts one fake camera into the device registry, so that the table has exactly one row to measure.
// The registry is shared by the whole process and is therefore emptied both before and after a
// test.
class DeviceTableLook : public StyleStates
{
  protected:
    void SetUp() override
    {
        StyleStates::SetUp();
        DeviceRegistry::clearForTest();
        auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 1);
        // A local copy: the fields written below reach the fake only through setUserData.
        KDevSrchUserData record = fake->getUserData();
        camwire::setFieldText(record.SerialNo, "SN-LOOK");
        camwire::setFieldText(record.Address, "198.18.0.5");
        fake->setUserData(record);
        // The key is the same serial number as in the record.
        DeviceRegistry::insert(QStringLiteral("SN-LOOK"), FakeNetDevice::makeHandle(fake));
    }
    void TearDown() override
    {
        DeviceRegistry::clearForTest();
        StyleStates::TearDown();
    }
};

// Finds the boxes by their pixels rather than by asking the style: whatever differs from the
// background by more than 40 counts as part of the box, and the bounding rectangle of those pixels
// gives its place. Visibility is the stricter check, as at least one pixel must be more than 120
// away.
TEST_F(DeviceTableLook, RowBoxesStandOutAndSitUnderTheHeaderBox)
{
    DeviceTableView view;
    view.resize(800, 200);
    view.onUpdateTable();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.model()->rowCount(), 1);

    const QRect cell = view.visualRect(view.model()->index(0, ColumnCheck));
    const QImage rows = render(view.viewport());
    const QRect rowBox = look::boundsOfMarks(rows, cell, kWindow, 40);
    ASSERT_FALSE(rowBox.isEmpty()) << "no check box drawn in the row";
    EXPECT_GT(look::greatestDistance(rows, cell, kWindow), kPlainlyVisible)
        << "the unticked box is hardly visible on its row";
    // One pixel of slack, because QRect::center rounds to whole pixels: in a cell 0..39 the centre
    // is 19, a box 12..27 also has 19, and a box 13..27 has 20.
    EXPECT_LE(std::abs(rowBox.center().x() - cell.center().x()), 1)
        << "box " << rowBox.left() << ".." << rowBox.right() << " in cell " << cell.left() << ".." << cell.right();
    EXPECT_LE(std::abs(rowBox.center().y() - cell.center().y()), 1);

    QHeaderView *header = view.horizontalHeader();
    // The section's rectangle in the header's own coordinates; sectionViewportPosition already
    // takes horizontal scrolling into account.
    const QRect section(header->sectionViewportPosition(ColumnCheck), 0, header->sectionSize(ColumnCheck),
                        header->height());
    const QRect headerBox = look::boundsOfMarks(render(header), section, kHeader, 40);
    ASSERT_FALSE(headerBox.isEmpty()) << "no check box drawn in the header";
    // Header and viewport each count from their own origin, so both centres are mapped into the
    // view before they are compared.
    const int headerX = header->mapTo(&view, headerBox.center()).x();
    const int rowX = view.viewport()->mapTo(&view, rowBox.center()).x();
    EXPECT_LE(std::abs(headerX - rowX), 1) << "header box at " << headerX << ", row boxes at " << rowX;
}

TEST_F(StyleStates, OtherParametersTreeBoxesStandOut)
{
    // Puts the template back first, as the test needs an item that is not ticked; the assertion on
    // the item's state checks this.
    resetParamTemplate();
    FrmOtherSettings dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *item = dialog.items().at(2);
    ASSERT_EQ(item->checkState(0), Qt::Unchecked);
    // A selected or current row may be drawn on another background, which would count as contrast
    // of the box.
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    const QRect itemRect = tree->visualItemRect(item);
    // Only the first 30 pixels of the item are measured, so that text beyond them cannot pass for
    // a visible box.
    const QRect boxArea(itemRect.left(), itemRect.top(), 30, itemRect.height());
    EXPECT_GT(look::greatestDistance(render(tree->viewport()), boxArea, kToolBar), kPlainlyVisible)
        << "the unticked box is hardly visible in the tree";
}

// The same button is measured disabled and then enabled. The second half gives the first its
// worth: without it, a wrong kLink would also count 0 pixels and pass.
TEST_F(StyleStates, DisabledLinkButtonIsNotDrawnAsALink)
{
    resetParamTemplate();
    FrmGB28181 page;
    page.resize(800, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *example = page.findChild<QPushButton *>(QStringLiteral("btnExcelExample"));
    ASSERT_NE(example, nullptr);
    ASSERT_FALSE(example->isEnabled()) << "batch mode is off after a reset";
    const QRect all(QPoint(0, 0), example->size());
    EXPECT_EQ(look::countNear(render(example), all, kLink, 60), 0) << "the disabled link is drawn in link colour";
    example->setEnabled(true);
    EXPECT_GT(look::countNear(render(example), all, kLink, 60), 0) << "the live link lost its colour";
}

TEST_F(StyleStates, FoldButtonArrowsCanBeSeen)
{
    // One button lies flat and one stands upright, so both arrow directions are drawn in a narrow
    // space.
    const struct {
        Qt::ArrowType arrow;
        QSize size;
    } folds[] = {{Qt::DownArrow, QSize(60, 18)}, {Qt::RightArrow, QSize(18, 60)}};
    for (const auto &fold : folds) {
        QWidget holder;
        auto *button = new QToolButton(&holder);
        button->setProperty("func", "fold");
        button->setArrowType(fold.arrow);
        // Equal minimum and maximum fix the size, and the layout cannot stretch the button.
        button->setMinimumSize(fold.size);
        button->setMaximumSize(fold.size);
        auto *layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        const QImage image = render(button);
        // A pixel next to the corner stands for the button's face; the arrow is whatever departs
        // from it.
        const QColor face = image.pixelColor(1, 1);
        EXPECT_GT(look::greatestDistance(image, image.rect(), face), kPlainlyVisible)
            << "arrow " << fold.arrow << " on " << qPrintable(face.name());
    }
}

} // namespace
