// The Lamp page (lamp board and work mode folded into one number, the
// day/night list forced and disabled outside infrared mode) and the System
// Maintenance page (reboot schedule, times that are no time of day).
#include "page_test_fixture.h"

#include <QComboBox>
#include <QTime>
#include <QTimeEdit>

#include "frm_lamp.h"
#include "frm_system_maintenance.h"

namespace
{

using LampPage = PageTest;
using MaintenancePage = PageTest;

// The combo boxes belong to the page, so these pointers are valid only as long as the page they
// were taken from.
struct LampControls {
    QComboBox *lightType;
    QComboBox *irMode;
    QComboBox *whiteMode;
    QComboBox *dayNight;
};

LampControls lampControls(QWidget *page)
{
    return LampControls{page->findChild<QComboBox *>(QStringLiteral("comboBoxDualLightType")),
                        page->findChild<QComboBox *>(QStringLiteral("comBoxIRMode")),
                        page->findChild<QComboBox *>(QStringLiteral("comboBoxDualMode")),
                        page->findChild<QComboBox *>(QStringLiteral("comBoxDayNightSwitch"))};
}

// Uses isVisibleTo because isVisible() is false for each child of a page that has not itself been
// shown. A name that is not found counts as not shown.
bool shownOnPage(QWidget *page, const char *name)
{
    QWidget *widget = page->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && !widget->isHidden() && widget->isVisibleTo(page);
}

TEST_F(LampPage, ListsHoldTheirItemsInOrder)
{
    FrmLamp page;
    const LampControls c = lampControls(&page);
    // findChild returns null for a missing name or a different widget type, so this stops the test
    // before the lists are dereferenced.
    ASSERT_TRUE(c.lightType && c.irMode && c.whiteMode && c.dayNight);
    auto items = [](QComboBox *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(items(c.lightType), (QStringList{"InfraredLamp+WhiteLamp", "DualWhiteLamp"}));
    EXPECT_EQ(items(c.irMode), (QStringList{"InfraredMode", "ColorLightMode", "SmartMode"}));
    EXPECT_EQ(items(c.whiteMode), (QStringList{"LightingMode", "AlarmMode", "SmartMode"}));
    EXPECT_EQ(items(c.dayNight), (QStringList{"Photoresistor", "SceneBrightness"}));
}

// Round trip from stored number to controls and back through OK, with no control touched in
// between.
TEST_F(LampPage, EachStoredTypeShowsItsChoiceAndIsStoredAgain)
{
    struct LoadCase {
        int lampType;
        int lightType;
        int irMode;
        int whiteMode;
        bool dayNightEnabled;
        int storedAgain;
    };
    // Types 0 to 2 are the infrared lamp with the work mode equal to the number; from 3 on it is
    // the dual white lamp, with the mode being the remainder of three. So 7 opens as mode 1 and is
    // stored again as 3 + 1 = 4. The mode column of the lamp not in use is a filler that is not
    // compared.
    const LoadCase cases[] = {
        {0, 0, 0, 0, true, 0},  {1, 0, 1, 0, false, 1}, {2, 0, 2, 0, false, 2}, {3, 1, 0, 0, false, 3},
        {4, 1, 0, 1, false, 4}, {5, 1, 0, 2, false, 5}, {7, 1, 0, 1, false, 4},
    };
    for (const LoadCase &lc : cases) {
        SCOPED_TRACE(lc.lampType);
        stored().lamp.lampType = lc.lampType;
        // 1 is also the value the page forces outside infrared mode, so the same expectation holds
        // for each row; a stored 0 has its own test below.
        stored().lamp.dayNightSwitch = 1;
        // Built anew for each row, after the record is set, so that it opens on that row's values.
        FrmLamp page;
        const LampControls c = lampControls(&page);
        EXPECT_EQ(c.lightType->currentIndex(), lc.lightType);
        const bool infrared = lc.lightType == 0;
        if (infrared) {
            EXPECT_EQ(c.irMode->currentIndex(), lc.irMode);
        } else {
            EXPECT_EQ(c.whiteMode->currentIndex(), lc.whiteMode);
        }
        EXPECT_EQ(shownOnPage(&page, "comBoxIRMode"), infrared);
        EXPECT_EQ(shownOnPage(&page, "labIRMode"), infrared);
        EXPECT_EQ(shownOnPage(&page, "comboBoxDualMode"), !infrared);
        EXPECT_EQ(shownOnPage(&page, "labelDualMode"), !infrared);
        EXPECT_EQ(c.dayNight->isEnabled(), lc.dayNightEnabled);
        EXPECT_EQ(c.dayNight->currentIndex(), 1);
        clickOk(&page);
        expectSaveSuccessShown();
        EXPECT_EQ(stored().lamp.lampType, lc.storedAgain);
        EXPECT_EQ(stored().lamp.dayNightSwitch, 1);
    }
}

// Opening the page disables the list for type 1 but does not move it, and OK stores the 0
// unchanged. The forcing to 1 in the next tests follows a change of lamp or mode on the page.
TEST_F(LampPage, StoredDayNightChoiceIsShownEvenWhereTheRulesWouldForceIt)
{
    stored().lamp.lampType = 1;
    stored().lamp.dayNightSwitch = 0;
    FrmLamp page;
    const LampControls c = lampControls(&page);
    EXPECT_FALSE(c.dayNight->isEnabled());
    EXPECT_EQ(c.dayNight->currentIndex(), 0);
    clickOk(&page);
    EXPECT_EQ(stored().lamp.lampType, 1);
    EXPECT_EQ(stored().lamp.dayNightSwitch, 0);
}

TEST_F(LampPage, DualWhiteLampForcesSceneBrightness)
{
    stored().lamp.lampType = 0;
    stored().lamp.dayNightSwitch = 0;
    FrmLamp page;
    const LampControls c = lampControls(&page);
    ASSERT_TRUE(c.dayNight->isEnabled());
    // The infrared mode list keeps its index 0 while hidden, which is why switching back at the
    // end finds infrared mode again.
    c.lightType->setCurrentIndex(1);
    EXPECT_TRUE(shownOnPage(&page, "comboBoxDualMode"));
    EXPECT_FALSE(shownOnPage(&page, "comBoxIRMode"));
    c.whiteMode->setCurrentIndex(1); // AlarmMode
    EXPECT_FALSE(c.dayNight->isEnabled());
    EXPECT_EQ(c.dayNight->currentIndex(), 1);
    clickOk(&page);
    // Dual white lamp with mode index 1 gives 3 + 1 = 4.
    EXPECT_EQ(stored().lamp.lampType, 4);
    EXPECT_EQ(stored().lamp.dayNightSwitch, 1);

    // Back to the infrared lamp, still in infrared mode: the list is free again.
    c.lightType->setCurrentIndex(0);
    EXPECT_TRUE(c.dayNight->isEnabled());
    // Freeing the list does not bring back the 0 it held before the forcing; the forced 1 stays
    // until the user picks again.
    EXPECT_EQ(c.dayNight->currentIndex(), 1);
}

TEST_F(LampPage, InfraredWorkModeDecidesWhetherTheDayNightListIsFree)
{
    stored().lamp.lampType = 0;
    stored().lamp.dayNightSwitch = 1;
    FrmLamp page;
    const LampControls c = lampControls(&page);
    ASSERT_TRUE(c.dayNight->isEnabled());
    // Choosing 0 first makes the forcing visible: the later expectation of 1 could otherwise be
    // met by the value loaded at the start.
    c.dayNight->setCurrentIndex(0); // Photoresistor
    clickOk(&page);
    EXPECT_EQ(stored().lamp.lampType, 0);
    EXPECT_EQ(stored().lamp.dayNightSwitch, 0);

    c.irMode->setCurrentIndex(1); // ColorLightMode
    EXPECT_FALSE(c.dayNight->isEnabled());
    EXPECT_EQ(c.dayNight->currentIndex(), 1);
    // Returning to infrared mode only enables the list; the index stays at the forced 1 rather
    // than the 0 stored a moment ago.
    c.irMode->setCurrentIndex(0);
    EXPECT_TRUE(c.dayNight->isEnabled());
    EXPECT_EQ(c.dayNight->currentIndex(), 1);

    c.irMode->setCurrentIndex(2); // SmartMode
    clickOk(&page);
    // With the infrared lamp the stored number is the mode index itself, here 2.
    EXPECT_EQ(stored().lamp.lampType, 2);
    EXPECT_EQ(stored().lamp.dayNightSwitch, 1);
}

TEST_F(LampPage, LockBoxShowsTheFlagDisabled)
{
    expectLockBoxFollowsTheRecord<FrmLamp>(stored().lamp.lockDefault);
}

TEST_F(MaintenancePage, ShowsTheScheduleAndStoresIt)
{
    // No field is set beforehand, so the first expectations describe the record the fixture starts
    // with: reboot off at 00:00.
    FrmSystemMaintenance page;
    QComboBox *day = child<QComboBox>(&page, "comBoxAutoRebootDay");
    QTimeEdit *time = child<QTimeEdit>(&page, "timeEditAutoRebootTime");
    QCheckBox *reboot = child<QCheckBox>(&page, "cbAutoReboot");
    ASSERT_EQ(day->count(), 8);
    EXPECT_EQ(day->itemText(0), QStringLiteral("Sunday"));
    EXPECT_EQ(day->itemText(7), QStringLiteral("Every Day"));
    EXPECT_EQ(day->maxVisibleItems(), 24);
    EXPECT_EQ(time->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_FALSE(reboot->isChecked());
    EXPECT_EQ(time->time(), QTime(0, 0));

    reboot->setChecked(true);
    // The index is stored as it is, so the last of the eight entries, 7, means every day.
    day->setCurrentIndex(7);
    time->setTime(QTime(3, 30));
    clickOk(&page);
    expectSaveSuccessShown();
    EXPECT_EQ(stored().maintenance.autoReboot, 1);
    EXPECT_EQ(stored().maintenance.autoRebootDay, 7);
    EXPECT_EQ(stored().maintenance.autoRebootHour, 3);
    EXPECT_EQ(stored().maintenance.autoRebootMin, 30);
}

// The reboot switch neither disables the day and time nor clears them on OK. 23:59 is the latest
// time the record can hold, so the upper end of both ranges makes the round trip too.
TEST_F(MaintenancePage, DayAndTimeStayEditableAndAreStoredWithRebootOff)
{
    stored().maintenance.autoReboot = 0;
    stored().maintenance.autoRebootDay = 3;
    stored().maintenance.autoRebootHour = 23;
    stored().maintenance.autoRebootMin = 59;
    FrmSystemMaintenance page;
    QComboBox *day = child<QComboBox>(&page, "comBoxAutoRebootDay");
    QTimeEdit *time = child<QTimeEdit>(&page, "timeEditAutoRebootTime");
    EXPECT_TRUE(day->isEnabled());
    EXPECT_TRUE(time->isEnabled());
    EXPECT_EQ(day->currentIndex(), 3);
    EXPECT_EQ(time->time(), QTime(23, 59));
    clickOk(&page);
    EXPECT_EQ(stored().maintenance.autoReboot, 0);
    EXPECT_EQ(stored().maintenance.autoRebootDay, 3);
    EXPECT_EQ(stored().maintenance.autoRebootHour, 23);
    EXPECT_EQ(stored().maintenance.autoRebootMin, 59);
}

TEST_F(MaintenancePage, AnHourOrMinuteOutOfRangeKeepsMidnight)
{
    struct TimeCase {
        int hour;
        int minute;
    };
    // QTime accepts hours 0 to 23 and minutes 0 to 59. One bad part discards both, so 10:60 opens
    // as 00:00 and not as 10:00; 24:00 is the first hour past the range.
    for (const TimeCase &c : {TimeCase{25, 10}, TimeCase{10, 60}, TimeCase{-1, 0}, TimeCase{24, 0}}) {
        // Folds both parts into one label, so a failure names its case: 25 and 10 give 2510, -1
        // and 0 give -100.
        SCOPED_TRACE(c.hour * 100 + c.minute);
        stored().maintenance.autoRebootHour = c.hour;
        stored().maintenance.autoRebootMin = c.minute;
        FrmSystemMaintenance page;
        EXPECT_EQ(child<QTimeEdit>(&page, "timeEditAutoRebootTime")->time(), QTime(0, 0));
        clickOk(&page);
        // OK reads the time from the edit, so the bad pair in the record is replaced by 0 and 0.
        EXPECT_EQ(stored().maintenance.autoRebootHour, 0);
        EXPECT_EQ(stored().maintenance.autoRebootMin, 0);
    }
}

TEST_F(MaintenancePage, LockBoxShowsTheFlagDisabled)
{
    expectLockBoxFollowsTheRecord<FrmSystemMaintenance>(stored().maintenance.lockDefault);
}
} // namespace
