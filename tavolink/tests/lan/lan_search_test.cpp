// Searching: what goes out on each transport and adapter, and what replies
// reach the search callback.
#include "lan_test_support.h"

#include "plat_net.h"
#include "tav_msg.h"

#include <map>
#include <set>
#include <thread>

namespace lantest
{
namespace
{

using quillet::test::FakeLanFailure;
using quillet::test::FakeLanMessage;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

// Runs searches against fake devices and checks both directions: the messages that leave on every
// adapter and transport, and the replies that come back through the search callback. Replies are
// collected by the recorder and compared with the live sockets and captures by handle. Other tests
// inject messages at the size limits, frames that must be ignored, and receive errors. Where
// something must not arrive, a later message, a log line or a short sleep gives it time to show up
// first.
class LanSearch : public LanTest
{
};

// Returns an all-zero address if no adapter has that name.
std::array<uint8_t, 6> macOfInterface(const std::string &name)
{
    std::vector<plat::NetAdapter> adapters;
    plat::listAdapters(adapters);
    for (const auto &adapter : adapters)
        if (adapter.name == name)
            return adapter.mac;
    return {};
}

// Counts every hit, repeats included, so the callers test for "at least" and not for an exact
// number.
size_t hitsOfKind(const std::vector<SearchHit> &hits, uint32_t kind)
{
    size_t n = 0;
    for (const SearchHit &hit : hits)
        n += hit.kind == kind ? 1 : 0;
    return n;
}

TEST_F(LanSearch, OneSearchSendsOneMessagePerTransportAndAdapter)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer first;
    NetnsPeer::Options secondOptions;
    // Separate subnets let each device check that a search carries the address of its own adapter.
    secondOptions.localAddress = "198.18.1.1";
    secondOptions.peerAddress = "198.18.1.2";
    secondOptions.defaultRoutes = false; // the first pair has the default route
    NetnsPeer second(secondOptions);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    FakeTavoLanOptions silent;
    // Only outgoing messages matter here, so the devices record what they get and send no replies.
    silent.failure = FakeLanFailure::Silent;
    auto fakeA = startFake(first, silent);
    auto fakeB = startFake(second, silent);
    ASSERT_TRUE(fakeA && fakeB);
    ASSERT_EQ(startLanAndWait(7, 2), TAV_RET_OK);

    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    const std::pair<quillet::test::FakeTavoLanCamera *, std::string> sides[] = {{fakeA.get(), "198.18.0.1"},
                                                                                {fakeB.get(), "198.18.1.1"}};
    for (const auto &[fake, ourAddress] : sides) {
        SCOPED_TRACE(ourAddress);
        // Three messages are one per transport. The exact count is checked after the pause, since
        // this wait alone would not notice a fourth.
        ASSERT_TRUE(fake->waitForMessages(0x2000, 3, 3000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // room for any extra copy
        const std::vector<FakeLanMessage> got = fake->received();
        ASSERT_EQ(got.size(), 3u);
        std::set<uint32_t> kinds;
        for (const FakeLanMessage &m : got) {
            kinds.insert(m.kind);
            EXPECT_EQ(m.msgId, 0x2000);
            // A search has no cookie: its replies go to the search callback and complete no
            // pending request.
            EXPECT_EQ(m.cookie, 0u);
            // A raw Ethernet frame has no IP sender to compare.
            if (m.kind != TAV_LAN_SRV_LDRP) {
                EXPECT_EQ(m.fromAddress, ourAddress);
            }
            if (m.kind == TAV_LAN_SRV_BROADCAST) {
                EXPECT_EQ(m.toAddress, "255.255.255.255");
                EXPECT_EQ(m.length, 40u);
            } else if (m.kind == TAV_LAN_SRV_MULTICAST) {
                EXPECT_EQ(m.toAddress, "239.255.255.250");
                EXPECT_EQ(m.length, 40u);
            } else {
                // 40-byte search padded to the Ethernet minimum of 46.
                EXPECT_EQ(m.length, 46u);
                // The padding counts as body: 46 - 40 = 6.
                EXPECT_EQ(m.bodyLen, 6u);
                EXPECT_EQ(m.toMac, (std::array<uint8_t, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
            }
        }
        // With exactly three messages, three different kinds mean that none was sent twice on one
        // transport and left out on another.
        EXPECT_EQ(kinds, (std::set<uint32_t>{1, 2, 4}));
    }
}

TEST_F(LanSearch, RepliesByEachTransportReachTheCallbackWithTheirAddress)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.serials = {"QA0000000001", "QA0000000002"};
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(7, 1), TAV_RET_OK);

    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) {
        // Two serial numbers give two replies on each transport, six in all.
        return hitsOfKind(hits, 1) >= 2 && hitsOfKind(hits, 2) >= 2 && hitsOfKind(hits, 4) >= 2;
    }));
    const std::vector<SearchHit> hits = SearchRecorder::hits();
    // One handle per kind is enough because there is one adapter; with two, the later socket would
    // overwrite the earlier one.
    std::map<uint32_t, uint64_t> broadcastHandle;
    for (const auto &socket : tav_lan::broadcast_sockets())
        broadcastHandle[socket.kind] = socket.handle;
    const auto captures = tav_lan::ldrp_captures();
    ASSERT_EQ(captures.size(), 1u);

