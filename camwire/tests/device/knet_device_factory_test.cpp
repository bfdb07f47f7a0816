// The implementation factory of the device handle: a scripted device put
// behind a KNetDevice receives the handle's calls, including the operations
// of one protocol when it offers that protocol's interface.
#include "knet_device.h"

#include <gtest/gtest.h>

#include "protocol_operations.h"
#include "test_device.h"

namespace
{

// Offers the TAVO stream operations and records what reached it.
class ScriptedTavoDevice : public TestDevice, public TavoStreamOperations
{
  public:
    using TestDevice::TestDevice;

    KRetError connect(int, int) override
    {
        ++connects;
        return RetSuccess;
    }
    KRetError openStream(int channel, int stream, int) override
    {
        opened = channel * 10 + stream;
        return RetSuccess;
    }
    void closeStream(int, int) override {}
    KChannelStatus getStreamStatus(int, int) override { return ChannelConnected; }
    bool isStreamOpenable(int, int) override { return true; }
    KRetError resetConnectParam() override { return RetSuccess; }
    KRetError resetStreamParam(int, int) override { return RetSuccess; }
    KRetError setMediaDataTimeout(int, int, int) override { return RetSuccess; }

    int connects = 0;
    int opened = -1;
};

// Restores the default factory however the test ends.
struct FactoryGuard {
    explicit FactoryGuard(const KNetDevice::ImplementationFactory &factory)
    {
        KNetDevice::setImplementationFactory(factory);
    }
    ~FactoryGuard() { KNetDevice::setImplementationFactory({}); }
};

TEST(KNetDeviceFactory, ScriptedDeviceReceivesTheCalls)
{
    QSharedPointer<ScriptedTavoDevice> scripted;
    FactoryGuard guard([&](KLanP2PCmdProto proto, int channels, int streams) -> QSharedPointer<DeviceAbstract> {
        if (proto != CmdProtoTavo)
            return {};
        scripted.reset(new ScriptedTavoDevice(channels, streams));
        return scripted;
    });

    KNetDevice device(CmdProtoTavo, 1, 2);
    ASSERT_TRUE(scripted);
    EXPECT_EQ(device.deviceId(), scripted->deviceId());
    EXPECT_EQ(device.connect(3, 1), RetSuccess);
    EXPECT_EQ(scripted->connects, 1);
    EXPECT_EQ(device.openStream(0, 1, 1000), RetSuccess);
    EXPECT_EQ(scripted->opened, 1);
    // Operations of a protocol the scripted device does not offer answer as
    // for any device of another protocol.
    EXPECT_EQ(device.vodStop(0), RetNotThisProtocol);
}

TEST(KNetDeviceFactory, NullResultAndClearedFactoryFallBack)
{
    int asked = 0;
    {
        FactoryGuard guard([&](KLanP2PCmdProto, int, int) -> QSharedPointer<DeviceAbstract> {
            ++asked;
            return {};
        });
        KNetDevice merc(CmdProtoMerc, 1, 1);
        EXPECT_EQ(asked, 1);
        // The protocol's own class: its MERC operations answer "not started".
        EXPECT_EQ(merc.vodStop(0), RetNotInited);
    }
    KNetDevice tavo(CmdProtoTavo, 1, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tavo.openStream(0, 0, 1000), RetNotInited);
}

} // namespace
