// The table's filter and sort layer over a plain item model, and the cell
// delegate's painting.
#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "proxy_model.h"
#include "standard_table_model.h"
#include "table_view_item_delegate.h"

namespace
{

// The texts one test row needs; fill() leaves the other columns empty.
struct Row {
    const char *ip;
    const char *status;
    const char *model;
    const char *sn;
};

class ProxyModelTest : public ::testing::Test
{
  protected:
    // May be called again within a test to replace all rows, as the sort test does.
    void fill(const QList<Row> &rows)
    {
        source.clear();
        // clear() has also dropped the columns, so their number is set again before rows are
        // added.
        source.setColumnCount(DeviceTableColumnCount);
        for (const Row &row : rows) {
            QList<QStandardItem *> items;
            for (int column = 0; column < DeviceTableColumnCount; ++column)
                items.append(new QStandardItem);
            items[ColumnCheck]->setCheckable(true);
            items[ColumnIpAddress]->setText(QString::fromLatin1(row.ip));
            items[ColumnStatus]->setText(QString::fromLatin1(row.status));
            items[ColumnModel]->setText(QString::fromLatin1(row.model));
            items[ColumnSerialNumber]->setText(QString::fromLatin1(row.sn));
            // The model takes ownership of the items.
            source.appendRow(items);
        }
        proxy.setSourceModel(&source);
    }

    QStringList serials() const
    {
        QStringList list;
        for (int row = 0; row < proxy.rowCount(); ++row)
            list.append(proxy.index(row, ColumnSerialNumber).data().toString());
        return list;
    }

