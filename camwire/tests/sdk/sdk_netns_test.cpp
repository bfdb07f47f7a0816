// The SDK on the real libraries, searching a peer namespace: fake TAVO
// cameras answer over one transport each, fake MERC devices over LDRP UDP
// and raw Ethernet; every search pass gives one record per serial number,
// and a start after a release finds them all again.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "fake_ldrp_device.h"
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "sdk_test_support.h"

namespace
{

using quillet::test::FakeLdrpDevice;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

struct Expected {
    int source;
    int subSource;
    int peerAddressLength;
};

const std::map<std::string, Expected> kCameras = {
    {"QNB0000001", {1, 0, 32}}, // TAVO, UDP broadcast only
    {"QNM0000001", {2, 0, 32}}, // TAVO, UDP multicast only
    {"QNR0000001", {4, 0, 32}}, // TAVO, raw Ethernet only
    {"QLU0000001", {8, 1, 64}}, // LDRP, UDP broadcast
    {"QLR0000001", {8, 4, 64}}, // LDRP, raw Ethernet
};

std::unique_ptr<FakeTavoLanCamera> tavoCamera(const NetnsPeer &peer, const char *serial, bool bc, bool mc, bool raw)
{
    FakeTavoLanOptions o;
    o.serials = {serial};
    o.interfaceName = peer.peerInterface();
    o.broadcast = bc;
    o.multicast = mc;
    o.raw = raw;
    return std::make_unique<FakeTavoLanCamera>(o);
}

std::unique_ptr<FakeLdrpDevice> ldrpDevice(const NetnsPeer &peer, const char *serial, bool udp)
{
    FakeLdrpDevice::Options o;
    o.iface = peer.peerInterface();
    o.udp = udp;
    o.raw = !udp;
    o.searchReply = searchReplyJson(serial, peer.peerAddress(), 0x80 | 0x04);
    return std::make_unique<FakeLdrpDevice>(o);
}

std::map<std::string, int> countBySerial(const RecordCollector &records)
{
    std::map<std::string, int> counts;
    for (const KDevSrchUserData &r : records.all())
        ++counts[r.SerialNo];
    return counts;
}

TEST(SdkNetns, OneRecordPerSerialPerPass)
{
    QUILLET_REQUIRE_NETNS();
    int argc = 1;
    char name[] = "camwire_knetsdk_netns_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();

    auto broadcast = tavoCamera(peer, "QNB0000001", true, false, false);
    auto multicast = tavoCamera(peer, "QNM0000001", false, true, false);
    auto raw = tavoCamera(peer, "QNR0000001", false, false, true);
    auto ldrpUdp = ldrpDevice(peer, "QLU0000001", true);
    auto ldrpRaw = ldrpDevice(peer, "QLR0000001", false);
    bool started = false;
    std::string error;
    peer.runInPeer([&] {
        started = broadcast->start() && multicast->start() && raw->start() && ldrpUdp->start(&error) &&
                  ldrpRaw->start(&error);
    });
    ASSERT_TRUE(started) << broadcast->error() << multicast->error() << raw->error() << error;

    RecordCollector records;
    KNetSdk *sdk = KNetSdk::Instance();
    ASSERT_TRUE(sdk->checkNpcap());
    ASSERT_EQ(sdk->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetSuccess);

    // The network monitor starts LDRP per adapter once the adapter is up; pass
    // until every camera has answered (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (countBySerial(records).size() < kCameras.size() && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(sdk->lanSearchOnce(), RetSuccess);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(countBySerial(records).size(), kCameras.size()) << ::testing::PrintToString(countBySerial(records));

    // One more pass, counted alone once every late reply is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    RecordCollector pass;
    ASSERT_EQ(sdk->lanSearchOnce(), RetSuccess);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto counts = countBySerial(pass);
    for (const auto &camera : kCameras) {
        EXPECT_EQ(counts.count(camera.first) ? counts.at(camera.first) : 0, 1) << camera.first;
    }
    EXPECT_EQ(counts.size(), kCameras.size());
    for (const KDevSrchUserData &r : pass.all()) {
        const auto it = kCameras.find(r.SerialNo);
        ASSERT_NE(it, kCameras.end()) << r.SerialNo;
        EXPECT_EQ(r.source, it->second.source) << r.SerialNo;
        EXPECT_EQ(r.subSource, it->second.subSource) << r.SerialNo;
        EXPECT_EQ(r.peerAddressLength, it->second.peerAddressLength) << r.SerialNo;
        EXPECT_STREQ(r.Address, r.source == 8 ? peer.peerAddress().c_str() : r.Address);
    }
    EXPECT_EQ(KNetSdkImpl::instance()->cachedRecords().size(), static_cast<int>(kCameras.size()));

    sdk->release();

    // Started again after a release, the SDK finds every camera again.
    RecordCollector again;
    ASSERT_EQ(sdk->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetSuccess);
    const auto againDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (countBySerial(again).size() < kCameras.size() && std::chrono::steady_clock::now() < againDeadline) {
        EXPECT_EQ(sdk->lanSearchOnce(), RetSuccess);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(countBySerial(again).size(), kCameras.size()) << ::testing::PrintToString(countBySerial(again));
    sdk->release();
    peer.runInPeer([&] {
        broadcast->stop();
        multicast->stop();
        raw->stop();
        ldrpUdp->stop();
        ldrpRaw->stop();
    });
}

} // namespace
