// The settings dialog: loading with the spin box's bounds, what OK stores,
// that Cancel stores nothing, and that the update client is asked to start
// or stop its automatic check exactly once per real change, after OK.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "frm_sys_settings.h"
#include "setup_config.h"
#include "toggle_switch.h"

namespace
{
// Records the name of each slot call in order, so a test can compare both which request came and
// how often. Q_OBJECT makes the slots known to Qt's meta-object system and is why the .moc file is
// included at the end.
class FakeUpdateClient : public QObject
{
    Q_OBJECT
  public:
    QStringList calls;
  public slots:
    void startAutoCheck() { calls << QStringLiteral("startAutoCheck"); }
    void stopAutoCheck() { calls << QStringLiteral("stopAutoCheck"); }
};

// SetupConfig and the update client provider are static and shared by all dialogs. The fixture
// gives them known values before each test and clears them afterwards, so the tests do not depend
// on their order.
class SysSettings : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The full reset comes first because the assignments below cover only some fields;
        // startStream and hardwareAcceleration, which are checked later, get their values here.
        SetupConfig::resetToDefaults();
        // setup.ini's defaults
        SetupConfig::autoSearch = 1;
        SetupConfig::enableBCSearch = 0;
        SetupConfig::reconnectInterval = 30;
        SetupConfig::stream = 0;
        SetupConfig::syncSystemTime = 0;
        SetupConfig::autoCheckUpgrade = 0;
        // The provider captures this fixture and hands out its member, so it must not stay
        // installed once the fixture is gone; TearDown replaces it.
        FrmSysSettings::setUpdateClientProvider([this] { return &client_; });
    }
    void TearDown() override
    {
        // Runs events left over from the test while client_ still exists, so that a deferred
        // request does not reach into the next test.
        QCoreApplication::processEvents();
        FrmSysSettings::setUpdateClientProvider({});
        SetupConfig::resetToDefaults();
    }
    template <typename T> static T *child(QWidget *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // QTest delivers the click before it returns, so the dialog's result and the stored settings
    // can be checked on the next line.
    static void press(QWidget *dialog, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    }

    FakeUpdateClient client_;
};
} // namespace

TEST_F(SysSettings, ReconnectIntervalIsShownAndStoredWithinItsBounds)
{
    struct Case {
        int stored;
        int shown;
    };
    // The bounds are 5 and 300: a stored 1000 is shown as 300 and a stored 2 as 5, while 5, 30 and
    // 300 are shown unchanged.
    for (const Case c : {Case{1000, 300}, Case{2, 5}, Case{30, 30}, Case{300, 300}, Case{5, 5}}) {
        SetupConfig::reconnectInterval = c.stored;
        {
            // Showing a clamped value must not write it back: after Cancel the setting is still
            // 1000, although the box said 300.
            FrmSysSettings dialog;
            EXPECT_EQ(child<QSpinBox>(&dialog, "sbReconInterval")->value(), c.shown);
            press(&dialog, "btnCancel");
        }
        EXPECT_EQ(SetupConfig::reconnectInterval, c.stored);
        {
            // OK stores what the box shows even if nobody touched it, so 1000 becomes 300 here.
            FrmSysSettings dialog;
            press(&dialog, "btnOK");
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(SetupConfig::reconnectInterval, c.shown);
    }
}

TEST_F(SysSettings, LoadsEverySettingAndHidesHardwareAcceleration)
{
    // Each of these is the opposite of the value given in SetUp, so a control that ignored its
    // setting would show the wrong state.
    SetupConfig::autoSearch = 0;
    SetupConfig::enableBCSearch = 1;
    SetupConfig::stream = 1;
    SetupConfig::syncSystemTime = 1;
    SetupConfig::autoCheckUpgrade = 1;
    FrmSysSettings dialog;
    // isVisible() is false for the children of a window that was not shown, so without this the
    // checks for hidden widgets would prove nothing. The visible label_12 confirms that the window
    // is up.
    dialog.show();
    EXPECT_FALSE(child<ToggleSwitch>(&dialog, "cbAutoSearch")->isChecked());
    EXPECT_TRUE(child<ToggleSwitch>(&dialog, "cbEnableBC")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dialog, "combStreamChannel")->currentIndex(), 1);
    EXPECT_TRUE(child<ToggleSwitch>(&dialog, "cbSyncSysTime")->isChecked());
    EXPECT_TRUE(child<ToggleSwitch>(&dialog, "cbAutoCheckUpgrade")->isChecked());
    EXPECT_FALSE(child<ToggleSwitch>(&dialog, "cbHardwareAcc")->isVisible());
    EXPECT_FALSE(child<QLabel>(&dialog, "label_3")->isVisible());
    EXPECT_FALSE(child<QLabel>(&dialog, "label_7")->isVisible());
    EXPECT_TRUE(child<QLabel>(&dialog, "label_12")->isVisible());
    EXPECT_EQ(child<QPushButton>(&dialog, "btnOK")->property("class").toString(), QStringLiteral("important"));
}

