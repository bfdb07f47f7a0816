// The Video page: resolution codes shown at their list positions and stored
// as codes (never as positions), codes a list lacks, and the encoder.
#include "page_test_fixture.h"

#include <QComboBox>

#include "frm_video.h"

namespace
{

using VideoPage = PageTest;

// The order of a list is not the order of its codes: "6MP" stands before "4K", although the later
// tests store 13 for the first and 10 for the second.
TEST_F(VideoPage, ListsHoldTheNamesInTheirOwnOrder)
{
    FrmVideo page;
    QComboBox *main = child<QComboBox>(&page, "comBoxMainResolution");
    QComboBox *sub = child<QComboBox>(&page, "comBoxSubResolution");
    QComboBox *encoder = child<QComboBox>(&page, "comBoxEncodingFormat");
    const QStringList mainNames{"AppDefault", "720P", "1080P", "3MP", "2K", "5MP", "6MP", "4K"};
    const QStringList subNames{"AppDefault", "352 * 288", "640 * 360", "640 * 480",
                               "800 * 448",  "704 * 576", "960 * 540"};
    // The counts are compared first, because the loops below run over the expected names only and
    // would not notice extra entries at the end of a list.
    ASSERT_EQ(main->count(), mainNames.size());
    ASSERT_EQ(sub->count(), subNames.size());
    for (int i = 0; i < mainNames.size(); ++i) {
        EXPECT_EQ(main->itemText(i), mainNames.at(i));
    }
    for (int i = 0; i < subNames.size(); ++i) {
        EXPECT_EQ(sub->itemText(i), subNames.at(i));
    }
    ASSERT_EQ(encoder->count(), 2);
    EXPECT_EQ(encoder->itemText(0), QStringLiteral("H.264"));
    EXPECT_EQ(encoder->itemText(1), QStringLiteral("H.265"));
    // Defaults: both AppDefault, H.265.
    EXPECT_EQ(main->currentIndex(), 0);
    EXPECT_EQ(sub->currentIndex(), 0);
    EXPECT_EQ(encoder->currentIndex(), 1);
}

// Each row sets one main and one sub code together and expects a save without edits to leave both
// as they were. The sub list is one entry shorter, so its last case, code 12 at position 6, is
// used twice to fill the eighth row.
TEST_F(VideoPage, StoredCodesShowAtTheirPositionsAndAreStoredAgain)
{
    struct CodeCase {
        int mainCode;
        int mainPosition;
        int subCode;
        int subPosition;
    };
    const CodeCase cases[] = {{0, 0, 0, 0},  {5, 1, 1, 1}, {6, 2, 2, 2},   {7, 3, 3, 3},
                              {8, 4, 11, 4}, {9, 5, 4, 5}, {13, 6, 12, 6}, {10, 7, 12, 6}};
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.mainCode);
        stored().video.mainResolution = c.mainCode;
        stored().video.subResolution = c.subCode;
        FrmVideo page;
        EXPECT_EQ(child<QComboBox>(&page, "comBoxMainResolution")->currentIndex(), c.mainPosition);
        EXPECT_EQ(child<QComboBox>(&page, "comBoxSubResolution")->currentIndex(), c.subPosition);
        clickOk(&page);
        expectSaveSuccessShown();
        // Storing the position by mistake would show here: the row with main code 13 at position 6
        // would come back as 6.
        EXPECT_EQ(stored().video.mainResolution, c.mainCode);
        EXPECT_EQ(stored().video.subResolution, c.subCode);
    }
}

// Positions are chosen whose codes differ from them: main position 6 must store 13, and sub
// position 4 must store 11.
TEST_F(VideoPage, ChoosingANameStoresItsCodeNotItsPosition)
{
    FrmVideo page;
    child<QComboBox>(&page, "comBoxMainResolution")->setCurrentIndex(6); // 6MP
    child<QComboBox>(&page, "comBoxSubResolution")->setCurrentIndex(4);  // 800 * 448
    clickOk(&page);
    EXPECT_EQ(stored().video.mainResolution, 13);
    EXPECT_EQ(stored().video.subResolution, 11);

    // The same page is used again after a save, so a second OK has to store the new choices. Sub
    // position 5 gives code 4, the code that equals the previous position, so mixing up the two
    // would be seen.
    child<QComboBox>(&page, "comBoxMainResolution")->setCurrentIndex(7); // 4K
    child<QComboBox>(&page, "comBoxSubResolution")->setCurrentIndex(5);  // 704 * 576
    clickOk(&page);
    EXPECT_EQ(stored().video.mainResolution, 10);
    EXPECT_EQ(stored().video.subResolution, 4);
}

// A code that the list lacks is not kept: the page opens at position 0, and OK replaces the code
// with 0 even if the user changed nothing.
TEST_F(VideoPage, CodesMissingFromAListShowAppDefaultAndBecomeZero)
{
    // 1, 3, 11 and 12 are valid only in the sub list, which shows that the two lists are looked up
    // separately; 14 and -1 are in neither.
    for (int mainCode : {3, 12, 1, 11, 14, -1}) {
        SCOPED_TRACE(mainCode);
        stored().video.mainResolution = mainCode;
        FrmVideo page;
        EXPECT_EQ(child<QComboBox>(&page, "comBoxMainResolution")->currentIndex(), 0);
        clickOk(&page);
        EXPECT_EQ(stored().video.mainResolution, 0);
    }
    // The reverse case: 5 to 10 and 13 are codes of the main list only, and 99 is in neither.
    for (int subCode : {5, 6, 7, 8, 9, 10, 13, 99}) {
        SCOPED_TRACE(subCode);
        stored().video.subResolution = subCode;
        FrmVideo page;
        EXPECT_EQ(child<QComboBox>(&page, "comBoxSubResolution")->currentIndex(), 0);
        clickOk(&page);
        EXPECT_EQ(stored().video.subResolution, 0);
    }
}

// Values 2 and -1 fall back to H.264 and are stored as 0. This is not the record's default, which
// is H.265, and there is no empty selection as with an unknown video standard on the Image page.
TEST_F(VideoPage, EncoderOtherThanZeroOrOneShowsH264AndIsStoredAsZero)
{
    struct EncoderCase {
        int stored;
        int shown;
        int storedAgain;
    };
    for (const EncoderCase &c :
         {EncoderCase{0, 0, 0}, EncoderCase{1, 1, 1}, EncoderCase{2, 0, 0}, EncoderCase{-1, 0, 0}}) {
        SCOPED_TRACE(c.stored);
        stored().video.encoder = c.stored;
        FrmVideo page;
        EXPECT_EQ(child<QComboBox>(&page, "comBoxEncodingFormat")->currentIndex(), c.shown);
        clickOk(&page);
        EXPECT_EQ(stored().video.encoder, c.storedAgain);
    }
}

// The lock flag belongs to the video record alone; the helper builds a new page for flag 0 and for
// flag 1.
TEST_F(VideoPage, LockBoxShowsTheFlagDisabled)
{
    expectLockBoxFollowsTheRecord<FrmVideo>(stored().video.lockDefault);
}
} // namespace
