// LAN requests: sent back by the transport the device's reply came by,
// answered by cookie, and usable without TAVO_Init.
#include "lan_test_support.h"

#include "tav_request.h"

#include <thread>

namespace lantest
{
namespace
{

using quillet::test::FakeLanFailure;
using quillet::test::FakeLanMessage;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

// Finds a fake device by searching, then sends it requests with the address record taken from its
// search reply. The tests compare what each call returns with what the device saw on the wire:
// transport, addresses, port, cookie and body. Calls block until an answer or the timeout, so the
// device's list of messages can be read once they return. At the end no request may be left
// pending, whether it succeeded, failed or went unanswered.
class LanRequest : public LanTest
{
};

// Searches once and returns the address record of the first reply by `kind`.
bool findByKind(uint32_t kind, tav_lan_addr_s *out)
{
    // Hits of an earlier search must go first, or the wait below would be met by one of them and
    // hand out its record.
    SearchRecorder::clear();
    if (TAVO_LanSearchOnce() != TAV_RET_OK)
        return false;
    if (!SearchRecorder::waitFor(
            [kind](const std::vector<SearchHit> &hits) { return SearchRecorder::find(hits, kind) != nullptr; }))
        return false;
    *out = SearchRecorder::find(SearchRecorder::hits(), kind)->addr;
    return true;
}

// Returns a pointer into `got`, which has to outlive it, or null if no message has that id. With
// several matches the latest wins.
const FakeLanMessage *lastOf(const std::vector<FakeLanMessage> &got, uint16_t id)
{
    const FakeLanMessage *last = nullptr;
    for (const FakeLanMessage &m : got)
        if (m.msgId == id)
            last = &m;
    return last;
}

TEST_F(LanRequest, GoesBackByTheTransportOfTheReplyAndGetsItsAnswer)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.serials = {"QA0000000007"};
    options.setNetResult = 100;
    options.setVideoOsdResult = 119; // the device's own failure code passes through
    options.setSystemResult = 100;
    options.factoryTestModeResult = 100;
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(7, 1), TAV_RET_OK);
    const std::string netBody = std::string("{\"SerialNo\":\"QA0000000007\",\"DHCP\":0,\"Address\":\"198.18.0.9\"}");
    const std::string osdBody = "{\"Enable\":true}";

    // Kinds 1, 2 and 4 are the three bits of the mask 7 the service was started with.
    for (uint32_t kind : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        tav_lan_addr_s device{};
        ASSERT_TRUE(findByKind(kind, &device));
        // Drops the search just made and the requests of the round before; otherwise the count of
        // 4 below would grow to 8 in the second round.
        fake->clearReceived();

        // The length passed is size() + 1, so it takes in the terminating zero of the text.
        EXPECT_EQ(TAVO_LanSetNet(netBody.c_str(), static_cast<int>(netBody.size() + 1), &device), 100);
        EXPECT_EQ(TAVO_LanSetVideoOSD(osdBody.c_str(), static_cast<int>(osdBody.size() + 1), &device), 119);
        EXPECT_EQ(TAVO_LanSetSystem(osdBody.c_str(), static_cast<int>(osdBody.size() + 1), &device), 100);
        EXPECT_EQ(TAVO_LanSetFactoryTestMode(3, &device), 100);

        // The four calls have returned the device's own result codes, so it has already received
        // all four requests and no further wait is needed.
        const std::vector<FakeLanMessage> got = fake->received();
        const FakeLanMessage *net = lastOf(got, 0x2200);
        ASSERT_NE(net, nullptr);
        EXPECT_EQ(net->kind, kind);
        EXPECT_EQ(net->body, netBody);
        EXPECT_NE(net->cookie, 0u);
        if (kind == TAV_LAN_SRV_LDRP) {
            EXPECT_EQ(net->toMac, fake->mac()); // to the camera, not to everyone
        } else {
            // Over UDP the request goes to the broadcast or group address, not to the device's own
            // address.
            EXPECT_EQ(net->toAddress, kind == TAV_LAN_SRV_BROADCAST ? "255.255.255.255" : "239.255.255.250");
            // From the very socket that received the device's reply.
            for (const auto &socket : tav_lan::broadcast_sockets()) {
                if (socket.handle == device.handle) {
                    EXPECT_EQ(net->fromPort, socket.port);
                }
            }
        }
        const FakeLanMessage *mode = lastOf(got, 0x4CFE);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->param, 3u);
        // The mode travels in the parameter, so there is no body. On the raw transport the 40-byte
        // message is padded to the Ethernet minimum: 46 - 40 = 6 bytes, which count as body.
        EXPECT_EQ(mode->bodyLen, kind == TAV_LAN_SRV_LDRP ? 6u : 0u);
        // One message per request (late copies of the search aside).
        size_t requests = 0;
        for (const FakeLanMessage &m : got)
            requests += m.msgId != 0x2000 ? 1 : 0;
        EXPECT_EQ(requests, 4u);
    }
    // The 119 answers must have released their requests as well, not just the successful ones.
    EXPECT_EQ(tav_req_pending_count(), 0u);
}

