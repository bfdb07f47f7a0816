/*
 * Every layout change here runs through the same few steps: the old panes are taken out of the
 * grid and hidden, then the wanted ones are added by position and shown. Groups are named by
 * labels such as "5_8", 1-based and inclusive, while pane positions count from 0. A menu action
 * carries its label and size as properties; the slot stores the label and hands size and position
 * to the layout methods, after which a signal reports the result. The layout and the panes have to
 * be set before a call can show anything, as a missing grid or pane is skipped without an error.
 */
#include "video_box.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QWidget>

namespace
{

// Upper end of the labels built below, and the pane count that applies until setWidgets() replaces
// it.
constexpr int kMaxPanes = 64;

// The last label is cut at kMaxPanes, so it may cover fewer panes than its size: 6 gives "1_6",
// "7_12" and so on up to "61_64". size is the loop step and has to be positive.
QStringList groupsOf(int size)
{
    QStringList groups;
    for (int start = 1; start <= kMaxPanes; start += size) {
        groups << QStringLiteral("%1_%2").arg(start).arg(qMin(start + size - 1, kMaxPanes));
    }
    return groups;
}

// No upper bound is applied. With 64 panes, index 60 and count 6 give 60 to 65, and the positions
// 64 and 65 are dropped later by place().
QList<int> consecutive(int index, int count)
{
    QList<int> indexs;
    for (int i = 0; i < count; ++i) {
        indexs << index + i;
    }
    return indexs;
}

} // namespace

VideoBox::VideoBox(QObject *parent)
    : QObject(parent), gridLayout(nullptr), videoCount(kMaxPanes), videoType(QStringLiteral("1_16")),
      menuFlag(QStringLiteral("画面")), actionFlag(QStringLiteral("通道"))
{
    // The "0_" prefix marks a single pane, and the number after it is the pane itself, not the end
    // of a range. show_video_all() depends on this prefix.
    types.insert(1, {QStringLiteral("0_1")});
    for (int size : {4, 6, 8, 9, 10, 16, 25, 36, 49, 64}) {
        types.insert(size, groupsOf(size));
    }
    // The last 13-pane group starts at 52 so that it holds 13 panes.
    types.insert(13, {QStringLiteral("1_13"), QStringLiteral("14_26"), QStringLiteral("27_39"), QStringLiteral("40_52"),
                      QStringLiteral("52_64")});
}

void VideoBox::setVideoType(const QString &value)
{
    videoType = value;
}

void VideoBox::setLayout(QGridLayout *value)
{
    gridLayout = value;
}

// Only the pointers are kept and nothing is rearranged here; the new panes appear with the next
// show or change call.
void VideoBox::setWidgets(QWidgetList value)
{
    widgets = value;
    videoCount = widgets.size();
}

void VideoBox::setMenuFlag(const QString &value)
{
    menuFlag = value;
}

void VideoBox::setActionFlag(const QString &value)
{
    actionFlag = value;
}

void VideoBox::setTypes(const QMap<int, QStringList> &value)
{
    types = value;
}

// A list with fewer than 9 flags leaves the menu untouched, which also keeps enable.at(i) within
// range. Flags beyond the ninth are ignored.
void VideoBox::initMenu(QMenu *menu, const QList<bool> &enable)
{
    if (enable.size() < 9) {
        return;
    }
    // The position in this table is the position of the flag in enable, so reordering it changes
    // what callers switch on. Sizes 10 and 49 get no entry here, although show_video() accepts
    // them.
    static const int sizes[9] = {4, 6, 8, 9, 13, 16, 25, 36, 64};
    for (int i = 0; i < 9; ++i) {
        if (enable.at(i)) {
            addMenu(menu, sizes[i]);
        }
    }
}

// A size with several groups gets a submenu with one action per group. A size with a single group,
// such as 64, gets one action directly in the menu, and a size that is not in types adds nothing.
void VideoBox::addMenu(QMenu *menu, int type)
{
    const QString title = QStringLiteral("切换到%1%2").arg(type).arg(menuFlag);
    const QStringList groups = types.value(type);
    QMenu *target = menu;
    if (groups.size() > 1) {
        target = menu->addMenu(title);
    }
    for (const QString &group : groups) {
        const QStringList ends = group.split(QLatin1Char('_'));
        const QString first = ends.value(0);
        const QString last = ends.value(1);
        // With the default flag and the group "5_8" the text reads "通道5-通道8". The flag is inserted
        // twice through %1.
        const QString text = groups.size() > 1 ? QStringLiteral("%1%2-%1%3").arg(actionFlag, first, last) : title;
        // show_video is overloaded, so the empty qOverload picks the slot without parameters,
        // which reads its arguments from the action.
        QAction *action = target->addAction(text, this, qOverload<>(&VideoBox::show_video));
        // These three properties are the only link between the action and show_video(); the names
        // have to match on both sides.
        action->setProperty("index", first);
        action->setProperty("type", type);
        action->setProperty("flag", group);
    }
}

