#ifndef CAMWIRE_TESTS_TAVO_TEST_SUPPORT_H
#define CAMWIRE_TESTS_TAVO_TEST_SUPPORT_H

// A TAVO device on the real tavolink against a fake TAVO camera on its own
// loopback address. The SDK starts with the real TAVO client only: libmerc,
// the network monitor and the LAN search service are replaced by calls that
// answer success and send nothing, so no packet leaves loopback.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <QSharedPointer>

#include "fake_tavo_camera.h"
#include "knet_device.h"
#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "tavo_device_impl.h"

namespace tavo_test
{

using quillet::test::FakeReceivedMessage;
using quillet::test::FakeReply;
using quillet::test::FakeReplyMode;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

// Message ids as the device sees them.
enum MsgId : uint16_t {
    kTalkData = 0x1700,
    kSetSystem = 0x3480,
    kSetDeviceTime = 0x3481,
    kSetAudioEncoder = 0x3484,
    kSetVideoEncoder = 0x3485,
    kSetVideoColor = 0x3486,
    kSetVideoOsd = 0x3487,
    kSetQwt = 0x3492,
    kSetLamp = 0x349A,
    kSetGb28181 = 0x349B,
    kSetDefaultUser = 0x3684,
    kGetStorageDiskInfo = 0x3880,
    kFormatStorageDisk = 0x3881,
    kRebootDevice = 0x3A80,
    kResetDevice = 0x3A81,
    kResetDeviceFull = 0x3A82,
    kPtzControl = 0x3C80, // + command
    kRequestVideoIFrame = 0x4000,
    kStartTalk = 0x4480,
    kStopTalk = 0x4481,
    kClearCustomData = 0x4A00,
    kFactoryTestSpeaker = 0x4C80,
    kFactoryTestMic = 0x4C81,
    kFactoryTestIRCutOff = 0x4C82,
    kFactoryTestIRCutOn = 0x4C83,
    kFactoryTestLampOff = 0x4C84,
    kFactoryTestLampOn = 0x4C85,
    kFactoryTestAlarmIn = 0x4C86,
    kFactoryTestAlarmOut = 0x4C87,
    kFactoryTestWifiSignal = 0x4C88,
    kFactoryTestMultiSensor = 0x4C8A,
    kFactoryTest4GSignal = 0x4C8B,
};

// Session channel number of the command session.
constexpr uint32_t kCommandChannel = 2;
// Waits for something the fake or the device does; generous, never reached
// when things work.
constexpr int kWaitMs = 10000;

struct SdkOptions {
    int autoReconnect = 0;
    int reconnectIntervalS = 1;
    int syncTimeOnConnect = 0;
};

// The SDK started for one test on the real tavolink, released after it.
class ScopedTavoSdk
{
  public:
    explicit ScopedTavoSdk(const SdkOptions &options = SdkOptions());
    ~ScopedTavoSdk();
    KRetError result = RetFailed;
};

// A fake camera and a KNetDevice of the TAVO protocol aimed at it, with the
// camera's credentials and a search record offering TAVO commands.
class TavoDeviceTest : public ::testing::Test
{
  protected:
    void SetUp() override { startAll(SdkOptions()); }
    void TearDown() override;

    void startAll(const SdkOptions &sdkOptions, const FakeTavoOptions &cameraOptions = FakeTavoOptions());
    // A new device handle (channels, streams) for the fake camera.
    std::unique_ptr<KNetDevice> makeDevice(int channelCount = 1, int streamCount = 2, int netProtocolSet = 0x37);
    // Connects `device` (or the test's own) and waits for the connected report.
    void connectDevice(KNetDevice *target = nullptr);
    // Opens one stream and waits until it is connected and its media switched off.
    void openStreamAndWait(int channel, int stream, KNetDevice *target = nullptr);
    // The implementation behind a handle (the SDK registry holds it).
    static QSharedPointer<TAVODeviceImpl> implementation(const KNetDevice &device);
    // Waits until the fake has seen `count` messages of `msgId`.
    bool waitForMessages(uint16_t msgId, std::size_t count = 1) const;
    // Messages with one id sent on the command session.
    std::vector<FakeReceivedMessage> commandMessages(uint16_t msgId) const;

    std::unique_ptr<ScopedTavoSdk> sdk;
    FakeTavoCamera camera;
    std::unique_ptr<KNetDevice> device;
};

} // namespace tavo_test

#endif
