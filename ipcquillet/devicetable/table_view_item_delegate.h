#ifndef IPCQUILLET_TABLE_VIEW_ITEM_DELEGATE_H
#define IPCQUILLET_TABLE_VIEW_ITEM_DELEGATE_H
// Paints the device table's cells: an optional background colour (the hover
// row), never a focus frame, and in one column an optional icon to the right
// of the centred text. GUI thread only.

#include <QString>
#include <QStyledItemDelegate>

class TableViewItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    explicit TableViewItemDelegate(QObject *parent = nullptr);

    void setBackgroundColor(const QString &colorName);
    void setIconColumn(int column);
    void setSpacing(int pixels);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  private:
    int iconColumn = -1;
    int spacing = 5;
    QString backgroundColor;
};

#endif
