// The Video page's resolution lists: position to code and back for both
// streams, codes the list lacks, and positions outside the list.
#include <gtest/gtest.h>

#include "video_resolution_table.h"

namespace
{

// One expected entry. The same row serves both lookups, from position to code and from code to
// position.
struct ResolutionCase {
    int position;
    const char *text;
    int code;
};

// Codes rise with the position up to 5MP; then 6MP has 13 and 4K has 10.
const ResolutionCase kMain[] = {
    {0, "AppDefault", 0}, {1, "720P", 5}, {2, "1080P", 6}, {3, "3MP", 7},
    {4, "2K", 8},         {5, "5MP", 9},  {6, "6MP", 13},  {7, "4K", 10},
};

// Code 11 at position 4 moves code 4 to position 5, so the two numbers part from there on.
const ResolutionCase kSub[] = {
    {0, "AppDefault", 0}, {1, "352 * 288", 1}, {2, "640 * 360", 2},  {3, "640 * 480", 3},
    {4, "800 * 448", 11}, {5, "704 * 576", 4}, {6, "960 * 540", 12},
};

// N is deduced from the array of cases, so a row added there also raises the expected count.
template <std::size_t N> void expectTable(const VideoResolutionTable &table, const ResolutionCase (&cases)[N])
{
    // Must stop the helper on a mismatch, because the loop indexes table.items by position.
    ASSERT_EQ(table.count, N);
    for (const ResolutionCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(table.items[c.position].text, c.text);
        EXPECT_EQ(videoResolutionCode(table, c.position), c.code);
        EXPECT_EQ(videoResolutionPosition(table, c.code), c.position);
    }
}

TEST(VideoResolutionTable, MainListPositionsAndCodesBothWays)
{
    expectTable(videoMainResolutions(), kMain);
}

TEST(VideoResolutionTable, SubListPositionsAndCodesBothWays)
{
    expectTable(videoSubResolutions(), kSub);
}

// A failed lookup gives -1, which differs from the 0 of "AppDefault". Codes of one list are tried
// on the other, so main must reject 11 and sub must reject 13.
TEST(VideoResolutionTable, CodesTheListLacksHaveNoPosition)
{
    for (int code : {1, 2, 3, 4, 11, 12, 14, -1, 99}) {
        EXPECT_EQ(videoResolutionPosition(videoMainResolutions(), code), -1) << code;
    }
    for (int code : {5, 6, 7, 8, 9, 10, 13, -1}) {
        EXPECT_EQ(videoResolutionPosition(videoSubResolutions(), code), -1) << code;
    }
}

// 8 and 7 are the first positions past lists of eight and seven entries; -1 is the index of a
// combo box with no selection.
TEST(VideoResolutionTable, PositionsOutsideTheListGiveTheDefaultCode)
{
    EXPECT_EQ(videoResolutionCode(videoMainResolutions(), -1), 0);
    EXPECT_EQ(videoResolutionCode(videoMainResolutions(), 8), 0);
    EXPECT_EQ(videoResolutionCode(videoSubResolutions(), -1), 0);
    EXPECT_EQ(videoResolutionCode(videoSubResolutions(), 7), 0);
}
} // namespace
