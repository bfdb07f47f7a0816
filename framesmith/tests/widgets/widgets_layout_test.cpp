// The geometry rules of the video widgets: picture rectangle by scale mode
// and border, banner rectangle by edge, and the OSD anchors.
#include <gtest/gtest.h>

#include "video_layout.h"

using framesmith::bannerRect;
using framesmith::osdAnchor;
using framesmith::OsdAnchor;
using framesmith::pictureRect;

TEST(WidgetLayout, PictureRectangleByScaleModeAndBorder)
{
    struct Case {
        const char *what;
        QSize area;
        QSize picture;
        int border;
        ScaleMode mode;
        QRect expected;
    };
    const Case cases[] = {
        // Larger picture shrinks keeping its aspect; corners made odd (74 -> 75).
        {"auto, larger picture", {800, 600}, {1920, 1080}, 0, ScaleMode_Auto, {-1, 75, 800, 450}},
        // A smaller picture keeps its size, centred by the same rule.
        {"auto, smaller picture", {800, 600}, {320, 240}, 0, ScaleMode_Auto, {239, 179, 320, 240}},
        {"aspect, smaller picture grows", {800, 600}, {320, 240}, 0, ScaleMode_Aspect, {-1, -1, 800, 600}},
        {"aspect, wide picture", {800, 600}, {1920, 1080}, 0, ScaleMode_Aspect, {-1, 75, 800, 450}},
        {"fill, border 4", {800, 600}, {1920, 1080}, 4, ScaleMode_Fill, {1, 1, 796, 596}},
        // The border is taken once from each dimension.
        {"auto, border 10", {800, 600}, {1920, 1080}, 10, ScaleMode_Auto, {5, 77, 790, 444}},
        {"no picture yet", {800, 600}, {0, 0}, 0, ScaleMode_Auto, {399, 299, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pictureRect(QRect(QPoint(0, 0), c.area), c.picture, c.border, c.mode), c.expected) << c.what;
}

TEST(WidgetLayout, BannerRectangleAtEachEdge)
{
    struct Case {
        int position;
        int border;
        QRect expected;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 640, 25}},   {1, 0, {0, 335, 640, 25}}, {2, 0, {0, 0, 25, 360}},
        {3, 0, {615, 0, 25, 360}}, {0, 5, {2, 2, 636, 25}},   {3, 5, {613, 2, 25, 356}},
    };
    for (const Case &c : cases) {
        QRect rect;
        ASSERT_TRUE(bannerRect(QSize(640, 360), c.border, 25, c.position, &rect)) << c.position;
        EXPECT_EQ(rect, c.expected) << "position " << c.position << " border " << c.border;
    }
    QRect untouched(7, 7, 7, 7);
    EXPECT_FALSE(bannerRect(QSize(640, 360), 0, 25, 9, &untouched));
    EXPECT_EQ(untouched, QRect(7, 7, 7, 7));
}

TEST(WidgetLayout, OsdAnchors)
{
    // 640 x 360 widget, border 0: the OSD area is (5, 5, 630, 350).
    const QRect area(5, 5, 630, 350);
    const QSize image(40, 20);
    const QSize text(0, 0);
    OsdAnchor start;
    start.point = area.topLeft();
    struct Case {
        int position;
        QSize item;
        QPoint point;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {0, image, {5, 5}, Qt::AlignLeft | Qt::AlignTop},
        // The area's top inset is not added to the bottom anchors.
        {1, image, {5, 330}, Qt::AlignLeft | Qt::AlignBottom},
        {2, image, {590, 5}, Qt::AlignRight | Qt::AlignTop},
        {3, image, {590, 330}, Qt::AlignRight | Qt::AlignBottom},
        {3, text, {630, 350}, Qt::AlignRight | Qt::AlignBottom},
        {4, image, {295, 165}, Qt::AlignCenter},
    };
    for (const Case &c : cases) {
        const OsdAnchor anchor = osdAnchor(area, c.item, c.position, QPoint(), start);
        EXPECT_EQ(anchor.point, c.point) << c.position;
        EXPECT_EQ(anchor.alignment, c.alignment) << c.position;
    }
    // 255 takes the item's own point and keeps the alignment before it; an
    // unknown position keeps the previous anchor altogether.
    OsdAnchor previous = osdAnchor(area, image, 3, QPoint(), start);
    const OsdAnchor at = osdAnchor(area, image, 255, QPoint(100, 50), previous);
    EXPECT_EQ(at.point, QPoint(100, 50));
    EXPECT_EQ(at.alignment, Qt::AlignRight | Qt::AlignBottom);
    const OsdAnchor kept = osdAnchor(area, image, 77, QPoint(1, 1), at);
    EXPECT_EQ(kept.point, QPoint(100, 50));
}
