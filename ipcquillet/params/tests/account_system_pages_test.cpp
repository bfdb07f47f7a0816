// The User and System Information pages: what they show, the refusal of an
// empty password, the language and time-zone tables in both directions and
// what OK stores.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "account_settings.h"
#include "fixed_text_field.h"
#include "frm_account.h"
#include "frm_system.h"
#include "modal_recorder.h"
#include "param_page.h"
#include "param_template_defaults.h"
#include "test_input.h"

namespace
{
// The template is shared by the whole program, so it is reset on both sides of a test: before, to
// start from known values, and after, to leave none behind.
class Pages : public ::testing::Test
{
  protected:
    void SetUp() override { resetParamTemplate(); }
    void TearDown() override { resetParamTemplate(); }

    template <typename T> static T *child(QWidget *page, const char *name)
    {
        T *found = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Sends a mouse click as a user would. The tests create their ModalRecorder before calling
    // this, because a box may open during the click.
    static void pressOk(QWidget *page) { QTest::mouseClick(child<QPushButton>(page, "btnOK"), Qt::LeftButton); }
};
} // namespace

TEST_F(Pages, UserPageShowsTheAccountAndSavesIt)
{
    FrmAccount page;
    auto *user = child<QLineEdit>(&page, "ledUsername");
    auto *password = child<QLineEdit>(&page, "ledPassword");
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(password->text(), AccountSettings::defaultDevicePassword());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 31);
    EXPECT_FALSE(password->testAttribute(Qt::WA_InputMethodEnabled));

    password->clear();
    // The two characters outside ASCII are dropped, which leaves the 4 of "Ab1!". The limit of 31
    // then has room for 27 of the 40 letters.
    typeText(password, QStringLiteral("Ab1!é中") + QString(40, QLatin1Char('z')));
    EXPECT_EQ(password->text(), QStringLiteral("Ab1!") + QString(27, QLatin1Char('z')));
    paramTemplate().account.lockDefault = 0; // OK stores the box, which shows the flag read at opening
    ModalRecorder boxes;
    pressOk(&page);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).title, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Save Success"));
    const KAccountPara &stored = paramTemplate().account;
    EXPECT_EQ(readFixedTextField(stored.name), QStringLiteral("admin"));
    EXPECT_EQ(readFixedTextField(stored.password), password->text());
    EXPECT_EQ(stored.lockDefault, 1);
}

// An empty password stops OK before anything is stored. The page reports it by a red mark and a
// tooltip and opens no message box.
TEST_F(Pages, UserPageRefusesAnEmptyPasswordWithARedMark)
{
    // A copy of the record, so the stored password can be compared with what it was before OK.
    const KAccountPara before = paramTemplate().account;
    FrmAccount page;
    page.show();
    auto *password = child<QLineEdit>(&page, "ledPassword");
    password->clear();
    ModalRecorder boxes;
    pressOk(&page);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(password->styleSheet(), ParamPage::invalidMarkStyle());
    // text() is empty unless a tooltip is visible, so this also proves that the tip was shown.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("PasswordEmpty!"));
    EXPECT_EQ(readFixedTextField(paramTemplate().account.password), readFixedTextField(before.password));

    // One typed character has to remove the mark at once, without another OK.
    typeText(password, QStringLiteral("k"));
    EXPECT_TRUE(password->styleSheet().isEmpty());
    // The tooltip belongs to the application, not to the page, so it is hidden here rather than
    // left for the next test.
    QToolTip::hideText();
}

// The two arrays run in step: the list index selects the code and the name. Index 1 is stored as 3
// and index 5 as 12, so storing the index itself would fail.
TEST_F(Pages, LanguagesMapToTheirCodesBothWays)
{
    const int codes[] = {0, 3, 1, 2, 4, 12};
    const QStringList names = {QStringLiteral("简体中文"), QStringLiteral("繁體中文"),     QStringLiteral("English"),
                               QStringLiteral("한국어"),   QStringLiteral("Русский язык"), QStringLiteral("Türkçe")};
    for (int index = 0; index < 6; ++index) {
        paramTemplate().system.language = codes[index];
        FrmSystem page;
        auto *languages = child<QComboBox>(&page, "comBoxLanguage");
        ASSERT_EQ(languages->count(), 6);
        EXPECT_EQ(languages->itemText(index), names.at(index));
        EXPECT_EQ(languages->currentIndex(), index) << codes[index];

        // Overwrites the record after the page has loaded it. As -5 is no language code, the
        // expected code can only come from OK.
        paramTemplate().system.language = -5;
        languages->setCurrentIndex(index);
        ModalRecorder boxes;
        pressOk(&page);
        EXPECT_EQ(paramTemplate().system.language, codes[index]);
    }
}

