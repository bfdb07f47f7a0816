#ifndef CAMWIRE_TESTS_MERC_DEVICE_FIXTURE_H
#define CAMWIRE_TESTS_MERC_DEVICE_FIXTURE_H
// A MERC device on the real MERC client library, connected to a fake MERC
// device on loopback. The SDK starts with the real libmerc; every other
// library call of its start-up is replaced, so nothing else is started and
// nothing leaves the loopback interface.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "../log_capture.h"
#include "fake_merc_device.h"
#include "knet_device.h"
#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "merc.h"
#include "merc_wire.h"
#include "wait/wait_until.h"

namespace merc_device_test
{

using quillet::test::FakeMercDevice;
namespace wire = merc::wire;

// The SDK with libmerc only: monitor, tavolink and searches are no-ops.
inline KNetSdkStartupCalls mercOnlyCalls()
{
    KNetSdkStartupCalls c;
    c.monitorStart = [](int, MERC_LDRP_SEARCH_FUNC, MER_LOG_FUNC) { return true; };
    c.monitorStop = [] {};
    c.tavoInit = [](const char *, int, int, int, const KTavoCallbacks &) { return 100; };
    c.tavoStartLanService = [](unsigned, TAVO_LAN_SEARCH_CALLBACK) { return 100; };
    c.tavoRelease = [] {};
    c.tavoLanSearchOnce = [] { return 100; };
    c.ldrpSearch = [] { return 100; };
    c.rawCaptureUsable = [] { return true; };
    c.onvifSearch = [] {};
    return c;
}

// Starts the SDK for one test and releases it after.
struct ScopedMercSdk {
    explicit ScopedMercSdk(bool syncTime = false, unsigned heartbeatInterval = 2, unsigned heartbeatCount = 3)
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->setStartupCalls(mercOnlyCalls());
        result = KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, syncTime ? 1 : 0, heartbeatInterval,
                                           heartbeatCount, 5);
    }
    ~ScopedMercSdk()
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->resetStartupCalls();
    }
    KRetError result = RetFailed;
};

// A search record of a MERC camera with one channel of two streams.
inline KDevSrchUserData mercRecord(const char *softwareVersion = "V1.12.55")
{
    KDevSrchUserData r;
    std::strcpy(r.SerialNo, "MC0001");
    std::strcpy(r.Address, "127.0.0.1");
    std::strcpy(r.SoftwareVersion, softwareVersion);
    r.NetProtocolSet = 0xB7;
    r.MERPVersion = MERC_PROTOCOL_VERSION;
    r.cmdProtocol = CmdProtoMerc;
    r.ChannelNum = 1;
    r.StreamNumPerChannel = 2;
    r.StreamCount = 2;
    return r;
}

using quillet::test::waitUntil;

// The SDK, a fake device and a MERC device pointed at it (not connected).
class MercDeviceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(sdk_.result, RetSuccess);
        fake_ = std::make_unique<FakeMercDevice>(fakeOptions());
        std::string error;
        ASSERT_TRUE(fake_->start(&error)) << error;
        device_.setUserData(mercRecord());
        device_.setParam(QString::fromStdString(fake_->address()), fake_->port());
        device_.setUserName(QStringLiteral("admin"));
        device_.setPassword(QStringLiteral("s3cret"));
    }
    void TearDown() override
    {
        device_.disconnect();
        fake_->stop();
    }
    virtual FakeMercDevice::Options fakeOptions() const { return {}; }

    // Connects and waits until the fake has the session.
    void connectDevice()
    {
        ASSERT_EQ(device_.connect(2, 0), RetSuccess);
        ASSERT_EQ(device_.getConnectStatus(), ChannelConnected);
        ASSERT_TRUE(fake_->waitLoggedIn(1, 2000));
    }

    // The last request the fake received with this command, after waiting
    // for one.
    bool lastRequest(uint16_t command, FakeMercDevice::Received &out, int timeoutMs = 2000)
    {
        return waitUntil(
            [&] {
                for (const auto &r : fake_->received())
                    if (r.command == command) {
                        out = r;
                        return true;
                    }
                return false;
            },
            timeoutMs);
    }

    ScopedMercSdk sdk_;
    std::unique_ptr<FakeMercDevice> fake_;
    KNetDevice device_{CmdProtoMerc, 1, 2};
};

} // namespace merc_device_test

#endif
