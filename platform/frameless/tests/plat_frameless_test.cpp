// Edge bands, corners and padding bands of frameless windows, as tables.
#include "plat_frameless.h"

#include <gtest/gtest.h>

namespace
{

using namespace plat;

// A 200 x 150 window at (100, 100): right and bottom lie just outside.
constexpr FramelessRect kWindow{100, 100, 300, 250};

struct EdgeCase {
    const char *what;
    int x, y, band;
    bool resizeable, horizontal, vertical;
    int expected;
};

TEST(FramelessEdgeHit, BandsCornersAndFixedDirections)
{
    const EdgeCase cases[] = {
        {"inside, away from every edge", 200, 170, 5, true, true, true, kHitNowhere},
        {"left band", 100, 170, 5, true, true, true, kHitLeft},
        {"last pixel of the left band", 104, 170, 5, true, true, true, kHitLeft},
        {"just past the left band", 105, 170, 5, true, true, true, kHitNowhere},
        {"right band", 299, 170, 5, true, true, true, kHitRight},
        {"first pixel of the right band", 295, 170, 5, true, true, true, kHitRight},
        {"outside on the right", 300, 170, 5, true, true, true, kHitNowhere},
        {"top band", 200, 100, 5, true, true, true, kHitTop},
        {"bottom band", 200, 249, 5, true, true, true, kHitBottom},
        {"top-left corner", 101, 101, 5, true, true, true, kHitTopLeft},
        {"top-right corner", 298, 102, 5, true, true, true, kHitTopRight},
        {"bottom-left corner", 100, 249, 5, true, true, true, kHitBottomLeft},
        {"bottom-right corner", 299, 249, 5, true, true, true, kHitBottomRight},
        // Size fixed in both directions: only the title bar drags it.
        {"fixed size, left band", 100, 170, 5, true, false, false, kHitNowhere},
        {"fixed size, corner", 100, 100, 5, true, false, false, kHitNowhere},
        // Width fixed, height free: top and bottom only, never a corner.
        {"fixed width, left band", 100, 170, 5, true, false, true, kHitNowhere},
        {"fixed width, top band", 200, 100, 5, true, false, true, kHitTop},
        {"fixed width, top-left corner", 100, 100, 5, true, false, true, kHitTop},
        {"fixed width, bottom-right corner", 299, 249, 5, true, false, true, kHitBottom},
        {"fixed height, top-left corner", 100, 100, 5, true, true, false, kHitLeft},
        // Not resizeable: no band at all.
        {"not resizeable, corner", 100, 100, 5, false, true, true, kHitNowhere},
        {"not resizeable, right band", 299, 170, 5, false, true, true, kHitNowhere},
        // A band below 1 pixel is 1 pixel.
        {"band 0, edge pixel", 100, 170, 0, true, true, true, kHitLeft},
        {"band 0, next pixel", 101, 170, 0, true, true, true, kHitNowhere},
        {"band -3, edge pixel", 299, 170, -3, true, true, true, kHitRight},
        {"band -3, next pixel", 298, 170, -3, true, true, true, kHitNowhere},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameless_edge_hit(c.x, c.y, kWindow, c.band, c.resizeable, c.horizontal, c.vertical), c.expected);
    }
}

TEST(FramelessEdgeHit, OverlappingBandsLetRightTopAndTopRightWin)
{
    // 6 x 6 window with 5-pixel bands: every pixel is in both bands of a pair.
    const FramelessRect narrow{0, 0, 6, 6};
    EXPECT_EQ(frameless_edge_hit(2, 3, narrow, 5, true, true, false), kHitRight);
    EXPECT_EQ(frameless_edge_hit(2, 3, narrow, 5, true, false, true), kHitTop);
    EXPECT_EQ(frameless_edge_hit(2, 3, narrow, 5, true, true, true), kHitTopRight);
}

struct PaddingCase {
    const char *what;
    int x, y;
    int expected;
};

TEST(FramelessPaddingHit, CornersBeforeEdges)
{
    // 200 x 100 window with 8 pixels of padding.
    const PaddingCase cases[] = {
        {"middle", 100, 50, kHitNowhere},
        {"left", 7, 50, kHitLeft},
        {"left, past padding", 8, 50, kHitNowhere},
        {"right", 193, 50, kHitRight},
        {"right edge value", 192, 50, kHitNowhere},
        {"top", 100, 0, kHitTop},
        {"bottom", 100, 93, kHitBottom},
        {"top-left", 0, 0, kHitTopLeft},
        {"bottom-left", 3, 99, kHitBottomLeft},
        {"top-right", 199, 2, kHitTopRight},
        {"bottom-right", 199, 99, kHitBottomRight},
    };
    for (const PaddingCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameless_padding_hit(c.x, c.y, 200, 100, 8), c.expected);
    }
}

// The edges a point lies against, read from its position alone.
int edgesNear(int x, int y, const FramelessRect &window, int band)
{
    int edges = kEdgeNone;
    if (x < window.left + band) {
        edges |= kEdgeLeft;
    }
    if (x >= window.right - band) {
        edges |= kEdgeRight;
    }
    if (y < window.top + band) {
        edges |= kEdgeTop;
    }
    if (y >= window.bottom - band) {
        edges |= kEdgeBottom;
    }
    return edges;
}

TEST(FramelessHitEdges, EveryBandNamesTheEdgesItsPointsLieAgainst)
{
    // Points along both axes through the bands and the middle of a window
    // large enough that no two opposite bands overlap: the hit code of each
    // point names the edges it lies against, whichever function found it.
    const int xs[] = {100, 104, 200, 295, 299};
    const int ys[] = {100, 104, 170, 245, 249};
    for (int x : xs) {
        for (int y : ys) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            const int expected = edgesNear(x, y, kWindow, 5);
            EXPECT_EQ(frameless_hit_edges(frameless_edge_hit(x, y, kWindow, 5, true, true, true)), expected);
            // The padding test counts in the window's own coordinates and
            // leaves the band's last pixel outside on the right and bottom.
            const int px = x - kWindow.left + (x >= 295 ? 1 : 0);
            const int py = y - kWindow.top + (y >= 245 ? 1 : 0);
            EXPECT_EQ(frameless_hit_edges(frameless_padding_hit(px, py, 200, 150, 5)), expected);
        }
    }
    EXPECT_EQ(frameless_hit_edges(kHitCaption), kEdgeNone);
    EXPECT_EQ(frameless_hit_edges(kHitNowhere), kEdgeNone);
    EXPECT_EQ(frameless_hit_edges(99), kEdgeNone);
}

} // namespace
