// Adapters appearing, changing address, going down and vanishing while the
// LAN service runs.
#include "lan_test_support.h"

#include <string>

namespace lantest
{
namespace
{

using quillet::test::FakeLanFailure;
using quillet::test::FakeLanMessage;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

class LanAdapters : public LanTest
{
};

// Searches until the fake sees a search by `kind` (from `fromAddress` for
// UDP), bounded.
bool searchReaches(FakeTavoLanCamera &fake, uint32_t kind, const std::string &fromAddress = {})
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        fake.clearReceived();
        TAVO_LanSearchOnce();
        fake.waitForMessages(0x2000, 3, 200);
        for (const FakeLanMessage &m : fake.received())
            if (m.kind == kind && (fromAddress.empty() || m.fromAddress == fromAddress))
                return true;
    }
    return false;
}

TEST_F(LanAdapters, AppearChangeAddressGoDownAndVanish)
{
    QUILLET_REQUIRE_NETNS();
    ASSERT_EQ(TAVO_StartLanService(7, &SearchRecorder::callback), TAV_RET_OK);
    EXPECT_TRUE(tav_lan::broadcast_sockets().empty());
    EXPECT_TRUE(tav_lan::ldrp_captures().empty());

    std::string name;
    {
        NetnsPeer peer;
        ASSERT_TRUE(peer.ok()) << peer.error();
        name = peer.localInterface();
        FakeTavoLanOptions options;
        options.failure = FakeLanFailure::Silent;
        auto fake = startFake(peer, options);
        ASSERT_TRUE(fake);

        // Appears: sockets and a capture follow without a restart.
        ASSERT_TRUE(waitUntil([&] {
            return udpSocketCount(TAV_LAN_SRV_BROADCAST, name) == 1 &&
                   udpSocketCount(TAV_LAN_SRV_MULTICAST, name) == 1 && captureCount(name) == 1;
        }));
        const uint64_t captureHandle = tav_lan::ldrp_captures()[0].handle;
        EXPECT_TRUE(searchReaches(*fake, TAV_LAN_SRV_BROADCAST, "198.18.0.1"));

        // A new address: new UDP sockets serve it, the capture is kept.
        ASSERT_EQ(peer.ipLocal({"addr", "flush", "dev", name}), 0);
        ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.0.7/24", "dev", name}), 0);
        ASSERT_EQ(peer.ipLocal({"route", "replace", "default", "dev", name}), 0);
        EXPECT_TRUE(searchReaches(*fake, TAV_LAN_SRV_MULTICAST, "198.18.0.7"));
        EXPECT_TRUE(searchReaches(*fake, TAV_LAN_SRV_BROADCAST, "198.18.0.7"));
        ASSERT_EQ(tav_lan::ldrp_captures().size(), 1u);
        EXPECT_EQ(tav_lan::ldrp_captures()[0].handle, captureHandle);

        // Down: the UDP sockets go; the capture fails and keeps retrying.
        ASSERT_EQ(peer.ipLocal({"link", "set", name, "down"}), 0);
        EXPECT_TRUE(waitUntil([&] { return udpSocketCount(TAV_LAN_SRV_BROADCAST, name) == 0; }));
        // Up again: sockets come back and the same capture serves again.
        ASSERT_EQ(peer.ipLocal({"link", "set", name, "up"}), 0);
        ASSERT_EQ(peer.ipLocal({"route", "replace", "default", "dev", name}), 0);
        EXPECT_TRUE(waitUntil([&] { return udpSocketCount(TAV_LAN_SRV_BROADCAST, name) == 1; }, 5000));
        EXPECT_TRUE(searchReaches(*fake, TAV_LAN_SRV_LDRP));
        EXPECT_TRUE(searchReaches(*fake, TAV_LAN_SRV_BROADCAST, "198.18.0.7"));
        ASSERT_EQ(tav_lan::ldrp_captures().size(), 1u);
        EXPECT_EQ(tav_lan::ldrp_captures()[0].handle, captureHandle);
        fake->stop();
    }
    // Vanishes with its namespace: sockets closed, capture ended and freed.
    EXPECT_TRUE(waitUntil([&] { return tav_lan::broadcast_sockets().empty(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return tav_lan::ldrp_captures().empty(); }, 5000));
}

// A record keeps the handle of the socket that received the reply. When an
// address change replaces that socket, the new one (which may well get the
// same descriptor) must not answer to the old record.
TEST_F(LanAdapters, RecordOfAReplacedSocketAddressesNoOtherSocket)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    FakeTavoLanOptions options;
    options.serials = {"QA0000000011"};
    options.factoryTestModeResult = 100;
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(TAV_LAN_SRV_BROADCAST, 1), TAV_RET_OK);

    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) {
        return SearchRecorder::find(hits, TAV_LAN_SRV_BROADCAST) != nullptr;
    }));
    tav_lan_addr_s old = SearchRecorder::find(SearchRecorder::hits(), TAV_LAN_SRV_BROADCAST)->addr;
    ASSERT_EQ(tav_lan::broadcast_sockets().size(), 1u);
    const int oldFd = tav_lan::broadcast_sockets()[0].fd;
    EXPECT_EQ(old.handle, tav_lan::broadcast_sockets()[0].handle);

    ASSERT_EQ(peer.ipLocal({"addr", "flush", "dev", name}), 0);
    ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.0.7/24", "dev", name}), 0);
    ASSERT_EQ(peer.ipLocal({"route", "replace", "default", "dev", name}), 0);
    // The socket follows the interface's address by itself, so a search
    // from the new address proves nothing; wait for the replacement.
    std::vector<tav_lan::tav_lan_udp_socket_info> sockets;
    const bool replaced = waitUntil(
        [&] {
            sockets = tav_lan::broadcast_sockets();
            return sockets.size() == 1 && sockets[0].handle != old.handle;
        },
        5000);
    ASSERT_EQ(sockets.size(), 1u);
    ASSERT_TRUE(replaced) << "descriptor " << oldFd << " then " << sockets[0].fd << ", handle " << old.handle
                          << " then " << sockets[0].handle;
    ASSERT_TRUE(searchReaches(*fake, TAV_LAN_SRV_BROADCAST, "198.18.0.7"));

    fake->clearReceived();
    EXPECT_EQ(TAVO_LanSetFactoryTestMode(1, &old), TAV_RET_SEND_FAILED);
    fake->waitForMessages(0x4CFE, 1, 300);
    EXPECT_TRUE(fake->received().empty()) << "nothing goes out for a stale record";
    // A fresh reply gives a record that works.
    SearchRecorder::clear();
    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) {
        return SearchRecorder::find(hits, TAV_LAN_SRV_BROADCAST) != nullptr;
    }));
    tav_lan_addr_s fresh = SearchRecorder::find(SearchRecorder::hits(), TAV_LAN_SRV_BROADCAST)->addr;
    EXPECT_EQ(fresh.handle, tav_lan::broadcast_sockets().at(0).handle);
    EXPECT_EQ(TAVO_LanSetFactoryTestMode(1, &fresh), 100);
    fake->stop();
}