    // Declared before the proxy and so destroyed after it; the proxy never points to a source that
    // is gone.
    QStandardItemModel source;
    ProxyModel proxy;
};

TEST_F(ProxyModelTest, FilterSearchesTextColumnsCaseInsensitively)
{
    fill({{"192.168.1.10", "ConnectSucceed", "IPC-1", "A"},
          {"192.168.10.3", "AuthFail", "IPC-2", "B"},
          {"10.0.0.1", "Connecting | SetIPSuccess", "NVR-192.168.1.", "C"},
          {"10.0.0.2", "DisconnectSucceed", "IPC-3", "D"}});
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const struct {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"192.168.1.", {"A", "C"}},
        {"connect", {"A", "C", "D"}},
        {"SETIP", {"C"}},
        {"nothing", {}},
        // Every row has a 2 in some text column.
        {"2", {"A", "B", "C", "D"}},
        {"", {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        proxy.setFilterText(QString::fromLatin1(c.filter));
        EXPECT_EQ(serials(), c.expected);
    }
    // The check column holds no text of its own in the table, and the filter has to skip it even
    // when it does.
    source.item(0, ColumnCheck)->setData("needle", Qt::DisplayRole);
    proxy.setFilterText("needle");
    EXPECT_TRUE(serials().isEmpty());
}

TEST_F(ProxyModelTest, AddressColumnSortsByValue)
{
    fill({{"192.168.0.5", "", "", "E"},
          {"10.0.0.10", "", "", "C"},
          {"", "", "", "A"},
          {"10.0.0.2", "", "", "B"},
          {"192.168.1.1", "", "", "F"},
          {"10.255.255.255", "", "", "D"}});
    proxy.sort(ColumnIpAddress, Qt::AscendingOrder);
    EXPECT_EQ(serials(), QStringList({"A", "B", "C", "D", "E", "F"}));
    proxy.sort(ColumnIpAddress, Qt::DescendingOrder);
    EXPECT_EQ(serials(), QStringList({"F", "E", "D", "C", "B", "A"}));
    // Another column compares text.
    fill({{"", "", "b", "2"}, {"", "", "B", "1"}, {"", "", "a", "3"}});
    // The comparison is case-sensitive: "B" (66) comes before "a" (97) and "b" (98), which gives
    // 1, 3, 2.
    proxy.sort(ColumnModel, Qt::AscendingOrder);
    EXPECT_EQ(serials(), QStringList({"1", "3", "2"}));
}

TEST_F(ProxyModelTest, ClearedFilterRebuildsTheRememberedOrder)
{
    fill({{"10.0.0.3", "", "M2", "a"},
          {"10.0.0.1", "", "M2", "b"},
          {"10.0.0.3", "", "M1", "c"},
          {"10.0.0.1", "", "M1", "d"}});
    // Remembering a key and sorting are two separate calls, made in pairs here. The remembered
    // keys are what the proxy needs later to rebuild the order.
    proxy.rememberSort(ColumnModel, Qt::AscendingOrder);
    proxy.sort(ColumnModel, Qt::AscendingOrder);
    proxy.rememberSort(ColumnIpAddress, Qt::AscendingOrder);
    proxy.sort(ColumnIpAddress, Qt::AscendingOrder);
    proxy.setFilterText("M1");
    proxy.setFilterText("");
    EXPECT_EQ(serials(), QStringList({"d", "b", "c", "a"}));

    proxy.rememberSort(ColumnModel, Qt::DescendingOrder);
    const QList<SortKey> keys = proxy.rememberedSorts();
    // Remembering a column again replaces its old key and moves it to the end, so there are two
    // keys and not three, with the latest last.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).column, int(ColumnIpAddress));
    EXPECT_EQ(keys.at(1).column, int(ColumnModel));
    EXPECT_EQ(keys.at(1).order, int(Qt::DescendingOrder));
}

TEST_F(ProxyModelTest, NoReorderingWhileRowsChange)
{
    fill({{"10.0.0.2", "", "", "b"}, {"10.0.0.1", "", "", "a"}});
    proxy.sort(ColumnIpAddress, Qt::AscendingOrder);
    EXPECT_EQ(serials(), QStringList({"a", "b"}));
    source.item(1, ColumnIpAddress)->setText("10.0.0.9");
    EXPECT_EQ(serials(), QStringList({"a", "b"}));
}

TEST(TableViewItemDelegateTest, BackgroundFillsTheCellOnlyWhenSet)
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem);
    // An empty colour must leave the white image untouched; a set colour must cover the cell up to
    // its corner.
    const struct {
        const char *color;
        QColor expected;
    } cases[] = {{"", Qt::white}, {"#1d2a3d", QColor("#1d2a3d")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.color);
        TableViewItemDelegate delegate;
        delegate.setBackgroundColor(QString::fromLatin1(c.color));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 20);
        // The cell has the focus on purpose: a focus frame drawn along the edge would show in the
        // corner pixel checked below.
        option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        EXPECT_EQ(QColor(image.pixel(20, 10)), c.expected);
        EXPECT_EQ(QColor(image.pixel(0, 0)), c.expected);
    }
}

TEST(TableViewItemDelegateTest, IconColumnDrawsTextAndIconWhenRoomAllows)
{
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem("V1");
    QPixmap red(16, 16);
    red.fill(Qt::red);
    item->setData(QIcon(red), Qt::DecorationRole);
    model.setItem(0, 0, item);
    // 200 pixels have room for the text and the 16-pixel icon; in 24 pixels both do not fit, and
    // the icon is the part left out.
    const struct {
        int width;
        bool iconDrawn;
    } cases[] = {{200, true}, {24, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        TableViewItemDelegate delegate;
        delegate.setIconColumn(0);
        QImage image(c.width, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, c.width, 30);
        option.state = QStyle::State_Enabled;
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        bool red = false;
        // Searches the middle line of the 30-pixel cell, so the test does not fix where along the
        // cell the icon is drawn.
        for (int x = 0; x < image.width() && !red; ++x)
            red = QColor(image.pixel(x, 15)) == QColor(Qt::red);
        EXPECT_EQ(red, c.iconDrawn);
    }
}

} // namespace
