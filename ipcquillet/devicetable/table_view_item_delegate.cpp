#include "table_view_item_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <algorithm>

TableViewItemDelegate::TableViewItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TableViewItemDelegate::setBackgroundColor(const QString &colorName)
{
    backgroundColor = colorName;
}

void TableViewItemDelegate::setIconColumn(int column)
{
    iconColumn = column;
}

void TableViewItemDelegate::setSpacing(int pixels)
{
    spacing = pixels;
}

void TableViewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // No focus frame: the whole row is the selection.
    if (option.state & QStyle::State_HasFocus)
        opt.state &= ~QStyle::State_HasFocus;
    if (!backgroundColor.isEmpty())
        painter->fillRect(option.rect, QColor(backgroundColor));

    const QVariant decoration = index.data(Qt::DecorationRole);
    if (index.column() != iconColumn || decoration.isNull()) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    opt.text.clear();
    opt.icon = QIcon();
    QStyle *style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);

    const QFontMetrics metrics(option.font);
    const int w = metrics.horizontalAdvance(text);
    const int s = metrics.height() - 2;
    const QRect cell = option.rect;
    QRect textRect;
    QRect iconRect;
    if (w / 2 + spacing + s < cell.width() / 2) {
        textRect = QRect(cell.left() + (cell.width() - w) / 2, cell.top(), w, cell.height());
        iconRect = QRect(textRect.right() + 1 + spacing, cell.top(), s, cell.height());
    } else {
        textRect = QRect(cell.left() + std::max(0, (cell.width() - w) / 2), cell.top(), std::min(w, cell.width()),
                         cell.height());
        iconRect = QRect(textRect.right() + 1 + spacing, cell.top(), 0, cell.height());
    }
    const QIcon icon = decoration.canConvert<QIcon>() ? decoration.value<QIcon>() : QIcon();

    painter->save();
    painter->drawText(textRect, Qt::AlignCenter, text);
    painter->restore();
    if (iconRect.width() > 0)
        icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}
