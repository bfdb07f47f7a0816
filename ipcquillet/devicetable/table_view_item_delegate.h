#ifndef IPCQUILLET_TABLE_VIEW_ITEM_DELEGATE_H
#define IPCQUILLET_TABLE_VIEW_ITEM_DELEGATE_H
// Paints the device table's cells: an optional background colour (the hover
// row), never a focus frame, in one column an optional icon to the right of
// the centred text, and a cell that holds only a check box with the box in
// its middle (where a click or Space toggles it). GUI thread only.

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
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the check box of a cell that holds nothing else is drawn.
    static QRect centredCheckRect(const QStyleOptionViewItem &option);
    static bool isCheckOnlyCell(const QModelIndex &index);

  private:
    void paintCentredCheck(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int iconColumn = -1;
    int spacing = 5;
    QString backgroundColor;
};

#endif
