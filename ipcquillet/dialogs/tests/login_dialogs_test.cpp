// The two log-in dialogs: what they show, what OK stores, the empty-password
// refusal of Device Login and that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "account_settings.h"
#include "frm_dev_login.h"
#include "frm_user_login.h"
#include "test_input.h"

namespace
{
// AccountSettings is reached through static calls, so its state outlives a test. Each test starts
// from admin/580371, which the expected texts below rely on, and resets it afterwards.
class LoginDialogs : public ::testing::Test
{
  protected:
    void SetUp() override { AccountSettings::setDefaultAccount(QStringLiteral("admin"), QStringLiteral("580371")); }
    void TearDown() override { AccountSettings::resetToDefaults(); }

    // Finds a child by object name, so renaming a widget in a dialog breaks these tests. A miss is
    // recorded as a failure and null is returned, because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    template <typename T> static T *child(QWidget *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};
} // namespace

TEST_F(LoginDialogs, DeviceLoginShowsTheDefaultsWithTheUserNameLocked)
{
    FrmDevLogin dialog;
    auto *user = child<QLineEdit>(&dialog, "ledUsername");
    auto *password = child<QLineEdit>(&dialog, "ledPassword");
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(password->text(), QStringLiteral("580371"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 31);
    EXPECT_FALSE(password->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(child<QPushButton>(&dialog, "btnOK")->property("class").toString(), QStringLiteral("important"));
    EXPECT_EQ(child<QLabel>(&dialog, "labTips")->property("class").toString(), QStringLiteral("danger"));
}

TEST_F(LoginDialogs, DeviceLoginRefusesAnEmptyPasswordUntilOneIsTyped)
{
    FrmDevLogin dialog;
    auto *password = child<QLineEdit>(&dialog, "ledPassword");
    auto *tips = child<QLabel>(&dialog, "labTips");
    // The spy has to exist before the click, or an emitted signal would go uncounted. A count of 0
    // shows that the refusal left the dialog open.
    QSignalSpy finished(&dialog, &QDialog::finished);
    password->clear();
    QTest::mouseClick(child<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(tips->text(), QStringLiteral("PasswordEmpty!"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QStringLiteral("580371"));

    // One typed character is enough to take the message away; OK is not pressed again.
    typeText(password, QStringLiteral("x"));
    EXPECT_TRUE(tips->text().isEmpty());
}

TEST_F(LoginDialogs, DeviceLoginStoresAThirtyOneCharacterPasswordAndTheNextDialogShowsIt)
{
    // Exactly as long as the field's limit of 31. Typing it plus "Z" sends 32 characters, and the
    // last one must be dropped without disturbing the first 31.
    const QString longest = QStringLiteral("A1b2C3d4E5f6G7h8I9j0K!l@M#n$O%p");
    ASSERT_EQ(longest.size(), 31);
    {
        // The scope destroys this dialog before the second is built, so the text shown there has
        // to come from AccountSettings and not from a living widget.
        FrmDevLogin dialog;
        auto *password = child<QLineEdit>(&dialog, "ledPassword");
        password->clear();
        typeText(password, longest + QStringLiteral("Z"));
        EXPECT_EQ(password->text(), longest);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), longest);
    FrmDevLogin again;
    EXPECT_EQ(child<QLineEdit>(&again, "ledPassword")->text(), longest);
}

TEST_F(LoginDialogs, DeviceLoginRefusesCharactersAboveAscii)
{
    FrmDevLogin dialog;
    auto *password = child<QLineEdit>(&dialog, "ledPassword");
    password->clear();
    // Four key presses, judged one by one: é and 密 are refused, p and w stay, which leaves "pw". A
    // refused character must not take its neighbours with it.
    typeText(password, QStringLiteral("pé密w"));
    EXPECT_EQ(password->text(), QStringLiteral("pw"));
}

// Both dialogs edit the same stored account, so one check at the end covers them: a store by
// either would replace admin or 580371.
TEST_F(LoginDialogs, CancelStoresNothing)
{
    {
        FrmDevLogin dialog;
        child<QLineEdit>(&dialog, "ledPassword")->setText(QStringLiteral("other"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        FrmUserLogin dialog;
        child<QLineEdit>(&dialog, "lineEditUserName")->setText(QStringLiteral("root"));
        child<QLineEdit>(&dialog, "lineEditPassword")->setText(QStringLiteral("other"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(AccountSettings::defaultDeviceUser(), QStringLiteral("admin"));
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QStringLiteral("580371"));
}

TEST_F(LoginDialogs, UserLoginStoresBothTextsAsTheyStand)
{
    FrmUserLogin dialog;
    auto *user = child<QLineEdit>(&dialog, "lineEditUserName");
    auto *password = child<QLineEdit>(&dialog, "lineEditPassword");
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_EQ(password->text(), QStringLiteral("580371"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    user->setText(QStringLiteral("operator"));
    // Unlike Device Login, this dialog accepts an empty password: OK closes it and the empty text
    // is stored.
    password->clear();
    QTest::mouseClick(child<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(AccountSettings::defaultDeviceUser(), QStringLiteral("operator"));
    // A null QString compares equal to an empty one, so this holds whichever of the two was
    // stored.
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QString());
}