TEST_F(LanRequest, WorksWithoutTavoInit)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.factoryTestModeResult = 100;
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(4, 1), TAV_RET_OK);
    tav_lan_addr_s device{};
    ASSERT_TRUE(findByKind(TAV_LAN_SRV_LDRP, &device));
    EXPECT_EQ(TAVO_LanSetFactoryTestMode(1, &device), 100);
    const std::vector<FakeLanMessage> got = fake->received();
    const FakeLanMessage *mode = lastOf(got, 0x4CFE);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->param, 1u);
}

// A device that stays silent, one that answers with a foreign cookie, and our
// own request frames seen by our own capture all end in 108. The three run at
// once to share the one wait.
TEST_F(LanRequest, UnansweredRequestsEndWithNoResponse)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer silentPeer;
    NetnsPeer::Options wrongOptions;
    // The second pair needs a subnet of its own, so that the two devices differ by address.
    wrongOptions.localAddress = "198.18.1.1";
    wrongOptions.peerAddress = "198.18.1.2";
    wrongOptions.defaultRoutes = false;
    NetnsPeer wrongPeer(wrongOptions);
    ASSERT_TRUE(silentPeer.ok() && wrongPeer.ok()) << silentPeer.error() << wrongPeer.error();
    auto silent = startFake(silentPeer);
    auto wrong = startFake(wrongPeer);
    ASSERT_TRUE(silent && wrong);
    ASSERT_EQ(startLanAndWait(5, 2), TAV_RET_OK);

    SearchRecorder::clear();
    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    // Two devices answering on two transports each (mask 5 is 1 + 4) give four hits.
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) { return hits.size() >= 4; }));
    const std::vector<SearchHit> hits = SearchRecorder::hits();
    tav_lan_addr_s silentRaw{}, wrongUdp{};
    // Both devices answer on both transports, so the kind alone doesn't tell them apart. A raw
    // record is matched by MAC address, a UDP record by IP address.
    for (const SearchHit &hit : hits) {
        if (hit.kind == TAV_LAN_SRV_LDRP && macOf(hit.addr) == silent->mac())
            silentRaw = hit.addr;
        if (hit.kind == TAV_LAN_SRV_BROADCAST && ipOf(hit.addr) == "198.18.1.2")
            wrongUdp = hit.addr;
    }
    // A record that was not found is still all zeros, with kind 0, and stops the test here.
    ASSERT_EQ(silentRaw.kind, TAV_LAN_SRV_LDRP);
    ASSERT_EQ(wrongUdp.kind, TAV_LAN_SRV_BROADCAST);
    // The failures are switched on only now, because both devices had to answer the search to
    // yield their address records.
    silent->setFailure(FakeLanFailure::Silent);
    wrong->setFailure(FakeLanFailure::WrongCookie);

    LogRecorder log;
    int silentResult = 0, wrongResult = 0;
    // Each thread writes its own variable, and both are read only after the joins, so no lock is
    // needed.
    std::thread a([&] { silentResult = TAVO_LanSetFactoryTestMode(1, &silentRaw); });
    std::thread b([&] { wrongResult = TAVO_LanSetFactoryTestMode(1, &wrongUdp); });
    a.join();
    b.join();
    EXPECT_EQ(silentResult, TAV_RET_NO_RESPONSE);
    EXPECT_EQ(wrongResult, TAV_RET_NO_RESPONSE);
    // The requests did reach the devices, so the results above come from the missing answer and
    // not from a failed send.
    EXPECT_TRUE(silent->waitForMessages(0x4CFE, 1, 100));
    EXPECT_TRUE(wrong->waitForMessages(0x4CFE, 1, 100));
    EXPECT_TRUE(log.hasLine("msg 4cfe recv no response"));
    EXPECT_TRUE(log.hasLine("found no userdata"));
    EXPECT_EQ(tav_req_pending_count(), 0u);
}

} // namespace
} // namespace lantest
