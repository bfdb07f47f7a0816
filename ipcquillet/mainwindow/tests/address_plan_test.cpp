// The address plan of "Apply IP": consecutive addresses up to .254 of the
// start's block, then the start again; DHCP sends one record to all.
#include <gtest/gtest.h>

#include "address_plan.h"
#include "quihelper.h"

namespace
{
struct PlanCase {
    const char *name;
    int mode;
    const char *start;
    int devices;
    std::vector<const char *> expected;
};

KNetPara planFrom(int mode, const char *start)
{
    KNetPara plan;
    plan.mode = mode;
    plan.ip = QUIHelper::ipv4StringToInt(QString::fromLatin1(start));
    plan.netmask = QUIHelper::ipv4StringToInt(QStringLiteral("255.255.255.0"));
    plan.gateway = QUIHelper::ipv4StringToInt(QStringLiteral("198.18.1.1"));
    plan.dns = QUIHelper::ipv4StringToInt(QStringLiteral("198.18.1.2"));
    plan.lockDefault = 1;
    plan.dhcp = mode == 0 ? 0 : 1;
    return plan;
}
} // namespace

TEST(AddressPlan, AddressesPerDeviceTable)
{
    const std::vector<PlanCase> cases = {
        {"start .250, six devices",
         0,
         "192.168.1.250",
         6,
         {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253", "192.168.1.254", "192.168.1.250"}},
        {"start .253, three devices", 0, "10.0.0.253", 3, {"10.0.0.253", "10.0.0.254", "10.0.0.253"}},
        {"start .255 gives .255 to all", 0, "10.0.0.255", 3, {"10.0.0.255", "10.0.0.255", "10.0.0.255"}},
        {"start .254, two devices", 0, "10.0.0.254", 2, {"10.0.0.254", "10.0.0.254"}},
        {"top address does not wrap to 0.0.0.0", 0, "255.255.255.255", 2, {"255.255.255.255", "255.255.255.255"}},
        {"DHCP sends the record unchanged", 1, "10.0.0.253", 3, {"10.0.0.253", "10.0.0.253", "10.0.0.253"}},
        {"no devices", 0, "10.0.0.1", 0, {}},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const KNetPara plan = planFrom(c.mode, c.start);
        const QVector<KNetPara> records = planAddresses(plan, c.devices);
        ASSERT_EQ(records.size(), int(c.expected.size()));
        for (int i = 0; i < records.size(); ++i) {
            EXPECT_EQ(QUIHelper::ipv4IntToString(records.at(i).ip).toStdString(), c.expected.at(size_t(i)));
            // Everything but the address is the same for every device.
            EXPECT_EQ(records.at(i).netmask, plan.netmask);
            EXPECT_EQ(records.at(i).gateway, plan.gateway);
            EXPECT_EQ(records.at(i).dns, plan.dns);
            EXPECT_EQ(records.at(i).dhcp, plan.dhcp);
            EXPECT_EQ(records.at(i).lockDefault, plan.lockDefault);
            EXPECT_EQ(records.at(i).mode, plan.mode);
        }
    }
}
