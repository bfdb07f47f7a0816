// One raw search answered by a crowd of devices at once: every reply of the
// burst reaches the search callback.
#include "fake_ldrp_device.h"
#include "ldrp_library.h"
#include "ldrp_test_sink.h"
#include "netns_isolation.h"
#include "netns_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace
{

using ldrptest::Sink;
using quillet::test::FakeLdrpDevice;
using quillet::test::NetnsPeer;

constexpr size_t kCrowd = 300;

// The index is padded to five digits, so 7 gives MERCBURST00007. Different indexes must give
// different bodies, because rawBodies counts distinct ones.
std::string serialBody(size_t i)
{
    char body[64];
    std::snprintf(body, sizeof body, R"({"SerialNo":"MERCBURST%05zu"})", i);
    return body;
}

// A set, so a reply delivered twice cannot hide one that was lost.
std::set<std::string> rawBodies()
{
    std::set<std::string> out;
    for (const ldrptest::Delivery &d : Sink::instance().searches())
        if (d.from.type == MER_LDRP_TYPE_SNIFFER)
            out.insert(d.body);
    return out;
}

TEST(LdrpBurst, EveryReplyOfARawBurstIsReported)
{
    QUILLET_REQUIRE_NETNS();
    Sink::instance().reset();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    ldrp::Library library;
    const merc_ldrp_ops_s ops = ldrptest::sinkOps();
    ASSERT_EQ(library.init(&ops), MER_RET_OK);

    FakeLdrpDevice::Options options;
    options.iface = peer.peerInterface();
    options.udp = false;
    options.raw = true;
    // The device's own reply takes index 300 and the crowd takes 0 to 299, which makes 301
    // distinct bodies, hence kCrowd + 1 below.
    options.searchReply = serialBody(kCrowd);
    for (size_t i = 0; i < kCrowd; ++i)
        options.crowdReplies.push_back(serialBody(i));
    FakeLdrpDevice device(options);
    std::string error;
    bool started = false;
    peer.runInPeer([&] { started = device.start(&error); });
    ASSERT_TRUE(started) << error;
    ASSERT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, peer.localInterface().c_str()), MER_RET_OK);

    // One search; the crowd answers it back to back.
    ASSERT_EQ(library.search(), MER_RET_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Ends as soon as the last body is in; the 15 seconds are spent in full only when a reply is
    // lost.
    while (rawBodies().size() < kCrowd + 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rawBodies().size(), kCrowd + 1);
    // A repeated search would bring a second burst and could cover up losses in the first.
    EXPECT_EQ(device.received().size(), 1u) << "one search went out";
    library.stop(MER_LDRP_TYPE_SNIFFER, nullptr);
    device.stop();
}

} // namespace
