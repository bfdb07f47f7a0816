// Merge rules of the search cache, as one table of report sequences against
// an injected millisecond tick.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "knetsdk_search_cache.h"
#include "merc_ldrp.h"
#include "tavolink_lan.h"

namespace
{

// Each value selects the merge call of a step and the number put in its address record: 1, 2 and 4
// for the three Tavo kinds, 1 and 4 for the two LDRP types. Purge is no report; it runs purge()
// and then looks the entry up.
enum class Via { TavoBroadcast, TavoMulticast, TavoRaw, LdrpUdp, LdrpRaw, Onvif, Purge };

// Ticks are absolute and may repeat: the zero-window case sends both reports at T0.
struct Step {
    uint64_t tick;
    Via via;
    bool reported; // expected: stored and reported (for Purge: entry still there)
};

// The final pair is read back from the cache. Tavo entries carry source 1, 2 or 4 with subsource
// 0, LDRP entries source 8 with the address type as subsource, and ONVIF entries source 16.
struct MergeCase {
    const char *name;
    int dedupMs;
    std::vector<Step> steps;
    int finalSource; // 0: no entry left
    int finalSubSource;
};

// Sequences start here, so the offset added in a step reads as the milliseconds since the first
// report.
constexpr uint64_t T0 = 1000000;

// The window runs from the last stored report and its end is outside it. In
// dropped_reply_does_not_refresh_window the LDRP entry is stored at T0, a broadcast at +9000 is
// dropped, and one at +10000 is stored because the age is then exactly 10000. Had the dropped
// reply refreshed the entry, the age would be 1000 and the last step would fail. Purging differs
// at its edge: an age of 120000 keeps the entry and 120001 removes it.
const MergeCase kCases[] = {
    {"first_report_is_stored", 10000, {{T0, Via::TavoBroadcast, true}}, 1, 0},
    {"udp_every_pass_is_reported",
     10000,
     {{T0, Via::TavoBroadcast, true}, {T0 + 1, Via::TavoMulticast, true}, {T0 + 2, Via::TavoBroadcast, true}},
     1,
     0},
    {"tavo_after_ldrp_inside_window_dropped",
     10000,
     {{T0, Via::LdrpUdp, true}, {T0 + 3000, Via::TavoBroadcast, false}},
     8,
     1},
    {"tavo_after_ldrp_after_window_stored",
     10000,
     {{T0, Via::LdrpUdp, true}, {T0 + 3000, Via::TavoBroadcast, false}, {T0 + 11000, Via::TavoMulticast, true}},
     2,
     0},
    {"window_edge_is_outside", 10000, {{T0, Via::LdrpRaw, true}, {T0 + 10000, Via::TavoRaw, true}}, 4, 0},
    {"dropped_reply_does_not_refresh_window",
     10000,
     {{T0, Via::LdrpUdp, true}, {T0 + 9000, Via::TavoBroadcast, false}, {T0 + 10000, Via::TavoBroadcast, true}},
     1,
     0},
    {"udp_after_raw_inside_window_keeps_raw",
     10000,
     {{T0, Via::TavoRaw, true}, {T0 + 5000, Via::TavoBroadcast, false}, {T0 + 5001, Via::TavoMulticast, false}},
     4,
     0},
    {"udp_after_raw_after_window_replaces",
     10000,
     {{T0, Via::TavoRaw, true}, {T0 + 10001, Via::TavoBroadcast, true}},
     1,
     0},
    {"raw_after_raw_always_stored", 10000, {{T0, Via::TavoRaw, true}, {T0 + 1, Via::TavoRaw, true}}, 4, 0},
    {"raw_after_udp_always_stored", 10000, {{T0, Via::TavoBroadcast, true}, {T0 + 1, Via::TavoRaw, true}}, 4, 0},
    {"tavo_after_onvif_stored", 10000, {{T0, Via::Onvif, true}, {T0 + 1, Via::TavoBroadcast, true}}, 1, 0},
    {"ldrp_udp_after_ldrp_raw_dropped", 10000, {{T0, Via::LdrpRaw, true}, {T0 + 50000, Via::LdrpUdp, false}}, 8, 4},
    {"ldrp_raw_after_ldrp_udp_replaces", 10000, {{T0, Via::LdrpUdp, true}, {T0 + 1, Via::LdrpRaw, true}}, 8, 4},
    {"ldrp_after_tavo_replaces_at_once", 10000, {{T0, Via::TavoRaw, true}, {T0 + 1, Via::LdrpUdp, true}}, 8, 1},
    {"ldrp_udp_again_has_no_window", 10000, {{T0, Via::LdrpUdp, true}, {T0 + 1, Via::LdrpUdp, true}}, 8, 1},
    {"onvif_never_replaces_tavo", 10000, {{T0, Via::TavoBroadcast, true}, {T0 + 50000, Via::Onvif, false}}, 1, 0},
    {"onvif_never_replaces_ldrp", 10000, {{T0, Via::LdrpRaw, true}, {T0 + 50000, Via::Onvif, false}}, 8, 4},
    {"onvif_replaces_onvif", 10000, {{T0, Via::Onvif, true}, {T0 + 1, Via::Onvif, true}}, 16, 0},
    {"zero_window_never_drops", 0, {{T0, Via::LdrpUdp, true}, {T0, Via::TavoBroadcast, true}}, 1, 0},
    {"negative_window_counts_as_zero", -5, {{T0, Via::TavoRaw, true}, {T0, Via::TavoBroadcast, true}}, 1, 0},
    {"purge_keeps_entry_at_120000", 10000, {{T0, Via::TavoBroadcast, true}, {T0 + 120000, Via::Purge, true}}, 1, 0},
    {"purge_drops_entry_at_120001", 10000, {{T0, Via::TavoBroadcast, true}, {T0 + 120001, Via::Purge, false}}, 0, 0},
    {"purge_counts_from_last_store",
     10000,
     {{T0, Via::TavoBroadcast, true}, {T0 + 60000, Via::TavoBroadcast, true}, {T0 + 150000, Via::Purge, true}},
     1,
     0},
    {"purge_ignores_dropped_reports",
     10000,
     {{T0, Via::LdrpRaw, true}, {T0 + 60000, Via::LdrpUdp, false}, {T0 + 120001, Via::Purge, false}},
     0,
     0},
};

// Shared by all steps of a case, so that every report meets the same cache entry.
const char *kSerial = "QC0001";

KDevSrchUserData baseRecord()
{
    KDevSrchUserData r;
    std::strcpy(r.SerialNo, kSerial);
    std::strcpy(r.Address, "198.18.0.2");
    return r;
}

class SearchCacheTable : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(SearchCacheTable, ReportsAndFinalEntry)
{
    const MergeCase &c = GetParam();
    uint64_t now = 0;
    // The clock captures the variable by reference, so assigning it in the loop moves the cache's
    // time. It is declared before the cache and therefore outlives it.
    KSearchCache cache([&now] { return now; });
    cache.setDedupMs(c.dedupMs);

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &s = c.steps[i];
        now = s.tick;
        KDevSrchUserData r = baseRecord();
        KSearchCache::Verdict v = KSearchCache::Verdict::Dropped;
        switch (s.via) {
        case Via::TavoBroadcast:
        case Via::TavoMulticast:
        case Via::TavoRaw: {
            tav_lan_addr_s addr{};
            // The same number is expected as the entry's final source when this report is the last
            // one stored.
            addr.kind = s.via == Via::TavoBroadcast ? 1 : s.via == Via::TavoMulticast ? 2 : 4;
            v = cache.mergeTavo(r, static_cast<int>(addr.kind), &addr, sizeof(addr));
            break;
        }
        case Via::LdrpUdp:
        case Via::LdrpRaw: {
            merc_ldrp_addr_s addr{};
            addr.type = s.via == Via::LdrpUdp ? 1 : 4;
            v = cache.mergeLdrp(r, &addr);
            break;
        }
        case Via::Onvif:
            v = cache.mergeOnvif(r);
            break;
        case Via::Purge:
            cache.purge();
            // With a null output only the presence of the entry is asked for.
            EXPECT_EQ(cache.find(kSerial, nullptr), s.reported) << "step " << i;
            // Goes on with the for loop, not just past the switch. A purge gives no verdict, and
            // the initial Dropped would fail the check below whenever the entry is kept.
            continue;
        }
        // Compared with Dropped rather than Stored, so another accepting verdict also counts as
        // reported.
        EXPECT_EQ(v != KSearchCache::Verdict::Dropped, s.reported) << "step " << i;
        if (v != KSearchCache::Verdict::Dropped) {
            // The merge writes the tick into the caller's record, which is what gets reported.
            EXPECT_EQ(r.seenTick, now) << "step " << i;
        }
    }

