// The IP Address column's sort key: it accepts the texts the general
// address check accepts and gives the same values, and a sort by it puts the
// rows in the order a sort that checked and read the texts at every
// comparison gives (addresses by value, anything else by text).
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <algorithm>
#include <gtest/gtest.h>

#include "address_sort_key.h"
#include "proxy_model.h"
#include "quihelper.h"
#include "standard_table_model.h"

namespace
{

qint64 referenceKey(const QString &text)
{
    return QUIHelper::isIP(text) ? qint64(QUIHelper::ipv4StringToInt(text)) : kNotAnAddress;
}

TEST(AddressSortKey, AgreesWithTheAddressCheck)
{
    const char16_t *const cases[] = {
        u"192.168.1.10",
        u"192.168.001.010",
        u"0.0.0.0",
        u"255.255.255.255",
        u"249.250.251.252",
        u"199.099.09.9",
        u"256.1.1.1",
        u"1.2.3.256",
        u"300.1.1.1",
        u"1.2.3",
        u"1.2.3.4.5",
        u"1.2.3.",
        u".1.2.3",
        u"1..2.3",
        u"0001.2.3.4",
        u"1.2.3.4 ",
        u" 1.2.3.4",
        u"1.2.3.4\n",
        u"a.b.c.d",
        u"",
        u".",
        u"1,2,3,4",
        // Digits of other scripts go through the general check.
        u"\uFF11.2.3.4",
        u"\u0661.2.3.4",
        u"1.2.3.\u0664",
        u"1.2.3.4\u00E9",
    };
    for (const char16_t *text : cases) {
        const QString address = QString::fromUtf16(text);
        SCOPED_TRACE(qPrintable(address));
        EXPECT_EQ(addressSortKey(address), referenceKey(address));
    }
    // Texts made of the characters an address is made of, at random.
    QRandomGenerator random(20240611);
    const QString alphabet = QStringLiteral("0123456789..25");
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(random.bounded(17));
        for (int c = 0; c < length; ++c)
            text.append(alphabet.at(int(random.bounded(alphabet.size()))));
        SCOPED_TRACE(qPrintable(text));
        ASSERT_EQ(addressSortKey(text), referenceKey(text));
    }
}

TEST(AddressSortKey, SortOrderIsTheTextCheckingOrder)
{
    const QStringList addresses = {
        "10.0.0.10", "",        "9.1.1.1",   "abc",      "10.0.0.2",  "1.2.3", "255.255.255.255",
        "Z",         "0.0.0.0", "100.1.1.1", "10.0.0.2", "010.0.0.3", "B",     "9.1.1.1 "};
    // Each row's key as the table's model keeps it, and as a plain item
    // model leaves it to be read from the text.
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed" : "text only");
        QStandardItemModel source(0, DeviceTableColumnCount);
        for (int row = 0; row < addresses.size(); ++row) {
            QList<QStandardItem *> items;
            for (int column = 0; column < DeviceTableColumnCount; ++column)
                items.append(new QStandardItem);
            items[ColumnIpAddress]->setText(addresses.at(row));
            if (keyed)
                items[ColumnIpAddress]->setData(addressSortKey(addresses.at(row)), kAddressSortKeyRole);
            items[ColumnSerialNumber]->setText(QString::number(row));
            source.appendRow(items);
        }
        ProxyModel proxy;
        proxy.setSourceModel(&source);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QVector<int> expected;
            for (int row = 0; row < addresses.size(); ++row)
                expected.append(row);
            // The proxy sorts its rows stably with its comparison; the same
            // sort with the comparison that checked the texts each time.
            auto less = [&addresses](int l, int r) {
                const QString &a = addresses.at(l);
                const QString &b = addresses.at(r);
                if (QUIHelper::isIP(a) && QUIHelper::isIP(b))
                    return QUIHelper::ipv4StringToInt(a) < QUIHelper::ipv4StringToInt(b);
                return QString::compare(a, b, Qt::CaseSensitive) < 0;
            };
            if (order == Qt::AscendingOrder)
                std::stable_sort(expected.begin(), expected.end(), less);
            else
                std::stable_sort(expected.begin(), expected.end(), [&less](int l, int r) { return less(r, l); });
            proxy.sort(-1);
            proxy.sort(ColumnIpAddress, order);
            QVector<int> actual;
            for (int row = 0; row < proxy.rowCount(); ++row)
                actual.append(proxy.index(row, ColumnSerialNumber).data().toInt());
            EXPECT_EQ(actual, expected) << (order == Qt::AscendingOrder ? "ascending" : "descending");
        }
    }
}

} // namespace