// 7 is not among the six codes, so the page falls back to the first entry, and OK then replaces
// the 7 with that entry's code, 0.
TEST_F(Pages, AnUnknownLanguageCodeOpensAsTheFirstAndIsStoredAsZero)
{
    paramTemplate().system.language = 7;
    FrmSystem page;
    EXPECT_EQ(child<QComboBox>(&page, "comBoxLanguage")->currentText(), QStringLiteral("简体中文"));
    ModalRecorder boxes;
    pressOk(&page);
    EXPECT_EQ(paramTemplate().system.language, 0);
}

// The stored value is the list index itself, valid from 0 to 33. 34, the first index past the end,
// -1 and 1000 all open at 27 and are stored as 27, so a save alone repairs the record.
TEST_F(Pages, TimeZonesOpenAtTheirIndexAndOutOfRangeOpensAsTheDefault)
{
    struct Case {
        int stored;
        int shown;
    };
    for (const Case c : {Case{27, 27}, Case{0, 0}, Case{33, 33}, Case{34, 27}, Case{-1, 27}, Case{1000, 27}}) {
        paramTemplate().system.timeZone = c.stored;
        FrmSystem page;
        auto *zones = child<QComboBox>(&page, "comBoxTimezone");
        ASSERT_EQ(zones->count(), 34);
        EXPECT_EQ(zones->currentIndex(), c.shown) << c.stored;
        ModalRecorder boxes;
        pressOk(&page);
        EXPECT_EQ(paramTemplate().system.timeZone, c.shown) << c.stored;
    }
    FrmSystem page;
    auto *zones = child<QComboBox>(&page, "comBoxTimezone");
    // Sample entries that fix the order of the list. The zones are not one hour apart: from index
    // 0 to 27 the offset grows by only 20 hours, so an index cannot be worked out from the offset.
    EXPECT_EQ(zones->itemText(0), QStringLiteral("UTC-12:00"));
    EXPECT_EQ(zones->itemText(23), QStringLiteral("UTC+05:45"));
    EXPECT_EQ(zones->itemText(27), QStringLiteral("UTC+08:00"));
    EXPECT_EQ(zones->itemText(33), QStringLiteral("UTC+13:00"));
}

TEST_F(Pages, DeviceModelIsAsciiUpToThirtyOneCharacters)
{
    FrmSystem page;
    auto *model = child<QLineEdit>(&page, "ledDeviceModel");
    EXPECT_TRUE(model->text().isEmpty());
    EXPECT_FALSE(model->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(child<QCheckBox>(&page, "ckLockDefaultParam")->isChecked());
    // 4 characters of "IPC-", 26 letters and one digit make exactly 31, the longest model name the
    // field takes.
    const QString longest = QStringLiteral("IPC-ABCDEFGHIJKLMNOPQRSTUVWXYZ0");
    ASSERT_EQ(longest.size(), 31);
    // The accented letter in front is dropped without using up room, the 31 characters fit, and
    // the final "1" is refused because the field is full.
    typeText(model, QStringLiteral("é") + longest + QStringLiteral("1"));
    EXPECT_EQ(model->text(), longest);
    ModalRecorder boxes;
    pressOk(&page);
    const KSystemPara &stored = paramTemplate().system;
    EXPECT_EQ(readFixedTextField(stored.deviceModel), longest);
    // With all 31 characters in use, the terminating zero stands in the element at index 31.
    EXPECT_EQ(stored.deviceModel[31], '\0');
    EXPECT_EQ(stored.lockDefault, 1);

    // An empty model name is accepted, unlike an empty password, and must overwrite the long name
    // stored just before.
    model->clear();
    pressOk(&page);
    EXPECT_EQ(paramTemplate().system.deviceModel[0], '\0');
}
