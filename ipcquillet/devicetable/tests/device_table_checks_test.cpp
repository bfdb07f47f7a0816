// The counter and the header box follow the rows' check state whatever
// changed it: a mouse click, Space on the check cell, the header box, the
// model itself, or the table being emptied for a search.
#include <QCheckBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "device_table_view.h"
#include "standard_table_model.h"
#include "table_test_support.h"

namespace
{

class DeviceTableChecksTest : public TableTest
{
  protected:
    void SetUp() override
    {
        TableTest::SetUp();
        view.resize(1400, 600);
        for (int i = 0; i < 3; ++i)
            addCamera({QStringLiteral("SN%1").arg(i), QStringLiteral("10.0.0.%1").arg(i + 1)});
        view.onUpdateTable();
        ASSERT_EQ(view.model()->rowCount(), 3);
    }

    int headerState() const
    {
        auto *box = view.horizontalHeader()->findChild<QCheckBox *>();
        return box != nullptr ? int(box->checkState()) : -1;
    }

    int lastCount(const QSignalSpy &spy) const { return spy.isEmpty() ? -1 : spy.last().at(0).toInt(); }

    DeviceTableView view;
};

TEST_F(DeviceTableChecksTest, SpaceOnTheCheckCellUpdatesTheCounterAndTheHeader)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    view.setFocus();
    view.setCurrentIndex(view.model()->index(1, ColumnCheck));

    QTest::keyClick(&view, Qt::Key_Space);
    ASSERT_EQ(view.checkedSerialNumbers().size(), 1) << "Space did not tick the row";
    EXPECT_EQ(lastCount(checked), 1);
    EXPECT_EQ(headerState(), int(Qt::PartiallyChecked));

    for (int row : {0, 2}) {
        view.setCurrentIndex(view.model()->index(row, ColumnCheck));
        QTest::keyClick(&view, Qt::Key_Space);
    }
    EXPECT_EQ(lastCount(checked), 3);
    EXPECT_EQ(headerState(), int(Qt::Checked));

    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(lastCount(checked), 2);
    EXPECT_EQ(headerState(), int(Qt::PartiallyChecked));
}

TEST_F(DeviceTableChecksTest, ChangesMadeThroughTheModelAreCounted)
{
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    QAbstractItemModel *model = view.model();
    for (int row = 0; row < 3; ++row)
        model->setData(model->index(row, ColumnCheck), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(lastCount(checked), 3);
    EXPECT_EQ(headerState(), int(Qt::Checked));

    // Texts of other columns change every refresh: they are not check
    // changes and are not counted again.
    checked.clear();
    model->setData(model->index(0, ColumnStatus), QStringLiteral("other text"), Qt::DisplayRole);
    EXPECT_TRUE(checked.isEmpty());

    view.tableModel()->item(view.tableModel()->rowOf("SN1"), ColumnCheck)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(lastCount(checked), 2);
    EXPECT_EQ(headerState(), int(Qt::PartiallyChecked));
}

TEST_F(DeviceTableChecksTest, TheHeaderBoxCountsOnce)
{
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    view.onHeaderViewCheckBoxStateChanged(2);
    ASSERT_FALSE(checked.isEmpty());
    EXPECT_EQ(lastCount(checked), 3);
    // One count for the whole header change, not one per row.
    EXPECT_EQ(checked.count(), 1);
}

TEST_F(DeviceTableChecksTest, AnEmptiedTableHasNothingSelected)
{
    view.onHeaderViewCheckBoxStateChanged(2);
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    QSignalSpy rows(&view, &DeviceTableView::sig_rowCountChanged);
    view.clear();
    EXPECT_EQ(lastCount(rows), 0);
    EXPECT_EQ(lastCount(checked), 0);
    EXPECT_EQ(headerState(), int(Qt::Unchecked));
}

} // namespace
