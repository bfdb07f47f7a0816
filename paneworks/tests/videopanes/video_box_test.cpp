// Video pane grid: positions and spans of each layout read back from the grid
// layout, group menus, enlarged panes, and position lists past the pane list.
#include "video_box.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QVector>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Where one pane sits in the grid. Comparing whole lists of these with EXPECT_EQ relies on the
// equality operator below.
struct Placement {
    int pane; // 1-based pane number
    int row, column, rowSpan, columnSpan;
    bool operator==(const Placement &o) const
    {
        return pane == o.pane && row == o.row && column == o.column && rowSpan == o.rowSpan &&
               columnSpan == o.columnSpan;
    }
};

// Lets GoogleTest print a readable placement when a comparison fails. It is found through the
// argument's type, so it has to stay in the same namespace as Placement.
std::ostream &operator<<(std::ostream &os, const Placement &p)
{
    return os << "pane " << p.pane << " at (" << p.row << "," << p.column << ") " << p.rowSpan << "x" << p.columnSpan;
}

// Members are destroyed in reverse order, so the box goes before the host, which owns the layout
// and the panes the box was given.
struct Grid {
    QWidget host;
    QGridLayout *layout;
    QWidgetList panes;
    VideoBox box;

    explicit Grid(int count = 64)
    {
        layout = new QGridLayout(&host);
        for (int i = 0; i < count; ++i) {
            auto *pane = new QWidget(&host);
            // The name is the pane's number counted from 1, so position n in the list is the pane
            // named n + 1. The readers below get the number back from it.
            pane->setObjectName(QString::number(i + 1));
            panes << pane;
        }
        // The box needs both the layout and the panes before a test asks it to show a layout.
        box.setLayout(layout);
        box.setWidgets(panes);
    }

    std::vector<Placement> placements() const
    {
        std::vector<Placement> out;
        for (int i = 0; i < layout->count(); ++i) {
            Placement p{};
            layout->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
            p.pane = layout->itemAt(i)->widget()->objectName().toInt();
            out.push_back(p);
        }
        // Sorted by pane number, so the expected lists do not depend on the order in which the box
        // adds the panes.
        std::sort(out.begin(), out.end(), [](const Placement &a, const Placement &b) { return a.pane < b.pane; });
        return out;
    }

    std::vector<int> visible() const
    {
        std::vector<int> out;
        for (QWidget *pane : panes) {
            // The host is never shown, so isVisible() would be false for all panes; isHidden()
            // tells which ones the box itself hid.
            if (!pane->isHidden()) {
                out.push_back(pane->objectName().toInt());
            }
        }
        return out;
    }
};

// Builds the expected placements of an even grid, filled row by row. square(9, 2, 4) puts pane 9
// at (0, 0), 10 at (0, 1), 11 at (1, 0) and 12 at (1, 1).
std::vector<Placement> square(int first, int side, int count)
{
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({first + i, i / side, i % side, 1, 1});
    }
    return out;
}

} // namespace

