// Resizes at the edge bands of both frameless families: which edges the
// window manager is asked to move, and the drag the window follows itself
// where no window manager takes it (offscreen) against the size limits.
#include "frameless_dialog.h"
#include "frameless_main_window.h"
#include "gui_test_environment.h"
#include "kframeless_dialog.h"
#include "plat_frameless.h"
#include "system_drag.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(SystemDrag, EveryBandAsksTheWindowManagerForItsOwnEdges)
{
    // Points in the bands of a 200 x 150 window at (100, 100), 5-pixel bands.
    const plat::FramelessRect window{100, 100, 300, 250};
    const struct {
        const char *band;
        int x, y;
        Qt::Edges edges;
    } cases[] = {
        {"left", 100, 170, Qt::LeftEdge},
        {"right", 299, 170, Qt::RightEdge},
        {"top", 200, 100, Qt::TopEdge},
        {"bottom", 200, 249, Qt::BottomEdge},
        {"top-left", 100, 100, Qt::TopEdge | Qt::LeftEdge},
        {"top-right", 299, 100, Qt::TopEdge | Qt::RightEdge},
        {"bottom-left", 100, 249, Qt::BottomEdge | Qt::LeftEdge},
        {"bottom-right", 299, 249, Qt::BottomEdge | Qt::RightEdge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.band);
        const int hit = plat::frameless_edge_hit(c.x, c.y, window, 5, true, true, true);
        EXPECT_EQ(int(paneworks::qtEdgesForHit(hit)), int(c.edges));
    }
    EXPECT_EQ(int(paneworks::qtEdgesForHit(plat::kHitCaption)), 0);
    EXPECT_EQ(int(paneworks::qtEdgesForHit(plat::kHitNowhere)), 0);
}

// A shown 300 x 200 window of either family at (100, 100) that may grow to
// 400 x 300 and shrink to 120 x 80.
std::unique_ptr<QWidget> limitedWindow(bool olderFamily)
{
    std::unique_ptr<QWidget> window;
    if (olderFamily) {
        window = std::make_unique<FramelessDialog>();
    } else {
        window = std::make_unique<KFramelessDialog>();
    }
    window->setMinimumSize(120, 80);
    window->setMaximumSize(400, 300);
    window->setGeometry(100, 100, 300, 200);
    window->show();
    return window;
}

TEST(PointerFollow, EdgesStopAtTheSizeLimitsAndTheOppositeEdgesStay)
{
    const struct {
        const char *drag;
        QPoint press; // in the window
        QPoint by;
        QRect expected;
    } cases[] = {
        {"left edge out past the maximum", {1, 100}, {-300, 0}, QRect(0, 100, 400, 200)},
        {"left edge in past the minimum", {1, 100}, {250, 0}, QRect(280, 100, 120, 200)},
        {"top edge out past the maximum", {150, 1}, {0, -300}, QRect(100, 0, 300, 300)},
        {"top edge in past the minimum", {150, 1}, {0, 300}, QRect(100, 220, 300, 80)},
        {"right edge out past the maximum", {298, 100}, {300, 0}, QRect(100, 100, 400, 200)},
        {"bottom-right corner in past the minimum", {298, 198}, {-250, -250}, QRect(100, 100, 120, 80)},
        {"top-left corner out past the maximum", {1, 1}, {-300, -300}, QRect(0, 0, 400, 300)},
    };
    for (bool olderFamily : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (olderFamily ? "FramelessDialog, " : "KFramelessDialog, ") << c.drag);
            const std::unique_ptr<QWidget> window = limitedWindow(olderFamily);
            const QPoint start = window->mapToGlobal(c.press);
            guitest::pressAt(window.get(), start);
            guitest::dragTo(window.get(), start + c.by);
            guitest::releaseAt(window.get(), start + c.by);
            EXPECT_EQ(window->geometry(), c.expected);
        }
    }
}

} // namespace
