// The device registry: lookup, replacement, retired devices by identity, the
// display status of a device, and the firmware version normal form.
#include <gtest/gtest.h>

#include "device_registry.h"
#include "scripted_device.h"
#include "setup_config.h"
#include "workers_test_support.h"

namespace
{

class DeviceRegistryTest : public WorkersTest
{
  protected:
    // The record is completed with the second model before setUserData, so the device starts out
    // with its final identity. The device is not registered here; each test decides whether it
    // becomes live, retired or neither.
    DevicePtr makeDevice(const QString &sn, int protocols = kTavoProtocols, int channels = 1, const char *model2 = "")
    {
        KDevSrchUserData record = FakeSearchSource::makeRecord(sn, "198.18.0.2", protocols, CmdProtoTavo, channels);
        camwire::setFieldText(record.DeviceModel2, model2);
        DevicePtr device(new KNetDevice(CmdProtoTavo, channels, channels * 2));
        device->setUserData(record);
        return device;
    }
};

TEST_F(DeviceRegistryTest, FindInsertReplaceRemove)
{
    EXPECT_TRUE(DeviceRegistry::find("A1").isNull());
    DevicePtr first = makeDevice("A1");
    DeviceRegistry::insert("A1", first);
    EXPECT_EQ(DeviceRegistry::find("A1"), first);

    const DevicePtr second = makeDevice("A1");
    DeviceRegistry::insert("A1", second);
    EXPECT_EQ(DeviceRegistry::find("A1"), second);
    // Inserting under a known serial replaces the entry, so one device remains and not two.
    EXPECT_EQ(DeviceRegistry::all().size(), 1);
    // The replaced device lives on only through its other holders.
    QWeakPointer<KNetDevice> weakFirst = first;
    first.reset();
    EXPECT_TRUE(weakFirst.isNull());

    DeviceRegistry::remove("A1");
    // Removing a serial that is already gone does nothing.
    DeviceRegistry::remove("A1");
    EXPECT_TRUE(DeviceRegistry::find("A1").isNull());
    EXPECT_TRUE(DeviceRegistry::all().isEmpty());
}

TEST_F(DeviceRegistryTest, ModelsAreTheDistinctNonEmptySecondModels)
{
    DeviceRegistry::insert("A1", makeDevice("A1", kTavoProtocols, 1, "M-100"));
    DeviceRegistry::insert("A2", makeDevice("A2", kTavoProtocols, 1, "M-100"));
    DeviceRegistry::insert("A3", makeDevice("A3", kTavoProtocols, 1, "M-200"));
    DeviceRegistry::insert("A4", makeDevice("A4", kTavoProtocols, 1, ""));
    // Four devices give two models: the repeated M-100 counts once and the empty model is left
    // out.
    EXPECT_EQ(DeviceRegistry::models(), (QSet<QString>{"M-100", "M-200"}));
}

// Two devices with one serial can be retired together, for instance when a device was replaced
// before the older one was let go. The object is the key, so a second handle to it adds no entry:
// one removal of older is enough to leave newer alone.
TEST_F(DeviceRegistryTest, RetiredDevicesAreKeyedByObject)
{
    const DevicePtr older = makeDevice("B1");
    const DevicePtr newer = makeDevice("B1");
    DeviceRegistry::addRetired(older);
    DeviceRegistry::addRetired(DevicePtr(older)); // a second handle to the same object
    DeviceRegistry::addRetired(newer);

    const DevicePtr found = DeviceRegistry::findRetired("B1");
    EXPECT_TRUE(found == older || found == newer);
    EXPECT_TRUE(DeviceRegistry::findRetired("B2").isNull());

    DeviceRegistry::removeRetired(older);
    EXPECT_EQ(DeviceRegistry::findRetired("B1"), newer);
    DeviceRegistry::removeRetired(older); // absent: nothing
    DeviceRegistry::removeRetired(newer);
    EXPECT_TRUE(DeviceRegistry::findRetired("B1").isNull());
}

TEST_F(DeviceRegistryTest, DeviceStatus)
{
    // An unknown serial yields a null device, which has a defined status instead of being an
    // error.
    EXPECT_EQ(DeviceRegistry::deviceStatus(DeviceRegistry::find("none")), ChannelCannotStart);

    SetupConfig::startStream = 1;
    const DevicePtr tavo = makeDevice("C1", kTavoProtocols, 2);
    auto scripted = farm.newestOf("C1");
    ASSERT_FALSE(scripted.isNull());
    // While the command connection is not up, its own status is shown and the streams do not
    // matter.
    scripted->setConnectStatus(ChannelConnecting);
    EXPECT_EQ(DeviceRegistry::deviceStatus(tavo), ChannelConnecting);

    // Connected command connection: the first chosen stream not connected.
    scripted->setConnectStatus(ChannelConnected);
    // The arguments are channel, stream and status. With stream 1 chosen, channel 0 is connected
    // but channel 1 is still connecting, so the device shows connecting; stream 0 of channel 1
    // being up does not help.
    scripted->setStream(0, 1, ChannelConnected);
    scripted->setStream(1, 1, ChannelConnecting);
    scripted->setStream(1, 0, ChannelConnected); // not the chosen stream
    EXPECT_EQ(DeviceRegistry::deviceStatus(tavo), ChannelConnecting);
    scripted->setStream(1, 1, ChannelConnected);
    EXPECT_EQ(DeviceRegistry::deviceStatus(tavo), ChannelConnected);

    // A MERC-stream device shows its command connection alone.
    const DevicePtr merc = makeDevice("C2", kMercProtocols, 1);
    farm.newestOf("C2")->setConnectStatus(ChannelConnected);
    EXPECT_EQ(DeviceRegistry::deviceStatus(merc), ChannelConnected);
}

// Missing parts become zero and each part is padded to two digits. Reading stops at a part without
// digits, so "V1..3" loses its 3, and a text without the leading V gives all zeros. A number too
// large is held at 2147483647. The padding makes string order match version order: "V01.09.45"
// sorts before "V01.12.55", whereas "V1.9.45" would sort after "V1.12.55".
TEST(NormalizeFirmwareVersion, Table)
{
    const struct {
        const char *input;
        const char *expected; // nullptr: a null string
    } cases[] = {
        {"V1.2.3", "V01.02.03"},      {"v1.2.3", "V01.02.03"}, {"V1.12.72", "V01.12.72"},
        {"V2", "V02.00.00"},          {"V2.5", "V02.05.00"},   {"1.2.3", "V00.00.00"},
        {"V1.2.3-beta", "V01.02.03"}, {"V1..3", "V01.00.00"},  {"V99999999999999999999.1.1", "V2147483647.01.01"},
        {" ", "V00.00.00"},           {"", nullptr},
    };
    for (const auto &c : cases) {
        const QString result = normalizeFirmwareVersion(QString::fromLatin1(c.input));
        // A null QString compares equal to an empty one, so the null case needs isNull.
        if (c.expected == nullptr)
            EXPECT_TRUE(result.isNull()) << c.input;
        else
            EXPECT_EQ(result, QString::fromLatin1(c.expected)) << c.input;
    }
    // Normalised versions order as plain strings.
    EXPECT_LT(normalizeFirmwareVersion("V1.9.45"), normalizeFirmwareVersion("V1.12.55"));
}

} // namespace