void VideoBox::show_video()
{
    // sender() is null when the slot is called directly instead of through a signal, and the call
    // then does nothing.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action) {
        return;
    }
    const int index = action->property("index").toInt();
    const int type = action->property("type").toInt();
    const QString flag = action->property("flag").toString();
    // Choosing the group that is already current neither rearranges the panes nor emits the
    // signal.
    if (flag != videoType) {
        // The label is stored first because the call below emits videoType with the signal.
        videoType = flag;
        // The property is 1-based and the position 0-based: the group "5_8" starts at position 4.
        show_video(type, index - 1);
    }
}

void VideoBox::show_video(int type, int index)
{
    switch (type) {
    case 1:
        change_video_1(index);
        break;
    case 4:
    case 9:
    case 16:
    case 25:
    case 36:
    case 49:
    case 64: {
        // Finds the side of the square grid by counting up: for 25 it tries 2, 3 and 4 and stops
        // at 5.
        int side = 2;
        while (side * side < type) {
            ++side;
        }
        change_video_normal(index, side);
        break;
    }
    case 6:
    case 8:
    case 10:
    case 13:
        change_video_custom(index, type);
        break;
    default:
        break;
    }
    emit changeVideo(type, videoType, false);
}

// The size is looked up, not computed from the ends, because a cut label spans less than its size:
// "37_64" covers 28 panes but belongs to 36. Returns -1 for a label that is not in types.
int VideoBox::sizeOfType(const QString &group) const
{
    for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
        if (it.value().contains(group)) {
            return it.key();
        }
    }
    return -1;
}

// Applies the stored label again. "0_5" shows the pane at position 4 and reports videoMax as true;
// "17_32" becomes size 16 starting at position 16.
void VideoBox::show_video_all()
{
    resetStretch();
    if (videoType.startsWith(QLatin1String("0_"))) {
        const int pane = videoType.mid(2).toInt();
        change_video_1(pane - 1);
        emit changeVideo(1, videoType, true);
        return;
    }
    const int start = videoType.split(QLatin1Char('_')).value(0).toInt() - 1;
    const int size = sizeOfType(videoType);
    if (size < 0) {
        return;
    }
    show_video(size, start);
}

// QGridLayout keeps stretch factors after its widgets are removed, so without this the taller
// first row of the 10-pane layout would distort the next one.
void VideoBox::resetStretch()
{
    if (!gridLayout) {
        return;
    }
    for (int row = 0; row < gridLayout->rowCount(); ++row) {
        gridLayout->setRowStretch(row, 0);
    }
    for (int column = 0; column < gridLayout->columnCount(); ++column) {
        gridLayout->setColumnStretch(column, 0);
    }
}

void VideoBox::hide_video_all()
{
    resetStretch();
    // videoCount starts at 64 while the list is still empty, so the smaller of the two keeps at(i)
    // in range.
    const int count = qMin(videoCount, widgets.size());
    for (int i = 0; i < count; ++i) {
        QWidget *pane = widgets.at(i);
        if (!pane) {
            continue;
        }
        if (gridLayout) {
            gridLayout->removeWidget(pane);
        }
        // removeWidget() only takes the pane out of the layout; it stays a visible child of its
        // parent until it is hidden.
        pane->setVisible(false);
    }
}

// Returns null for a position outside the list, and the list itself may hold null entries, so
// callers have to test the result.
QWidget *VideoBox::paneAt(int index) const
{
    if (index < 0 || index >= widgets.size() || index >= videoCount) {
        return nullptr;
    }
    return widgets.at(index);
}

void VideoBox::place(int index, int row, int column, int rowSpan, int columnSpan)
{
    QWidget *pane = paneAt(index);
    if (!pane || !gridLayout) {
        return;
    }
    gridLayout->addWidget(pane, row, column, rowSpan, columnSpan);
    pane->setVisible(true);
}

// flag is the side of the square. With flag 3 the fifth pane has placed = 4 and lands in row 1,
// column 1. A negative index starts at pane 0, and when the panes run out the remaining cells stay
// empty.
void VideoBox::change_video_normal(int index, int flag)
{
    hide_video_all();
    int placed = 0;
    for (int i = qMax(index, 0); i < qMin(videoCount, widgets.size()) && placed < flag * flag; ++i) {
        place(i, placed / flag, placed % flag);
        ++placed;
    }
}

void VideoBox::change_video_1(int index)
{
    hide_video_all();
    place(index, 0, 0);
}

void VideoBox::change_video_4(int index)
{
    change_video_normal(index, 2);
}

void VideoBox::change_video_9(int index)
{
    change_video_normal(index, 3);
}

void VideoBox::change_video_16(int index)
{
    change_video_normal(index, 4);
}

void VideoBox::change_video_25(int index)
{
    change_video_normal(index, 5);
}