    std::set<std::string> bodies;
    for (const SearchHit &hit : hits) {
        SCOPED_TRACE(testing::Message() << "kind " << hit.kind);
        EXPECT_EQ(hit.recordSize, 32);
        EXPECT_EQ(hit.addr.kind, static_cast<uint32_t>(hit.kind));
        EXPECT_EQ(hit.addr.reserved, 0u);
        EXPECT_TRUE(hit.hasBody);
        // The same two texts arrive by all three transports, so the set folds six hits into two
        // bodies.
        bodies.insert(hit.body);
        if (hit.kind == TAV_LAN_SRV_LDRP) {
            EXPECT_EQ(hit.addr.handle, captures[0].handle);
            EXPECT_EQ(macOf(hit.addr), fake->mac());
            // A MAC address fills the first 6 of the 16 address bytes; the rest must be zero and
            // not leftover memory.
            for (int i = 6; i < 16; ++i)
                EXPECT_EQ(hit.addr.addr[i], 0);
        } else {
            EXPECT_EQ(hit.addr.handle, broadcastHandle[hit.kind]);
            EXPECT_EQ(ipOf(hit.addr), "198.18.0.2");
            // The record holds the port the reply came from, which differs between the two UDP
            // transports.
            EXPECT_EQ(portOf(hit.addr), hit.kind == TAV_LAN_SRV_BROADCAST ? 38600 : 38601);
            // An IPv4 address and a port take 4 + 2 = 6 bytes, so the rest stays zero here too.
            for (int i = 6; i < 16; ++i)
                EXPECT_EQ(hit.addr.addr[i], 0);
        }
    }
    // The library hands the device's text on unchanged, one per serial number.
    EXPECT_EQ(bodies, (std::set<std::string>{fake->searchReplyBody(0), fake->searchReplyBody(1)}));
}

TEST_F(LanSearch, DatagramsOf39BytesAreDroppedAnd40BytesReachTheCallback)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.failure = FakeLanFailure::ShortDatagram39;
    options.raw = false;
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(1, 1), TAV_RET_OK);
    LogRecorder log;

    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    // Waiting for the log line first makes the empty check below meaningful: by then the datagram
    // has been received and refused.
    EXPECT_TRUE(log.waitForLine("recv failed with 39"));
    EXPECT_TRUE(SearchRecorder::hits().empty());

    fake->setFailure(FakeLanFailure::Datagram40);
    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) { return !hits.empty(); }));
    const SearchHit hit = SearchRecorder::hits()[0];
    EXPECT_EQ(hit.kind, TAV_LAN_SRV_BROADCAST);
    // All 40 bytes are header, which leaves 40 - 40 = 0 for the body.
    EXPECT_FALSE(hit.hasBody);
    EXPECT_EQ(hit.length, 0);

    // The largest datagram taken is 1319 bytes; 1320 and more are refused.
    SearchRecorder::clear();
    // Injected datagrams answer no search, so they need the port of our socket as their target.
    const uint16_t ourPort = tav_lan::broadcast_sockets().at(0).port;
    // With the 40-byte header this makes 40 + 1280 = 1320 bytes, one too many; the next one makes
    // 1319 and passes.
    fake->injectDatagram(1, ourPort, quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, std::string(1280, 'B')));
    fake->injectDatagram(1, ourPort, quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, std::string(1279, 'A')));
    EXPECT_TRUE(log.waitForLine("recv failed with 1320"));
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) { return !hits.empty(); }));
    // Leaves time for a second hit, so that the count of one covers the refused datagram too.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(SearchRecorder::hits().size(), 1u);
    EXPECT_EQ(SearchRecorder::hits()[0].length, 1279);

    // Bodies are not the library's business: text that is not JSON passes.
    SearchRecorder::clear();
    fake->setFailure(FakeLanFailure::MalformedJson);
    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) { return !hits.empty(); }));
    EXPECT_EQ(SearchRecorder::hits()[0].body, "{\"SerialNo\":\"FAKE00000001\",,");
}

