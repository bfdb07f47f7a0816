#ifndef CAMWIRE_TESTS_MERC_DEVICE_FIXTURE_H
#define CAMWIRE_TESTS_MERC_DEVICE_FIXTURE_H
// A MERC device on the real MERC client library, connected to a fake MERC
// device on loopback. The SDK starts with the real libmerc only (see
// merc_sdk_startup.h), so nothing else is started and nothing leaves the
// loopback interface.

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
#include "merc_sdk/merc_sdk_startup.h"
#include "merc_wire.h"
#include "wait/wait_until.h"

namespace merc_device_test
{

using quillet::test::FakeMercDevice;
namespace wire = merc::wire;

using quillet::test::mercRecord;
using quillet::test::ScopedMercSdk;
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