TEST_F(SysSettings, OkStoresEveryControlAndCancelNothing)
{
    // The same edits serve both halves of the test, and each differs from the value in SetUp, so a
    // setting that is stored or left out by mistake shows.
    auto change = [](FrmSysSettings &dialog) {
        child<ToggleSwitch>(&dialog, "cbAutoSearch")->setChecked(false);
        child<ToggleSwitch>(&dialog, "cbEnableBC")->setChecked(true);
        child<QSpinBox>(&dialog, "sbReconInterval")->setValue(77);
        child<QComboBox>(&dialog, "combStreamChannel")->setCurrentIndex(1);
        child<ToggleSwitch>(&dialog, "cbSyncSysTime")->setChecked(true);
        child<ToggleSwitch>(&dialog, "cbAutoCheckUpgrade")->setChecked(true);
    };
    {
        FrmSysSettings dialog;
        change(dialog);
        press(&dialog, "btnCancel");
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Gives a deferred update request the chance to arrive; otherwise the empty call list below
    // would only mean that it had not run yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(SetupConfig::autoSearch, 1);
    EXPECT_EQ(SetupConfig::enableBCSearch, 0);
    EXPECT_EQ(SetupConfig::reconnectInterval, 30);
    EXPECT_EQ(SetupConfig::stream, 0);
    EXPECT_EQ(SetupConfig::syncSystemTime, 0);
    EXPECT_EQ(SetupConfig::autoCheckUpgrade, 0);
    EXPECT_TRUE(client_.calls.isEmpty());

    {
        FrmSysSettings dialog;
        change(dialog);
        press(&dialog, "btnOK");
    }
    EXPECT_EQ(SetupConfig::autoSearch, 0);
    EXPECT_EQ(SetupConfig::enableBCSearch, 1);
    EXPECT_EQ(SetupConfig::reconnectInterval, 77);
    EXPECT_EQ(SetupConfig::stream, 1);
    EXPECT_EQ(SetupConfig::startStream, 0); // the stream in use changes only at the next start
    EXPECT_EQ(SetupConfig::syncSystemTime, 1);
    EXPECT_EQ(SetupConfig::autoCheckUpgrade, 1);
    EXPECT_EQ(SetupConfig::hardwareAcceleration, 0);
}

TEST_F(SysSettings, AutoCheckIsAskedOncePerRealChangeAfterOkHasReturned)
{
    struct Case {
        int stored;
        // What counts is the final state against the stored one: from 0, switching on and off
        // again ends at 0 and expects no call.
        QList<bool> clicks; // switch states set one after another before OK
        QStringList expected;
    };
    const Case cases[] = {
        {0, {true}, {QStringLiteral("startAutoCheck")}},
        {1, {false}, {QStringLiteral("stopAutoCheck")}},
        {0, {true, false}, {}},
        {1, {}, {}},
        {0, {}, {}},
    };
    for (const Case &c : cases) {
        SetupConfig::autoCheckUpgrade = c.stored;
        // client_ is shared by all cases, so the calls of the previous one are dropped first.
        client_.calls.clear();
        {
            FrmSysSettings dialog;
            for (const bool on : c.clicks) {
                child<ToggleSwitch>(&dialog, "cbAutoCheckUpgrade")->setChecked(on);
            }
            press(&dialog, "btnOK");
            // Checked before events are processed. The dialog is then destroyed at the end of this
            // scope, so the expected request has to outlive it.
            EXPECT_TRUE(client_.calls.isEmpty()) << "called before OK returned";
        }
        // The zero-delay timer, then the queued call.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(client_.calls, c.expected) << c.stored << " " << c.clicks.size();
    }
}

TEST_F(SysSettings, WithoutAnUpdateClientTheChangeIsStillStored)
{
    // Replaces the provider from SetUp with an empty one, so there is no client to ask.
    FrmSysSettings::setUpdateClientProvider({});
    {
        FrmSysSettings dialog;
        child<ToggleSwitch>(&dialog, "cbAutoCheckUpgrade")->setChecked(true);
        press(&dialog, "btnOK");
    }
    // Lets anything that OK deferred run with no client present; the stored value must stand
    // regardless.
    QCoreApplication::processEvents();
    EXPECT_EQ(SetupConfig::autoCheckUpgrade, 1);
}

TEST_F(SysSettings, AStreamOutsideTheListIsKeptByOk)
{
    // No list entry matches 7, so the box has no selection (-1). OK must then leave the setting
    // alone and not store -1.
    SetupConfig::stream = 7;
    {
        FrmSysSettings dialog;
        EXPECT_EQ(child<QComboBox>(&dialog, "combStreamChannel")->currentIndex(), -1);
        press(&dialog, "btnOK");
    }
    EXPECT_EQ(SetupConfig::stream, 7);
    {
        // Once an entry is picked, the unknown value is replaced as usual: index 1 is stored over
        // 7.
        FrmSysSettings dialog;
        child<QComboBox>(&dialog, "combStreamChannel")->setCurrentIndex(1);
        press(&dialog, "btnOK");
    }
    EXPECT_EQ(SetupConfig::stream, 1);
}

#include "sys_settings_test.moc"
