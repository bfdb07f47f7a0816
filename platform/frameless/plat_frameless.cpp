// Hit-testing of frameless windows: pure functions over integers.
#include "plat_frameless.h"

namespace plat
{

int frameless_edge_hit(int x, int y, const FramelessRect &window, int band, bool resizeable, bool horizontal,
                       bool vertical)
{
    if (!resizeable) {
        return kHitNowhere;
    }
    // Without this floor, a band of 0 or less would make all four ranges below empty, and no edge
    // could be hit.
    if (band < 1) {
        band = 1;
    }
    // Each range is half-open: with left 100, right 300 and band 5, the left band covers 100 to
    // 104 and the right band 295 to 299.
    const bool inLeft = x >= window.left && x < window.left + band;
    const bool inRight = x >= window.right - band && x < window.right;
    const bool inTop = y >= window.top && y < window.top + band;
    const bool inBottom = y >= window.bottom - band && y < window.bottom;

    int hit = kHitNowhere;
    if (horizontal) {
        if (inLeft) {
            hit = kHitLeft;
        }
        if (inRight) {
            hit = kHitRight;
        }
    }
    if (vertical) {
        if (inBottom) {
            hit = kHitBottom;
        }
        if (inTop) {
            hit = kHitTop;
        }
    }
    // Corners come last so that they overwrite the single edge set above. With only vertical free,
    // a point in the top-left corner keeps kHitTop.
    if (horizontal && vertical) {
        if (inLeft && inBottom) {
            hit = kHitBottomLeft;
        }
        if (inRight && inBottom) {
            hit = kHitBottomRight;
        }
        if (inLeft && inTop) {
            hit = kHitTopLeft;
        }
        if (inRight && inTop) {
            hit = kHitTopRight;
        }
    }
    return hit;
}

// Only upper or lower limits are tested, so a point beyond an edge still counts as that edge. With
// width 200 and padding 8, left means x below 8 and right starts at 193, not 192.
int frameless_padding_hit(int x, int y, int width, int height, int padding)
{
    const bool left = x < padding;
    const bool right = x > width - padding;
    const bool top = y < padding;
    const bool bottom = y > height - padding;
    // A corner point also satisfies both single-edge tests, so testing those first would hide the
    // corners.
    if (left && top) {
        return kHitTopLeft;
    }
    if (left && bottom) {
        return kHitBottomLeft;
    }
    if (right && top) {
        return kHitTopRight;
    }
    if (right && bottom) {
        return kHitBottomRight;
    }
    if (left) {
        return kHitLeft;
    }
    if (right) {
        return kHitRight;
    }
    if (top) {
        return kHitTop;
    }
    if (bottom) {
        return kHitBottom;
    }
    return kHitNowhere;
}

// The flags are separate bits, so a corner is the OR of its two edges: kHitTopLeft gives 2 | 1 =
// 3.
int frameless_hit_edges(int hit)
{
    switch (hit) {
    case kHitLeft:
        return kEdgeLeft;
    case kHitRight:
        return kEdgeRight;
    case kHitTop:
        return kEdgeTop;
    case kHitBottom:
        return kEdgeBottom;
    case kHitTopLeft:
        return kEdgeTop | kEdgeLeft;
    case kHitTopRight:
        return kEdgeTop | kEdgeRight;
    case kHitBottomLeft:
        return kEdgeBottom | kEdgeLeft;
    case kHitBottomRight:
        return kEdgeBottom | kEdgeRight;
    default:
        return kEdgeNone;
    }
}

} // namespace plat
