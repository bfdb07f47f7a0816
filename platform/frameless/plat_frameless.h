#pragma once
// Hit-testing of a frameless window: whether a point lies in one of the edge
// bands that resize the window or needs the caption test. Pure functions of
// their arguments, callable from any thread; paneworks' frameless windows call
// them on the GUI thread when a press or a hover arrives.
namespace plat
{

// Area codes, numbered as the native hit-test codes the frameless windows
// were first written against, so both sides of the layer speak one table.
enum FramelessHit : int {
    kHitNowhere = 0,
    kHitCaption = 2,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

// Window edges a hit code names, as bit flags.
enum FramelessEdge : int {
    kEdgeNone = 0,
    kEdgeLeft = 1,
    kEdgeTop = 2,
    kEdgeRight = 4,
    kEdgeBottom = 8,
};

// A window rectangle in one pixel unit; right and bottom lie just outside.
struct FramelessRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The edge band of `window` that holds (x, y), or kHitNowhere. Bands are
// `band` pixels wide (at least 1) inside each edge; a direction whose size is
// fixed (`horizontal` / `vertical` false) offers no edge, and corners need
// both. Later tests win where bands overlap: right over left, top over
// bottom, and of the corners top-right last. Not resizeable: kHitNowhere.
int frameless_edge_hit(int x, int y, const FramelessRect &window, int band, bool resizeable, bool horizontal,
                       bool vertical);

// The band of a window of width x height that holds (x, y), for windows that
// look only at a padding and not at their size limits: corners first, then
// left, right, top, bottom. Coordinates are the window's own.
int frameless_padding_hit(int x, int y, int width, int height, int padding);

// The edges (FramelessEdge flags) a hit code names; kEdgeNone for the caption
// and for codes that name no edge.
int frameless_hit_edges(int hit);

} // namespace plat
