/*
 * Draws table cells and handles input on their check boxes. Painting takes one of three paths: a
 * cell with only a check state gets a centred box, a cell with a decoration in the icon column
 * gets its text and icon laid out by hand, and the rest go to the base delegate. Painting and
 * input share the same cell test and box rectangle, so a click hits exactly where the box is
 * drawn. The setters store values that are read at the next paint and request no repaint
 * themselves.
 */
#include "table_view_item_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace
{
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}
} // namespace

TableViewItemDelegate::TableViewItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The name is turned into a colour at each paint; an empty name means no fill.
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
    // The fill goes first so that the item's own drawing lands on top of it.
    if (!backgroundColor.isEmpty())
        painter->fillRect(option.rect, QColor(backgroundColor));
    if (isCheckOnlyCell(index)) {
        paintCentredCheck(painter, opt, index);
        return;
    }

    const QVariant decoration = index.data(Qt::DecorationRole);
    if (index.column() != iconColumn || decoration.isNull()) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    // With text and icon emptied, the style draws only the rest of the cell, such as the
    // selection; otherwise the text would appear twice.
    opt.text.clear();
    opt.icon = QIcon();
    QStyle *style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);

    const QFontMetrics metrics(option.font);
    const int w = metrics.horizontalAdvance(text);
    const int s = metrics.height() - 2;
    const QRect cell = option.rect;
    QRect textRect;
    QRect iconRect;
    // The icon needs room in the right half of the cell, because the text stays centred. With
    // width 200, text 60, spacing 5 and icon 16, 30 + 5 + 16 = 51 is below 100: the text starts at
    // offset 70 and the icon at 135. In a cell 80 wide, 51 is not below 40, so the icon is
    // dropped.
    if (w / 2 + spacing + s < cell.width() / 2) {
        textRect = QRect(cell.left() + (cell.width() - w) / 2, cell.top(), w, cell.height());
        // QRect::right() is left + width - 1, hence the + 1.
        iconRect = QRect(textRect.right() + 1 + spacing, cell.top(), s, cell.height());
    } else {
        // Text wider than the cell starts at the left edge and is limited to the cell's width.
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

bool TableViewItemDelegate::isCheckOnlyCell(const QModelIndex &index)
{
    // An empty display text counts the same as none.
    return index.data(Qt::CheckStateRole).isValid() && index.data(Qt::DisplayRole).toString().isEmpty() &&
           index.data(Qt::DecorationRole).isNull();
}

QRect TableViewItemDelegate::centredCheckRect(const QStyleOptionViewItem &option)
{
    const QStyle *style = styleOf(option);
    // The box size comes from the style, so it matches the indicator that style draws.
    const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                    style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box, option.rect);
}

void TableViewItemDelegate::paintCentredCheck(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    // The cell (selection, hover) without its box, then the box in the
    // middle, in the state the style draws for the cell's check state.
    QStyleOptionViewItem cell = option;
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle *style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionViewItem box = option;
    box.rect = centredCheckRect(option);
    box.state &= ~QStyle::State_HasFocus;
    switch (static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt())) {
    case Qt::Unchecked:
        box.state |= QStyle::State_Off;
        break;
    case Qt::PartiallyChecked:
        box.state |= QStyle::State_NoChange;
        break;
    case Qt::Checked:
        box.state |= QStyle::State_On;
        break;
    }
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
}

bool TableViewItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (!isCheckOnlyCell(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // As the base delegate does, with the box where paint puts it.
    const Qt::ItemFlags flags = model->flags(index);
    // A cell that is not checkable or not enabled, or a disabled view, leaves the event unhandled.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !(option.state & QStyle::State_Enabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Both positions are in viewport coordinates, so they compare directly.
        if (mouse->button() != Qt::LeftButton || !centredCheckRect(option).contains(mouse->pos()))
            return false;
        // The release toggles; the press and the second click of a double
        // click are only taken.
        if (event->type() != QEvent::MouseButtonRelease)
            return true;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const auto state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    // A tristate item cycles 0, 1, 2 and back to 0; otherwise Checked becomes Unchecked, and both
    // other states become Checked.
    const Qt::CheckState next = (flags & Qt::ItemIsUserTristate) ? static_cast<Qt::CheckState>((state + 1) % 3)
                                                                 : (state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // The result is the model's own answer, so a refused change reports the event as unhandled.
    return model->setData(index, next, Qt::CheckStateRole);
}
