// The IP address plan: how a stored plan opens, the enabling rules, the
// address checks in their order with their texts, and what OK and Cancel
// store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "frm_ip_address.h"
#include "ip_address.h"
#include "modal_recorder.h"
#include "param_template_defaults.h"
#include "quihelper.h"

namespace
{
// Resets the shared parameter template before and after each test, because the dialog reads and
// writes that one global object. The helpers reach the dialog's widgets by object name, so
// renaming a widget in the form breaks these tests.
class IpAddressPlan : public ::testing::Test
{
  protected:
    void SetUp() override { resetParamTemplate(); }
    void TearDown() override { resetParamTemplate(); }

    template <typename T> static T *child(QWidget *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        // Adds the widget's name to the failure, since the type alone would not tell which lookup
        // missed.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void press(QWidget *dialog, const char *button)
    {
        // A simulated click takes the same route as a user's: the button emits clicked and the
        // dialog's slot runs.
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    }
    static void setAddresses(QWidget *dialog, const QString &ip, const QString &mask, const QString &gateway,
                             const QString &dns)
    {
        child<IPAddress>(dialog, "widgetIPAddr")->setIP(ip);
        child<IPAddress>(dialog, "widgetMask")->setIP(mask);
        child<IPAddress>(dialog, "widgetGateway")->setIP(gateway);
        child<IPAddress>(dialog, "widgetDNS")->setIP(dns);
    }
    static KNetPara staticPlan()
    {
        // dhcp is not set here and keeps the default of KNetPara; a test that depends on it sets
        // it itself.
        KNetPara plan;
        plan.mode = 0;
        plan.ip = QUIHelper::ipv4StringToInt(QStringLiteral("10.0.0.5"));
        plan.netmask = QUIHelper::ipv4StringToInt(QStringLiteral("255.255.0.0"));
        plan.gateway = QUIHelper::ipv4StringToInt(QStringLiteral("10.0.0.1"));
        plan.dns = QUIHelper::ipv4StringToInt(QStringLiteral("8.8.8.8"));
        plan.lockDefault = 1;
        return plan;
    }
    static bool samePlan(const KNetPara &a, const KNetPara &b)
    {
        // Compares field by field. A field added to KNetPara must be added here too, or the tests
        // for an unchanged plan will not notice it.
        return a.mode == b.mode && a.dhcp == b.dhcp && a.ip == b.ip && a.netmask == b.netmask &&
               a.gateway == b.gateway && a.dns == b.dns && a.lockDefault == b.lockDefault;
    }
};
} // namespace

TEST_F(IpAddressPlan, DefaultsOpenAsDhcpSixHoursAndOkStoresWithoutChecks)
{
    // A copy, not a reference, because OK overwrites the template that it is later compared with.
    const KNetPara before = paramTemplate().network;
    FrmIPAddress dialog;
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbtnDHCP")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dialog, "comboDHCP")->currentIndex(), 4);
    EXPECT_TRUE(child<QComboBox>(&dialog, "comboDHCP")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(&dialog, "gBoxIP")->isEnabled());
    EXPECT_EQ(child<IPAddress>(&dialog, "widgetIPAddr")->getIP(), QStringLiteral("192.168.0.100"));
    EXPECT_EQ(child<IPAddress>(&dialog, "widgetDNS")->getIP(), QStringLiteral("114.114.114.114"));
    EXPECT_FALSE(child<QCheckBox>(&dialog, "ckLockDefaultParam")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "ckLockDefaultParam")->isEnabled());

    // Must exist before the click, so that a warning opened by OK would be recorded.
    ModalRecorder boxes;
    // An address that is not one is stored unchecked (as 0) in a DHCP choice.
    child<IPAddress>(&dialog, "widgetGateway")->setIP(QStringLiteral("192.168.0.100"));
    press(&dialog, "btnOK");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const KNetPara &stored = paramTemplate().network;
    EXPECT_EQ(stored.mode, 1);
    EXPECT_EQ(stored.dhcp, 4);
    EXPECT_EQ(stored.ip, before.ip);
    // The gateway was set to the start address, a pair that the conflict check refuses. That it
    // was stored shows that no check ran for DHCP item 4.
    EXPECT_EQ(stored.gateway, before.ip);
}

TEST_F(IpAddressPlan, AStoredDhcpKindOutsideTheListOpensAsSixHours)
{
    // 7 is the first index past the seven items, 9 lies further out and -1 is below the range; all
    // three must fall back to item 4.
    for (const int kind : {9, 7, -1}) {
        paramTemplate().network.mode = 1;
        paramTemplate().network.dhcp = kind;
        // Built inside the loop because the stored plan is read in the constructor.
        FrmIPAddress dialog;
        EXPECT_EQ(child<QComboBox>(&dialog, "comboDHCP")->currentIndex(), 4) << kind;
        EXPECT_FALSE(child<QGroupBox>(&dialog, "gBoxIP")->isEnabled());
    }
}