TEST_F(LanAdapters, AnEleventhAdapterGetsNoSocketAndNoCapture)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer helper; // only for running `ip` here
    ASSERT_TRUE(helper.ok()) << helper.error();
    std::vector<std::string> made;
    for (int i = 0; i < 10; ++i) { // with the veth pair: eleven adapters
        // A veth pair with both ends here; only one end has an address.
        const std::string name = "qxa" + std::to_string(i);
        const std::string other = "qxb" + std::to_string(i);
        ASSERT_EQ(helper.ipLocal({"link", "add", name, "type", "veth", "peer", "name", other}), 0);
        made.push_back(name);
        ASSERT_EQ(helper.ipLocal({"addr", "add", "10.77." + std::to_string(i) + ".1/24", "dev", name}), 0);
        ASSERT_EQ(helper.ipLocal({"link", "set", other, "up"}), 0);
        ASSERT_EQ(helper.ipLocal({"link", "set", name, "up"}), 0);
    }
    LogRecorder log;
    ASSERT_EQ(TAVO_StartLanService(7, &SearchRecorder::callback), TAV_RET_OK);
    EXPECT_TRUE(log.waitForLine("the num of network adapter is too much"));
    EXPECT_TRUE(waitUntil([&] {
        return udpSocketCount(TAV_LAN_SRV_BROADCAST) == 10 && udpSocketCount(TAV_LAN_SRV_MULTICAST) == 10 &&
               captureCount() == 10;
    }));
    TAVO_StopLanService();
    for (const std::string &name : made)
        helper.ipLocal({"link", "del", name});
}

} // namespace
} // namespace lantest
