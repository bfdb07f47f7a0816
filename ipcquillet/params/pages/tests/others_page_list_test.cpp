// The page list: every item of Other Parameters gets its page class, and the
// dialog shows each page at the item's index.
#include "page_test_fixture.h"

#include <QStackedWidget>
#include <QVariant>

#include <memory>

#include "frm_account.h"
#include "frm_audio.h"
#include "frm_full_netcom.h"
#include "frm_gb28181.h"
#include "frm_image.h"
#include "frm_lamp.h"
#include "frm_osd.h"
#include "frm_other_settings.h"
#include "frm_system.h"
#include "frm_system_maintenance.h"
#include "frm_video.h"
#include "others_page_list.h"

namespace
{

// Indexed by item number, so the order must follow OthersSetupCmd. Too many names would not
// compile; too few would leave null entries at the end.
const char *const kPageClasses[kOthersSetupCmdCount] = {
    "FrmFullNetcom",        "FrmAudio",   "FrmVideo",   "FrmOSD", "FrmImage", "FrmLamp", "FrmSystem",
    "FrmSystemMaintenance", "FrmGB28181", "FrmAccount",
};

TEST_F(PageTest, EachItemGetsItsPageClass)
{
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        SCOPED_TRACE(item);
        // The page is created without a parent, so the unique_ptr is its only owner and deletes it
        // after each pass.
        std::unique_ptr<ParamPage> page(createOthersPage(static_cast<OthersSetupCmd>(item)));
        ASSERT_NE(page, nullptr);
        // The name comes from the meta-object, so a page class without Q_OBJECT would report its
        // base class here.
        EXPECT_STREQ(page->metaObject()->className(), kPageClasses[item]);
        EXPECT_EQ(page->parent(), nullptr);
    }
}

TEST_F(PageTest, OtherParametersShowsEachPageAtItsItemIndex)
{
    FrmOtherSettings dialog;
    QStackedWidget *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    ASSERT_NE(stack, nullptr);
    // Checked before the loop because widget() returns null for an index past the end.
    ASSERT_EQ(stack->count(), kOthersSetupCmdCount);
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        SCOPED_TRACE(item);
        EXPECT_STREQ(stack->widget(item)->metaObject()->className(), kPageClasses[item]);
        EXPECT_EQ(stack->widget(item)->property("form").toString(), QStringLiteral("context"));
    }
}
} // namespace
