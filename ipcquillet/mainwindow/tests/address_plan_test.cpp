// The address plan of "Apply IP": consecutive addresses up to .254 of the
// start's block, one device each, and nothing at all when the block has too
// few; DHCP sends one record to all.
#include <gtest/gtest.h>

#include <QSet>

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
    // A plan that fits gives consecutive addresses up to .254; one that has
    // fewer addresses than devices gives none.
    const std::vector<PlanCase> cases = {
        {"start .250, five devices",
         0,
         "192.168.1.250",
         5,
         {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253", "192.168.1.254"}},
        {"start .250, six devices: no room for the sixth", 0, "192.168.1.250", 6, {}},
        {"start .253, three devices", 0, "10.0.0.253", 3, {}},
        {"start .254, one device", 0, "10.0.0.254", 1, {"10.0.0.254"}},
        {"start .255 has no room", 0, "10.0.0.255", 1, {}},
        {"top address has no room", 0, "255.255.255.255", 1, {}},
        {"start .1, 256 devices", 0, "198.18.100.1", 256, {}},
        {"start .0 counts .0 itself", 0, "198.18.100.0", 2, {"198.18.100.0", "198.18.100.1"}},
        {"DHCP sends the record unchanged", 1, "10.0.0.253", 3, {"10.0.0.253", "10.0.0.253", "10.0.0.253"}},
        {"DHCP has no address limit", 1, "10.0.0.255", 2, {"10.0.0.255", "10.0.0.255"}},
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

TEST(AddressPlan, RoomAndFitTable)
{
    const struct {
        int mode;
        const char *start;
        int room;
        int devices;
        bool fits;
    } cases[] = {
        {0, "198.18.100.1", 254, 254, true}, {0, "198.18.100.1", 254, 255, false}, {0, "198.18.100.1", 254, 256, false},
        {0, "192.168.1.250", 5, 5, true},    {0, "192.168.1.250", 5, 6, false},    {0, "10.0.0.254", 1, 2, false},
        {0, "10.0.0.255", 0, 1, false},      {0, "10.0.0.0", 255, 255, true},      {0, "255.255.255.255", 0, 1, false},
        {1, "10.0.0.255", 0, 300, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " x" + std::to_string(c.devices));
        const KNetPara plan = planFrom(c.mode, c.start);
        EXPECT_EQ(addressPlanRoom(plan), c.room);
        EXPECT_EQ(addressPlanFits(plan, c.devices), c.fits);
        // A plan that fits gives every device an address of its own.
        const QVector<KNetPara> records = planAddresses(plan, c.devices);
        ASSERT_EQ(records.size(), c.fits ? c.devices : 0);
        QSet<quint32> addresses;
        for (const KNetPara &record : records)
            addresses.insert(record.ip);
        EXPECT_EQ(addresses.size(), c.mode == 0 ? records.size() : qMin(1, records.size()));
    }
}