TEST(VideoBox, LayoutsPlacePanesWithTheirSpans)
{
    struct Row {
        int type, start;
        std::vector<Placement> expected;
    } rows[] = {
        {1, 4, {{5, 0, 0, 1, 1}}},
        {4, 8, square(9, 2, 4)},
        {9, 0, square(1, 3, 9)},
        {16, 0, square(1, 4, 16)},
        {64, 0, square(1, 8, 64)},
        {9, 63, {{64, 0, 0, 1, 1}}}, // the grid stops at the end of the list
        {6, 0, {{1, 0, 0, 2, 2}, {2, 0, 2, 1, 1}, {3, 1, 2, 1, 1}, {4, 2, 0, 1, 1}, {5, 2, 1, 1, 1}, {6, 2, 2, 1, 1}}},
        {8,
         8,
         {{9, 0, 0, 3, 3},
          {10, 0, 3, 1, 1},
          {11, 1, 3, 1, 1},
          {12, 2, 3, 1, 1},
          {13, 3, 0, 1, 1},
          {14, 3, 1, 1, 1},
          {15, 3, 2, 1, 1},
          {16, 3, 3, 1, 1}}},
        {10,
         0,
         {{1, 0, 0, 1, 2},
          {2, 0, 2, 1, 2},
          {3, 1, 0, 1, 1},
          {4, 1, 1, 1, 1},
          {5, 1, 2, 1, 1},
          {6, 1, 3, 1, 1},
          {7, 2, 0, 1, 1},
          {8, 2, 1, 1, 1},
          {9, 2, 2, 1, 1},
          {10, 2, 3, 1, 1}}},
        {13,
         0,
         {{1, 0, 0, 1, 1},
          {2, 0, 1, 1, 1},
          {3, 0, 2, 1, 1},
          {4, 0, 3, 1, 1},
          {5, 1, 0, 1, 1},
          {6, 1, 1, 2, 2},
          {7, 1, 3, 1, 1},
          {8, 2, 0, 1, 1},
          {9, 2, 3, 1, 1},
          {10, 3, 0, 1, 1},
          {11, 3, 1, 1, 1},
          {12, 3, 2, 1, 1},
          {13, 3, 3, 1, 1}}},
    };
    // start is a position counted from 0, while the expected panes are numbered from 1: size 1
    // from 4 shows pane 5. A new Grid for each row keeps one layout from leaning on the one
    // before.
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.type << " from " << row.start);
        Grid grid;
        QSignalSpy spy(&grid.box, &VideoBox::changeVideo);
        grid.box.show_video(row.type, row.start);
        EXPECT_EQ(grid.placements(), row.expected);
        std::vector<int> panes;
        for (const Placement &p : row.expected) {
            panes.push_back(p.pane);
        }
        // The panes on show must be exactly the placed ones; a pane taken out of the layout but
        // not hidden would remain visible over the others.
        EXPECT_EQ(grid.visible(), panes);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), row.type);
        // The flag is false here even for size 1. It is true when show_video_all brings back a
        // single-pane group such as "0_5".
        EXPECT_FALSE(spy.at(0).at(2).toBool());
    }
}

TEST(VideoBox, TenPaneLayoutStretchesItsTopRow)
{
    Grid grid;
    grid.box.show_video(10, 0);
    EXPECT_EQ(grid.layout->rowStretch(0), 2);
    EXPECT_EQ(grid.layout->rowStretch(1), 1);
    grid.box.show_video(4, 0);
    // QGridLayout keeps row stretches after its items are removed, so the 2 from the ten-pane
    // layout would distort the next one if it were not reset.
    EXPECT_EQ(grid.layout->rowStretch(0), 0) << "every layout starts from zero stretches";
}

TEST(VideoBox, PositionsPastThePaneListAreSkippedOrRefused)
{
    // 13-pane layout from position 60 of 64: panes 61..64 exist, the rest are skipped.
    {
        Grid grid;
        grid.box.show_video(13, 60);
        std::vector<int> placed;
        for (const Placement &p : grid.placements()) {
            placed.push_back(p.pane);
        }
        EXPECT_EQ(placed, (std::vector<int>{61, 62, 63, 64}));
    }
    // A list shorter than the layout needs is refused: the panes stay as they were.
    {
        Grid grid;
        grid.box.show_video(4, 0);
        const auto before = grid.placements();
        // Three positions for a six-pane layout, then none for thirteen. The length has to be
        // checked before the old layout is cleared, or the grid would end up empty.
        grid.box.change_video_6(QList<int>{0, 1, 2});
        grid.box.change_video_13(QList<int>{});
        EXPECT_EQ(grid.placements(), before);
    }
    // Negative, huge and out-of-range positions in a list of the right length.
    {
        Grid grid(8);
        // Eight panes allow positions 0 to 7, so 7, 1 and 2 give panes 8, 2 and 3 and the rest are
        // skipped. 2147483647 is the largest int, so adding 1 to it before the range check would
        // overflow.
        grid.box.change_video_6(QList<int>{-3, 7, 100, 2147483647, 1, 2});
        std::vector<int> placed;
        for (const Placement &p : grid.placements()) {
            placed.push_back(p.pane);
        }
        EXPECT_EQ(placed, (std::vector<int>{2, 3, 8}));
    }
    // No panes at all, and a single pane past the list.
    {
        Grid grid(0);
        grid.box.show_video_all();
        grid.box.show_video(16, 0);
        grid.box.change_video_1(5);
        EXPECT_TRUE(grid.placements().empty());
    }
}

