// A search answered by many cameras at once: every reply of the burst reaches
// the search callback, on each transport.
#include "lan_test_support.h"

#include <sys/socket.h>

#include <cstdio>
#include <map>
#include <set>

namespace lantest
{
namespace
{

using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

// Sets up one fake device with 300 serial numbers, sends a single search over the three transports
// and checks that 300 different reply bodies come in for each. The same grouping by transport
// serves the wait and the final count.
class LanBurst : public LanTest
{
};

constexpr size_t kCameras = 300;

// Bodies go into sets, so a reply delivered twice counts once and can't hide a lost one.
std::map<uint32_t, std::set<std::string>> bodiesByKind(const std::vector<SearchHit> &hits)
{
    std::map<uint32_t, std::set<std::string>> out;
    for (const SearchHit &hit : hits)
        out[hit.kind].insert(hit.body);
    return out;
}

TEST_F(LanBurst, EveryReplyOfABurstReachesTheCallbackOnEachTransport)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.serials.clear();
    for (size_t i = 0; i < kCameras; ++i) {
        char serial[32];
        // Gives "QB" and ten digits, such as QB0000000299 for the last: 12 characters, all
        // different, so each body can be told apart.
        std::snprintf(serial, sizeof serial, "QB%010zu", i);
        options.serials.push_back(serial);
    }
    auto fake = startFake(peer, options);
    ASSERT_TRUE(fake);
    ASSERT_EQ(startLanAndWait(7, 1), TAV_RET_OK);

    // Room for a burst: far more than the usual 256 KiB on every socket.
    for (const auto &socket : tav_lan::broadcast_sockets()) {
        int granted = 0;
        socklen_t len = sizeof granted;
        ASSERT_EQ(getsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &granted, &len), 0);
        EXPECT_GE(granted, 2 * 1024 * 1024) << "socket " << socket.fd;
    }

    ASSERT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
    const bool all = SearchRecorder::waitFor(
        [](const std::vector<SearchHit> &hits) {
            const auto byKind = bodiesByKind(hits);
            for (uint32_t kind : {1u, 2u, 4u}) {
                const auto it = byKind.find(kind);
                // A transport without replies has no entry in the map, so the end check must come
                // before the size is read.
                if (it == byKind.end() || it->second.size() < kCameras)
                    return false;
            }
            return true;
        },
        15000);
    // Grouped again after the wait, so that a timeout still shows how many replies each transport
    // delivered.
    const auto byKind = bodiesByKind(SearchRecorder::hits());
    for (uint32_t kind : {1u, 2u, 4u}) {
        const auto it = byKind.find(kind);
        EXPECT_EQ(it == byKind.end() ? 0u : it->second.size(), kCameras) << "transport " << kind;
    }
    EXPECT_TRUE(all);
}

} // namespace
} // namespace lantest