TEST_F(IpAddressPlan, EnablingFollowsTheChoice)
{
    // Starts from a static plan so that the test passes through both choices and back.
    paramTemplate().network = staticPlan();
    FrmIPAddress dialog;
    auto *group = child<QGroupBox>(&dialog, "gBoxIP");
    auto *combo = child<QComboBox>(&dialog, "comboDHCP");
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbtnIPAddrMin")->isChecked());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(combo->isEnabled());

    combo->setCurrentIndex(2); // while the static plan is chosen nothing changes
    EXPECT_TRUE(group->isEnabled());
    // A real click is needed, as the slot listens to clicked, which setChecked would not emit. The
    // list still shows item 2 from above, so the group becomes disabled.
    QTest::mouseClick(child<QRadioButton>(&dialog, "rbtnDHCP"), Qt::LeftButton);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    // Now that DHCP is chosen, index changes count: item 0 opens the group and item 6 closes it
    // again.
    combo->setCurrentIndex(0);
    EXPECT_TRUE(group->isEnabled());
    combo->setCurrentIndex(6);
    EXPECT_FALSE(group->isEnabled());
    // Returning to the static plan opens the group although the list still shows item 6.
    QTest::mouseClick(child<QRadioButton>(&dialog, "rbtnIPAddrMin"), Qt::LeftButton);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
}

TEST_F(IpAddressPlan, ChecksRunInOrderAndStopAtTheFirstFailure)
{
    // Each case leaves the editors before `incomplete` good and the ones
    // from it on incomplete (one field emptied), so only the order decides
    // which text is shown.
    struct Case {
        int incomplete; // first editor left incomplete; 4: none
        QString gateway;
        QString text;
    };
    const char *const editors[] = {"widgetIPAddr", "widgetMask", "widgetGateway", "widgetDNS"};
    // In case 1 the mask, gateway and DNS are all incomplete, yet only the mask's text may appear.
    // Case 4 leaves all four complete and makes the gateway equal to the address, so only the last
    // check can fail.
    const Case cases[] = {
        {0, QStringLiteral("192.168.1.1"), QStringLiteral("Invalid IP Address")},
        {1, QStringLiteral("192.168.1.1"), QStringLiteral("Invalid Subnet Mask")},
        {2, QStringLiteral("192.168.1.1"), QStringLiteral("Invalid Gateway")},
        {3, QStringLiteral("192.168.1.1"), QStringLiteral("Invalid Domain Server")},
        {4, QStringLiteral("192.168.1.10"), QStringLiteral("IP Address and Gateway Conflict! ")},
    };
    // Runs the five cases twice, once for the static plan and once for DHCP with item 0, since
    // both must go through the same checks.
    for (const bool dhcpDisable : {false, true}) {
        for (const Case &c : cases) {
            paramTemplate().network = staticPlan();
            const KNetPara before = paramTemplate().network;
            FrmIPAddress dialog;
            if (dhcpDisable) {
                QTest::mouseClick(child<QRadioButton>(&dialog, "rbtnDHCP"), Qt::LeftButton);
                // Item 0 is what makes OK check the addresses in DHCP mode.
                child<QComboBox>(&dialog, "comboDHCP")->setCurrentIndex(0);
            }
            setAddresses(&dialog, QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"), c.gateway,
                         QStringLiteral("8.8.8.8"));
            // For incomplete = 2 this empties the gateway and the DNS; for 4 the loop does not
            // run.
            for (int editor = c.incomplete; editor < 4; ++editor) {
                const QList<QWidget *> fields = child<IPAddress>(&dialog, editors[editor])->getTabWidgets();
                // Emptying the last of the four fields is enough to make the address incomplete.
                qobject_cast<QLineEdit *>(fields.at(3))->clear();
            }
            // Counts how often the dialog closes; a refused OK must leave it open, so the count
            // stays 0.
            QSignalSpy finished(&dialog, &QDialog::finished);
            ModalRecorder boxes;
            press(&dialog, "btnOK");
            // Fatal, because the next lines read the first entry. More than one box would mean
            // that checking went on after the first failure.
            ASSERT_EQ(boxes.boxes.size(), 1) << c.text.toStdString();
            EXPECT_EQ(boxes.boxes.at(0).title, QStringLiteral("Alert"));
            EXPECT_EQ(boxes.boxes.at(0).text, c.text);
            EXPECT_EQ(finished.count(), 0);
            // The editors hold other addresses than the stored plan, so a store despite the
            // refusal would show here.
            EXPECT_TRUE(samePlan(paramTemplate().network, before)) << c.text.toStdString();
        }
    }
}

