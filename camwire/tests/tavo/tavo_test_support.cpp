/*
 * Brings up the SDK, a fake camera and a device handle for each test, and gives the tests their
 * connecting, opening and waiting steps. startAll fixes the order: SDK, camera, then device,
 * because makeDevice copies the camera's address and credentials into the handle. Connecting and
 * opening only start work, so the helpers then wait for the resulting status. A failed ASSERT in a
 * helper ends that helper alone, though the failure still counts against the test.
 */
#include "tavo_test_support.h"

#include "ksdk_types.h"
#include "tavo_only_startup_calls.h"

namespace tavo_test
{

ScopedTavoSdk::ScopedTavoSdk(const SdkOptions &options)
{
    // The SDK object is shared by the whole process, so anything an earlier test left running or
    // cached is dropped first. The replacement startup calls must be in place before init, which
    // uses them.
    KNetSdkImpl *impl = KNetSdkImpl::instance();
    impl->release();
    impl->clearSearchCache();
    impl->setStartupCalls(quillet::test::tavoOnlyStartupCalls());
    result = KNetSdk::Instance()->init("camwire-tavo-test", 64, options.autoReconnect, options.reconnectIntervalS,
                                       10000, options.syncTimeOnConnect, 1, 3, 5);
}

ScopedTavoSdk::~ScopedTavoSdk()
{
    // Release comes first, while the replacement calls are still installed; only then are the real
    // ones restored.
    KNetSdkImpl::instance()->release();
    KNetSdkImpl::instance()->resetStartupCalls();
}

void TavoDeviceTest::startAll(const SdkOptions &sdkOptions, const FakeTavoOptions &cameraOptions)
{
    sdk = std::make_unique<ScopedTavoSdk>(sdkOptions);
    ASSERT_EQ(sdk->result, RetSuccess);
    ASSERT_TRUE(camera.start(cameraOptions));
    device = makeDevice();
}

void TavoDeviceTest::TearDown()
{
    // Every test also checks that each message the client sent was framed
    // as the protocol fixes.
    for (const std::string &fault : camera.framingErrors())
        ADD_FAILURE() << "framing: " << fault;
    // The handle goes before the SDK whose registry holds its implementation, and the camera stops
    // last so the client closes against a live peer.
    device.reset();
    sdk.reset();
    camera.stop();
}

std::unique_ptr<KNetDevice> TavoDeviceTest::makeDevice(int channelCount, int streamCount, int netProtocolSet)
{
    auto made = std::make_unique<KNetDevice>(CmdProtoTavo, channelCount, streamCount);
    KDevSrchUserData record;
    camwire::setFieldText(record.SerialNo, "TAVO0001");
    camwire::setFieldText(record.Address, camera.address().c_str());
    camwire::setFieldText(record.SoftwareVersion, "V1.12.55");
    record.ChannelNum = channelCount;
    record.StreamCount = streamCount;
    // Whole-number division: 4 streams on 2 channels give 2 each. channelCount must not be 0.
    record.StreamNumPerChannel = streamCount / channelCount;
    record.NetProtocolSet = netProtocolSet;
    made->setUserData(record);
    made->setParam(QString::fromStdString(camera.address()), 8600);
    const FakeTavoOptions options = camera.options();
    made->setUserName(QString::fromStdString(options.user));
    made->setPassword(QString::fromStdString(options.password));
    return made;
}

void TavoDeviceTest::connectDevice(KNetDevice *target)
{
    KNetDevice &dev = target ? *target : *device;
    ASSERT_EQ(dev.connect(3, 20), RetSuccess);
    ASSERT_TRUE(camera.waitFor([&] { return dev.getConnectStatus() == ChannelConnected; }, kWaitMs))
        << "status " << dev.getConnectStatus();
}

void TavoDeviceTest::openStreamAndWait(int channel, int stream, KNetDevice *target)
{
    KNetDevice &dev = target ? *target : *device;
    QSharedPointer<TAVODeviceImpl> impl = implementation(dev);
    ASSERT_FALSE(impl.isNull());
    // Streams are numbered across channels: with 2 per channel, channel 1 stream 1 is slot 1 * 2 +
    // 1 = 3.
    const int index = channel * dev.getStreamCountPerChannel() + stream;
    ASSERT_EQ(dev.openStream(channel, stream, 5000), RetSuccess);
    // Connected, and the switch-off that every (re)connect starts has run:
    // it clears the flag that the report set.
    ASSERT_TRUE(camera.waitFor(
        [&] { return dev.getStreamStatus(channel, stream) == ChannelConnected && !impl->getStreamEnabled(index); },
        kWaitMs))
        << "stream status " << dev.getStreamStatus(channel, stream);
}

QSharedPointer<TAVODeviceImpl> TavoDeviceTest::implementation(const KNetDevice &dev)
{
    // Gives a null pointer when the registered device is not a TAVO one, so callers check before
    // use.
    return KNetSdkImpl::instance()->findDevice(dev.deviceId()).dynamicCast<TAVODeviceImpl>();
}

bool TavoDeviceTest::waitForMessages(uint16_t msgId, std::size_t count) const
{
    return camera.waitFor([&] { return camera.receivedWithId(msgId).size() >= count; }, kWaitMs);
}

std::vector<FakeReceivedMessage> TavoDeviceTest::commandMessages(uint16_t msgId) const
{
    std::vector<FakeReceivedMessage> out;
    for (const FakeReceivedMessage &m : camera.receivedWithId(msgId)) {
        if (m.channel == kCommandChannel)
            out.push_back(m);
    }
    return out;
}

} // namespace tavo_test
