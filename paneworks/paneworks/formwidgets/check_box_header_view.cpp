/*
 * Lays a live check box over one header section: moveCheckBox places it, paintSection shows or
 * hides it as sections are painted, and its state changes go out as the header's own signal.
 */
#include "check_box_header_view.h"

#include <QCheckBox>
#include <QSignalBlocker>

CheckBoxHeaderView::CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent), checkBox(new QCheckBox(this)), column(-1)
{
    connect(checkBox, &QCheckBox::stateChanged, this, &CheckBoxHeaderView::sig_checkBoxChanged);
}

void CheckBoxHeaderView::moveCheckBox(int newColumn, int x, int y)
{
    column = newColumn;
    checkBox->move(x + sectionPosition(newColumn), y);
}

void CheckBoxHeaderView::updateCheckBoxState(int state)
{
    const QSignalBlocker blocker(checkBox);
    checkBox->setCheckState(static_cast<Qt::CheckState>(state));
}

void CheckBoxHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (column < visualIndexAt(0)) {
        checkBox->hide();
    }
    // Returning here skips the base painting, so this section gets no label or background of its
    // own.
    if (logicalIndex == column) {
        checkBox->show();
        return;
    }
    QHeaderView::paintSection(painter, rect, logicalIndex);
}