TEST_F(IpAddressPlan, AnIncompleteAddressIsRefusedAndCancelStillStoresNothing)
{
    paramTemplate().network = staticPlan();
    const KNetPara before = paramTemplate().network;
    FrmIPAddress dialog;
    const QList<QWidget *> fields = child<IPAddress>(&dialog, "widgetIPAddr")->getTabWidgets();
    // Guards the index below and fixes that an address editor has four fields.
    ASSERT_EQ(fields.size(), 4);
    // Empties the third field, so a gap in the middle is tested as well as one at the end.
    qobject_cast<QLineEdit *>(fields.at(2))->clear();
    ModalRecorder boxes;
    press(&dialog, "btnOK");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Invalid IP Address"));
    // The dialog is still open after the refused OK, so Cancel can be pressed on the same object.
    press(&dialog, "btnCancel");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(samePlan(paramTemplate().network, before));
}

TEST_F(IpAddressPlan, ConflictComparesTheTextsNotTheNumbers)
{
    paramTemplate().network = staticPlan();
    FrmIPAddress dialog;
    setAddresses(&dialog, QStringLiteral("192.168.1.10"), QStringLiteral("255.0.255.0"),
                 QStringLiteral("192.168.1.010"), QStringLiteral("1.1.1.1"));
    ModalRecorder boxes;
    press(&dialog, "btnOK");
    // If the editor drops the zero, both texts are equal and OK rightly reports a conflict, so the
    // case cannot be tested and is skipped.
    if (child<IPAddress>(&dialog, "widgetGateway")->getIP() == QStringLiteral("192.168.1.10")) {
        GTEST_SKIP() << "the address editor normalises leading zeros";
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(IpAddressPlan, StaticPlanAlwaysStoresDhcpKindZero)
{
    paramTemplate().network = staticPlan();
    paramTemplate().network.dhcp = 0;
    FrmIPAddress dialog;
    // Selects an item the static plan does not use; OK must store 0 and not this 5.
    child<QComboBox>(&dialog, "comboDHCP")->setCurrentIndex(5);
    // Gateway and DNS are equal on purpose: only the address and the gateway are compared, so this
    // pair is accepted.
    setAddresses(&dialog, QStringLiteral("172.16.0.2"), QStringLiteral("255.255.255.0"), QStringLiteral("172.16.0.1"),
                 QStringLiteral("172.16.0.1"));
    // The loaded plan has the lock set, so the 0 expected below can only come from this change.
    child<QCheckBox>(&dialog, "ckLockDefaultParam")->setChecked(false);
    press(&dialog, "btnOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const KNetPara &stored = paramTemplate().network;
    EXPECT_EQ(stored.mode, 0);
    EXPECT_EQ(stored.dhcp, 0);
    EXPECT_EQ(stored.ip, QUIHelper::ipv4StringToInt(QStringLiteral("172.16.0.2")));
    EXPECT_EQ(stored.netmask, QUIHelper::ipv4StringToInt(QStringLiteral("255.255.255.0")));
    EXPECT_EQ(stored.gateway, QUIHelper::ipv4StringToInt(QStringLiteral("172.16.0.1")));
    EXPECT_EQ(stored.dns, QUIHelper::ipv4StringToInt(QStringLiteral("172.16.0.1")));
    EXPECT_EQ(stored.lockDefault, 0);
}

TEST_F(IpAddressPlan, DhcpDisableChecksTheAddressesAndStoresModeOneKindZero)
{
    // The reset template already opens in DHCP mode, so no radio button has to be clicked.
    FrmIPAddress dialog;
    // Moving from item 4 to item 0 emits the index signal, and its slot opens the address group.
    child<QComboBox>(&dialog, "comboDHCP")->setCurrentIndex(0);
    EXPECT_TRUE(child<QGroupBox>(&dialog, "gBoxIP")->isEnabled());
    setAddresses(&dialog, QStringLiteral("192.168.5.20"), QStringLiteral("255.255.255.0"),
                 QStringLiteral("192.168.5.1"), QStringLiteral("192.168.5.1"));
    press(&dialog, "btnOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Mode 1 with kind 0 is stored together with the checked addresses; only the static plan
    // changes the mode to 0.
    EXPECT_EQ(paramTemplate().network.mode, 1);
    EXPECT_EQ(paramTemplate().network.dhcp, 0);
    EXPECT_EQ(paramTemplate().network.ip, QUIHelper::ipv4StringToInt(QStringLiteral("192.168.5.20")));
}