    KDevSrchUserData entry;
    // A fatal check, so that the fields below are not compared after a failed lookup.
    ASSERT_EQ(cache.find(kSerial, &entry), c.finalSource != 0);
    if (c.finalSource != 0) {
        EXPECT_EQ(entry.source, c.finalSource);
        EXPECT_EQ(entry.subSource, c.finalSubSource);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SearchCacheTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MergeCase> &info) { return std::string(info.param.name); });

// What a stored record carries besides the transport.
TEST(SearchCacheRecord, CompletedFromTheReply)
{
    uint64_t now = 42;
    KSearchCache cache([&now] { return now; });
    // The records below share one serial number and one tick. With a window, the broadcast replies
    // after the raw one would be dropped, as udp_after_raw_inside_window_keeps_raw shows.
    cache.setDedupMs(0);

    KDevSrchUserData tavo = baseRecord();
    // Both bits together give the Merc protocol; the LDRP record further down has 0x10 alone and
    // gives Tavo.
    tavo.NetProtocolSet = 0x80 | 0x10;
    tav_lan_addr_s addr{};
    addr.kind = 4;
    addr.addr[0] = 0xAA;
    cache.mergeTavo(tavo, 4, &addr, sizeof(addr));
    EXPECT_EQ(tavo.cmdProtocol, CmdProtoMerc);
    EXPECT_EQ(tavo.peerAddressLength, 32);
    EXPECT_EQ(std::memcmp(tavo.peerAddress, &addr, sizeof(addr)), 0);

    // A record size outside the field is cut to it; a missing record is none.
    KDevSrchUserData big = baseRecord();
    // The vector really holds the 400 bytes announced, so the cut to 128 is tested without a size
    // that lies about its buffer.
    std::vector<uint8_t> huge(400, 0x5A);
    cache.mergeTavo(big, 1, huge.data(), 400);
    EXPECT_EQ(big.peerAddressLength, 128);
    KDevSrchUserData none = baseRecord();
    cache.mergeTavo(none, 1, nullptr, 32);
    EXPECT_EQ(none.peerAddressLength, 0);
    KDevSrchUserData negative = baseRecord();
    // The pointer is valid here, so the negative size alone must make the record count as missing.
    cache.mergeTavo(negative, 1, &addr, -4);
    EXPECT_EQ(negative.peerAddressLength, 0);

    KDevSrchUserData ldrp = baseRecord();
    ldrp.NetProtocolSet = 0x10;
    merc_ldrp_addr_s laddr{};
    std::strcpy(laddr.iface, "veth0");
    laddr.type = 4;
    cache.mergeLdrp(ldrp, &laddr);
    EXPECT_EQ(ldrp.source, 8);
    EXPECT_EQ(ldrp.subSource, 4);
    EXPECT_EQ(ldrp.cmdProtocol, CmdProtoTavo);
    EXPECT_EQ(ldrp.peerAddressLength, 64);
    EXPECT_EQ(std::memcmp(ldrp.peerAddress, &laddr, sizeof(laddr)), 0);

    // An ONVIF device is keyed by the serial number its device information
    // gives; the text fills the 32-byte field but one byte.
    const char onvifSerial[] = "ONVIF-SN-0198-0018-0000-0009-AB";
    static_assert(sizeof onvifSerial == sizeof(KDevSrchUserData::SerialNo), "fills the field exactly");
    KDevSrchUserData onvif;
    // Copies 31 characters and the terminating NUL, 32 bytes in all, so the text remains a valid
    // string.
    std::memcpy(onvif.SerialNo, onvifSerial, sizeof onvifSerial);
    // Preset to a nonzero value so that the zero expected below proves the merge clears it.
    onvif.DeviceRunTime = 77;
    cache.mergeOnvif(onvif);
    EXPECT_STREQ(onvif.SerialNo, onvifSerial);
    EXPECT_EQ(onvif.source, 16);
    EXPECT_EQ(onvif.cmdProtocol, CmdProtoOnvif);
    EXPECT_EQ(onvif.NetProtocolSet, 7);
    EXPECT_EQ(onvif.DeviceRunTime, 0u);
    EXPECT_EQ(onvif.seenTick, 42u);
    // The five Tavo and LDRP merges share one serial number and hence one entry; the ONVIF device
    // is the second.
    EXPECT_EQ(cache.size(), 2);
}

} // namespace
