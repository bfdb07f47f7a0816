#include "proxy_model.h"

#include "address_sort_key.h"
#include "standard_table_model.h"

namespace
{

// The key the model keeps beside the address text; a model without one
// (a plain item model) has the text read here.
qint64 addressKeyOf(const QModelIndex &index)
{
    const QVariant key = index.data(kAddressSortKeyRole);
    if (key.isValid())
        return key.toLongLong();
    return addressSortKey(index.data(Qt::DisplayRole).toString());
}

} // namespace

ProxyModel::ProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorted and filtered only when told to: a refresh rewrites every row
    // once a second and must not reorder the table under the user.
    setDynamicSortFilter(false);
}

void ProxyModel::setFilterText(const QString &text)
{
    filterText = text;
    invalidateFilter();
    if (!text.isEmpty())
        return;
    // Back to the rows' own order, then every remembered sort, oldest first:
    // the sort is stable, so the newest key decides first.
    sort(-1, Qt::AscendingOrder);
    for (const SortKey &key : qAsConst(sortKeys))
        sort(key.column, Qt::SortOrder(key.order));
}

void ProxyModel::rememberSort(int column, int order)
{
    for (int i = 0; i < sortKeys.size(); ++i) {
        if (sortKeys.at(i).column == column) {
            sortKeys.removeAt(i);
            break;
        }
    }
    SortKey key;
    key.column = column;
    key.order = order;
    sortKeys.append(key);
}

bool ProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (filterText.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (source == nullptr)
        return true;
    for (int column = ColumnIpAddress; column <= ColumnPid; ++column) {
        const QString text = source->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        if (text.indexOf(filterText, 0, Qt::CaseInsensitive) >= 0)
            return true;
    }
    return false;
}

bool ProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Two addresses compare by value; anything else by text.
    if (left.column() == ColumnIpAddress && right.column() == ColumnIpAddress) {
        const qint64 leftKey = addressKeyOf(left);
        const qint64 rightKey = addressKeyOf(right);
        if (leftKey != kNotAnAddress && rightKey != kNotAnAddress)
            return leftKey < rightKey;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