void VideoBox::change_video_36(int index)
{
    change_video_normal(index, 6);
}

void VideoBox::change_video_49(int index)
{
    change_video_normal(index, 7);
}

void VideoBox::change_video_64(int index)
{
    change_video_normal(index, 8);
}

// Pairs the n-th position with the n-th cell. The cells must not be empty: the size check then
// guarantees that first() and last() have an element to return.
void VideoBox::placeList(const QList<int> &indexs, const QList<Cell> &cells)
{
    // A short list would leave cells without a pane: refused, nothing changes.
    if (indexs.size() < cells.size()) {
        return;
    }
    hide_video_all();
    for (int i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        place(indexs.at(i), cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    }
    // The panes of the whole range from the first to the last position are shown.
    const int last = qMin(indexs.last(), qMin(videoCount, widgets.size()) - 1);
    for (int i = qMax(indexs.first(), 0); i <= last; ++i) {
        if (QWidget *pane = paneAt(i)) {
            pane->setVisible(true);
        }
    }
}

// A 3 by 3 grid whose first pane takes 2 by 2 cells: 9 - 4 + 1 = 6 panes.
void VideoBox::change_video_6(const QList<int> &indexs)
{
    placeList(indexs, {{0, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}});
}

// A 4 by 4 grid whose first pane takes 3 by 3 cells: 16 - 9 + 1 = 8 panes.
void VideoBox::change_video_8(const QList<int> &indexs)
{
    placeList(indexs, {{0, 0, 3, 3},
                       {0, 3, 1, 1},
                       {1, 3, 1, 1},
                       {2, 3, 1, 1},
                       {3, 0, 1, 1},
                       {3, 1, 1, 1},
                       {3, 2, 1, 1},
                       {3, 3, 1, 1}});
}

void VideoBox::change_video_10(const QList<int> &indexs)
{
    // placeList() makes the same check but returns nothing, so a short list has to be caught here
    // as well to keep the stretch factors below from being applied to the old layout.
    if (indexs.size() < 10) {
        return;
    }
    placeList(indexs, {{0, 0, 1, 2},
                       {0, 2, 1, 2},
                       {1, 0, 1, 1},
                       {1, 1, 1, 1},
                       {1, 2, 1, 1},
                       {1, 3, 1, 1},
                       {2, 0, 1, 1},
                       {2, 1, 1, 1},
                       {2, 2, 1, 1},
                       {2, 3, 1, 1}});
    // Has to follow placeList(), which clears all stretch factors on its way. The weights 2, 1, 1
    // give the row with the two wide panes half of the stretchable height.
    if (gridLayout) {
        gridLayout->setRowStretch(0, 2);
        gridLayout->setRowStretch(1, 1);
        gridLayout->setRowStretch(2, 1);
    }
}

// A 4 by 4 grid with the large pane in the middle: 16 - 4 + 1 = 13 panes. The large one is the
// sixth cell, so it takes the sixth position of the list.
void VideoBox::change_video_13(const QList<int> &indexs)
{
    placeList(indexs, {{0, 0, 1, 1},
                       {0, 1, 1, 1},
                       {0, 2, 1, 1},
                       {0, 3, 1, 1},
                       {1, 0, 1, 1},
                       {1, 1, 2, 2},
                       {1, 3, 1, 1},
                       {2, 0, 1, 1},
                       {2, 3, 1, 1},
                       {3, 0, 1, 1},
                       {3, 1, 1, 1},
                       {3, 2, 1, 1},
                       {3, 3, 1, 1}});
}

void VideoBox::change_video_6(int index)
{
    change_video_6(consecutive(index, 6));
}

void VideoBox::change_video_8(int index)
{
    change_video_8(consecutive(index, 8));
}

void VideoBox::change_video_10(int index)
{
    change_video_10(consecutive(index, 10));
}

void VideoBox::change_video_13(int index)
{
    change_video_13(consecutive(index, 13));
}

void VideoBox::change_video_custom(int index, int type)
{
    switch (type) {
    case 6:
        change_video_6(index);
        break;
    case 8:
        change_video_8(index);
        break;
    case 10:
        change_video_10(index);
        break;
    case 13:
        change_video_13(index);
        break;
    default:
        break;
    }
}

// Goes by the remainder of the position, not by the grid. Groups of 6, 8 and 10 start at multiples
// of their size, so in "7_12" the first pane is position 6, and 6 % 6 is 0. Sizes without a case
// give false.
bool VideoBox::isMainWidget(int index)
{
    const int size = sizeOfType(videoType);
    switch (size) {
    case 1:
    case 4:
        return true;
    case 6:
        return index % 6 == 0;
    case 8:
        return index % 8 == 0;
    case 10:
        // The 10-pane layout has two large panes, the first two of the group.
        return index % 10 == 0 || index % 10 == 1;
    case 13:
        return index % 13 == 5;
    default:
        return false;
    }
}