TEST(VideoBox, ShowAllRestoresTheGroupOnShow)
{
    Grid grid;
    QSignalSpy spy(&grid.box, &VideoBox::changeVideo);
    // No group has been chosen yet, so this shows the default "1_16", which the signal carries as
    // its second value.
    grid.box.show_video_all();
    EXPECT_EQ(grid.placements(), square(1, 4, 16));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 16);
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("1_16"));

    spy.clear();
    // A leading 0 marks a single pane: "0_5" is pane 5 alone, reported as size 1.
    grid.box.setVideoType(QStringLiteral("0_5"));
    grid.box.show_video_all();
    EXPECT_EQ(grid.placements(), (std::vector<Placement>{{5, 0, 0, 1, 1}}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(spy.at(0).at(2).toBool());

    // "61_64" belongs to sizes 4, 6 and 10: the smallest (4) is used.
    spy.clear();
    grid.box.setVideoType(QStringLiteral("61_64"));
    grid.box.show_video_all();
    EXPECT_EQ(grid.placements(), square(61, 2, 4));
    EXPECT_TRUE(grid.box.isMainWidget(62));

    spy.clear();
    grid.box.setVideoType(QStringLiteral("7_99"));
    grid.box.show_video_all();
    EXPECT_EQ(spy.count(), 0) << "a group no size holds changes nothing";
}

TEST(VideoBox, GroupTablesAndLargePanes)
{
    VideoBox box;
    const QMap<int, QStringList> types = box.getTypes();
    EXPECT_EQ(types.value(1), QStringList{QStringLiteral("0_1")});
    // 64 panes make 16 groups of four. Nine does not divide 64, so seven full groups end at 63 and
    // "64_64" holds the rest. The last group of thirteen instead starts at 52, so that it is full.
    EXPECT_EQ(types.value(4).size(), 16);
    EXPECT_EQ(types.value(4).last(), QStringLiteral("61_64"));
    EXPECT_EQ(types.value(9).size(), 8);
    EXPECT_EQ(types.value(9).mid(6), (QStringList{QStringLiteral("55_63"), QStringLiteral("64_64")}));
    EXPECT_EQ(types.value(13).last(), QStringLiteral("52_64"));
    EXPECT_EQ(types.value(64), QStringList{QStringLiteral("1_64")});

    struct Row {
        const char *group;
        int index;
        bool large;
    } rows[] = {
        {"1_6", 18, true},  {"1_8", 18, false}, {"1_13", 5, true},  {"1_13", 18, true}, {"1_13", 31, true},
        {"1_13", 6, false}, {"1_10", 11, true}, {"1_16", 0, false}, {"0_1", 3, true},   {"none", 0, false},
    };
    // The index counts from 0 and is taken within its group. For six panes 18 is the first of its
    // group; for eight it is the third and so not large. For thirteen, 5, 18 and 31 are each the
    // sixth, the 2 x 2 pane in the middle; for ten, 11 is the second of the two wide ones.
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.group << " " << row.index);
        // The answer depends on the current group, so the group is set before the question.
        box.setVideoType(QString::fromLatin1(row.group));
        EXPECT_EQ(box.isMainWidget(row.index), row.large);
    }
}

TEST(VideoBox, MenuEntriesSwitchGroups)
{
    Grid grid;
    QMenu menu;
    // Built through QVector because QList in Qt 5 has no constructor that takes a count and a
    // value.
    grid.box.initMenu(&menu, QVector<bool>(8, true).toList());
    EXPECT_TRUE(menu.actions().isEmpty()) << "fewer than nine flags add nothing";

    QList<bool> flags = QVector<bool>(9, false).toList();
    flags[0] = true; // 4 panes
    flags[8] = true; // 64 panes
    grid.box.initMenu(&menu, flags);
    // Flags that are false add no entry, so the one for 64 panes comes second in the menu although
    // its flag is the ninth.
    ASSERT_EQ(menu.actions().size(), 2);
    QMenu *four = menu.actions().at(0)->menu();
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->title(), QStringLiteral("切换到4画面"));
    ASSERT_EQ(four->actions().size(), 16);
    // The third group of four covers panes 9 to 12, as 2 * 4 + 1 = 9.
    QAction *group = four->actions().at(2);
    EXPECT_EQ(group->text(), QStringLiteral("通道9-通道12"));
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("切换到64画面"));
    // Size 64 has a single group, so it is a plain entry without a submenu.
    EXPECT_EQ(menu.actions().at(1)->menu(), nullptr);

    QSignalSpy spy(&grid.box, &VideoBox::changeVideo);
    group->trigger();
    EXPECT_EQ(grid.box.getVideoType(), QStringLiteral("9_12"));
    EXPECT_EQ(grid.placements(), square(9, 2, 4));
    ASSERT_EQ(spy.count(), 1);
    // The entry is compared with the current group first, so choosing it again neither rebuilds
    // the grid nor sends the signal.
    group->trigger();
    EXPECT_EQ(spy.count(), 1) << "the group already shown: nothing";
}
