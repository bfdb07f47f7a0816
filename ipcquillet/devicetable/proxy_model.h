#ifndef IPCQUILLET_PROXY_MODEL_H
#define IPCQUILLET_PROXY_MODEL_H
// The filtering and sorting layer between the device table's rows and its
// view: hides rows that contain the filter text in no text column, sorts the
// IP Address column by address value, and remembers the sorts the user asked
// for so that the order can be rebuilt when the filter is cleared. It sorts
// and filters only when told to (no dynamic sorting). GUI thread only.

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

struct SortKey {
    int column = 0;
    int order = Qt::AscendingOrder;
};

class ProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit ProxyModel(QObject *parent = nullptr);

    void setFilterText(const QString &text);
    // Forgets the first remembered sort of the column, then remembers this one.
    void rememberSort(int column, int order);

    QString currentFilterText() const { return filterText; }
    QList<SortKey> rememberedSorts() const { return sortKeys; }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

  private:
    QString filterText;
    QList<SortKey> sortKeys;
};

#endif