TEST_F(LanSearch, RawCaptureIgnoresOwnFramesAndOverlongPayloads)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.failure = FakeLanFailure::Silent;
    // With UDP off on the device and only the raw transport started, any hit must come from the
    // capture.
    options.broadcast = options.multicast = false;
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(4, 1), TAV_RET_OK);
    // Injected frames carry this address as their target, so that their size alone decides whether
    // they pass.
    const std::array<uint8_t, 6> ourMac = macOfInterface(peer.localInterface());

    // Our own announcement goes out and is captured on the way: not a reply.
    const std::string own = quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, std::string("own") + '\0');
    // Only the kind is set, with no handle or device address, and the frame still has to reach the
    // device.
    tav_lan_addr_s everyone{};
    everyone.kind = TAV_LAN_SRV_LDRP;
    ASSERT_EQ(TAVO_SendLanMsg(&everyone, own.data(), static_cast<int>(own.size())), TAV_RET_OK);
    // Shows that the frame really went out; without this, its absence from the hits would prove
    // nothing.
    ASSERT_TRUE(fake->waitForMessages(0x2100, 1, 3000));

    // Payloads beyond 1280 bytes are dropped whole; 1280 bytes pass. Frames
    // on one capture arrive in order, so the last one proves the others gone.
    const std::string overlong = quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, std::string(1241, 'L'));
    // 40 + 1240 = 1280 bytes, exactly at the limit, while the one before has 40 + 1241 = 1281.
    const std::string longest = quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, std::string(1240, 'K'));
    ASSERT_EQ(overlong.size(), 1281u);
    fake->injectRaw(ourMac, overlong);
    // A frame for another station is not ours either.
    fake->injectRaw({0x02, 0, 0, 0, 0, 0x99}, quillet::test::fakeTavoMessage(0x2100, 0, 0, 0, "other"));
    fake->injectRaw(ourMac, longest);
    ASSERT_TRUE(SearchRecorder::waitFor([](const std::vector<SearchHit> &hits) { return !hits.empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<SearchHit> hits = SearchRecorder::hits();
    // One hit of length 1240 can only be the last frame; our own, the overlong one and the one for
    // another station are all missing.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].length, 1240);
    EXPECT_EQ(hits[0].body, std::string(1240, 'K'));
    EXPECT_EQ(macOf(hits[0].addr), fake->mac());
}

} // namespace
} // namespace lantest

namespace lantest
{
namespace
{

TEST_F(LanSearch, TransportThreadsRecoverFromReceiveErrors)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    auto fake = startFake(peer);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(7, 1), TAV_RET_OK);
    // Noted before the failure, to be compared once the capture has been reopened.
    const uint64_t handle = tav_lan::ldrp_captures().at(0).handle;
    // Must exist before the failures are injected, or the threads could log their lines unseen.
    LogRecorder log;

    tav_lan::broadcast_fail_next_poll();
    tav_lan::ldrp_fail_next_capture(handle);
    EXPECT_TRUE(log.waitForLine("select error"));
    EXPECT_TRUE(log.waitForLine("failed: injected failure"));

    // Both threads carry on: replies by every transport still arrive, and
    // the capture keeps its handle across its reopening.
    ASSERT_TRUE(waitUntil([&] {
        // A search sent while the capture is still being reopened may get no raw reply, so the
        // whole search is repeated. Each attempt starts with an empty recorder and does not add up
        // hits of earlier ones.
        SearchRecorder::clear();
        TAVO_LanSearchOnce();
        return SearchRecorder::waitFor(
            [](const std::vector<SearchHit> &hits) {
                return hitsOfKind(hits, 1) > 0 && hitsOfKind(hits, 2) > 0 && hitsOfKind(hits, 4) > 0;
            },
            500);
    }));
    ASSERT_EQ(tav_lan::ldrp_captures().size(), 1u);
    EXPECT_EQ(tav_lan::ldrp_captures()[0].handle, handle);
    // The lookup can't give null here, as the wait above ended only with a raw hit recorded.
    EXPECT_EQ(SearchRecorder::find(SearchRecorder::hits(), TAV_LAN_SRV_LDRP)->addr.handle, handle);
}

} // namespace
} // namespace lantest
