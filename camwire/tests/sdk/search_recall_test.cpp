// A camera's repeated search reply is recognised by its serial number and
// taken from the cache instead of being parsed again: the record must be
// exactly what the full parse gives, and anything else must still be parsed
// (and, when broken, logged).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../log_capture.h"
#include "kmessage_parse.h"
#include "knetsdk_search_cache.h"
#include "sdk_test_support.h"
#include "tavolink_lan.h"

namespace
{

std::string withNul(std::string body)
{
    body.push_back('\0');
    return body;
}

struct PeekCase {
    const char *name;
    std::string body;
    const char *serial; // null: no serial number found
};

// A body that ends at a NUL before its serial number, the rest still inside
// the length.
constexpr char kNulBeforeKey[] = "{\"a\":1}\0{\"SerialNo\":\"QC9\"}";

const PeekCase kPeekCases[] = {
    {"plain", searchReplyJson("QC000001", "198.18.0.2"), "QC000001"},
    {"key_in_any_case", "{\"serialno\":\"QC2\",\"Address\":\"198.18.0.2\"}", "QC2"},
    {"spaces_around_colon", "{ \"SERIALNO\" :\t\"QC3\" }", "QC3"},
    {"key_text_as_a_value_first", "{\"Note\":\"SerialNo\",\"SerialNo\":\"QC4\"}", "QC4"},
    {"trailing_nul_counted", withNul(searchReplyJson("QC5", "198.18.0.2")), "QC5"},
    {"longer_key_is_another_key", "{\"SerialNoX\":\"QC6\"}", nullptr},
    {"escaped_value", "{\"SerialNo\":\"QC\\u0037\"}", nullptr},
    {"number_value", "{\"SerialNo\":7}", nullptr},
    {"empty_value", "{\"SerialNo\":\"\"}", nullptr},
    {"value_longer_than_the_field", "{\"SerialNo\":\"" + std::string(80, 'A') + "\"}", nullptr},
    {"value_cut_by_the_length", "{\"SerialNo\":\"QC00", nullptr},
    {"nul_before_the_key", std::string(kNulBeforeKey, sizeof kNulBeforeKey - 1), nullptr},
    {"no_key", "{\"Address\":\"198.18.0.2\"}", nullptr},
    {"not_json", "SerialNo", nullptr},
};

class SerialPeek : public ::testing::TestWithParam<PeekCase>
{
};

TEST_P(SerialPeek, FindsThePlainSerialOrNothing)
{
    const PeekCase &c = GetParam();
    char serial[sizeof(KDevSrchUserData::SerialNo)] = "untouched";
    const bool found = KMessageParse::peekSearchSerialNo(c.body.data(), int(c.body.size()), serial, sizeof serial);
    EXPECT_EQ(found, c.serial != nullptr);
    EXPECT_STREQ(serial, c.serial ? c.serial : "untouched");
}

INSTANTIATE_TEST_SUITE_P(Bodies, SerialPeek, ::testing::ValuesIn(kPeekCases),
                         [](const ::testing::TestParamInfo<PeekCase> &info) { return std::string(info.param.name); });

TEST(SerialPeekArguments, RefusesWhatItCannotRead)
{
    const std::string body = "{\"SerialNo\":\"QC1\"}";
    char serial[4] = "x";
    EXPECT_FALSE(KMessageParse::peekSearchSerialNo(nullptr, 10, serial, sizeof serial));
    EXPECT_FALSE(KMessageParse::peekSearchSerialNo(body.data(), 0, serial, sizeof serial));
    EXPECT_FALSE(KMessageParse::peekSearchSerialNo(body.data(), -3, serial, sizeof serial));
    EXPECT_FALSE(KMessageParse::peekSearchSerialNo(body.data(), int(body.size()), nullptr, 4));
    EXPECT_FALSE(KMessageParse::peekSearchSerialNo(body.data(), int(body.size()), serial, 3)); // no room for the NUL
    EXPECT_TRUE(KMessageParse::peekSearchSerialNo(body.data(), int(body.size()), serial, sizeof serial));
    EXPECT_STREQ(serial, "QC1");
}

// Bodies a camera may send, each stored once from a full parse and then
// offered again: a recalled record must equal a fresh full parse byte for
// byte (the seen tick aside, which every merge sets).
struct RecallCase {
    const char *name;
    std::string stored;  // body the entry was parsed from
    std::string offered; // body of the next reply
    bool recalled;
};

std::string variedReply()
{
    // Escapes and odd spacing elsewhere in the body, keys in other cases.
    return "{ \"devicetype\":\"IPC\", \"serialNO\" : \"QCV1\", \"cloudid\":\"C\", \"DHCP\":1,\"deviceModel\":\"QC "
           "\\\"4MP\\\"\","
           "\"DeviceName\":\"IPC\\u00e9\",\"ADDRESS\":\"198.18.0.9\",\"Submask\":\"255.255.255.0\","
           "\"GateWay\":\"198.18.0.254\",\"DNS\":\"198.18.0.254\",\"MAC\":\"02:00:00:00:00:09\","
           "\"Status\":45,\"StreamCount\":4,\"StreamNumPerChannel\":2,\"NetProtocolSet\":144,"
           "\"SoftwareVersion\":\"V2.0.1\\/b\",\"HTTPPort\":8080}";
}

const RecallCase kRecallCases[] = {
    {"same_body", searchReplyJson("QCR1", "198.18.0.2"), searchReplyJson("QCR1", "198.18.0.2"), true},
    {"same_body_with_nul", withNul(searchReplyJson("QCR1", "198.18.0.2")),
     withNul(searchReplyJson("QCR1", "198.18.0.2")), true},
    {"varied_body", variedReply(), variedReply(), true},
    {"changed_address", searchReplyJson("QCR1", "198.18.0.2"), searchReplyJson("QCR1", "198.18.0.3"), false},
    {"changed_protocols", searchReplyJson("QCR1", "198.18.0.2", 0x37), searchReplyJson("QCR1", "198.18.0.2", 0x90),
     false},
    {"nul_added", searchReplyJson("QCR1", "198.18.0.2"), withNul(searchReplyJson("QCR1", "198.18.0.2")), false},
    {"other_camera", searchReplyJson("QCR1", "198.18.0.2"), searchReplyJson("QCR2", "198.18.0.2"), false},
    {"broken_body_same_serial", searchReplyJson("QCR1", "198.18.0.2"), "{\"SerialNo\":\"QCR1\",", false},
};

class SearchRecall : public ::testing::TestWithParam<RecallCase>
{
};

KDevSrchUserData parsed(const std::string &body)
{
    KDevSrchUserData record;
    EXPECT_EQ(KMessageParse::parseLanSearchData(body.data(), int(body.size()), record), 0);
    return record;
}

TEST_P(SearchRecall, RecalledRecordEqualsTheFullParse)
{
    const RecallCase &c = GetParam();
    uint64_t now = 5000;
    KSearchCache cache([&now] { return now; });
    tav_lan_addr_s addr{};
    addr.kind = 1;
    KDevSrchUserData first = parsed(c.stored);
    ASSERT_EQ(cache.mergeTavo(first, 1, &addr, sizeof addr, c.stored.data(), int(c.stored.size())),
              KSearchCache::Verdict::Stored);

    KDevSrchUserData recalled;
    const KDevSrchUserData untouched = recalled;
    ASSERT_EQ(cache.recallParsed(c.offered.data(), int(c.offered.size()), recalled), c.recalled);
    if (!c.recalled) {
        EXPECT_EQ(std::memcmp(&recalled, &untouched, sizeof recalled), 0);
        return;
    }
    KDevSrchUserData full = parsed(c.offered);
    full.seenTick = recalled.seenTick;
    EXPECT_EQ(std::memcmp(&recalled, &full, sizeof full), 0);

    // Merged the same way, the two give the same record.
    now += 1;
    addr.kind = 2;
    KDevSrchUserData fullMerged = full;
    cache.mergeTavo(recalled, 2, &addr, sizeof addr, c.offered.data(), int(c.offered.size()));
    KSearchCache reference([&now] { return now; });
    reference.mergeTavo(fullMerged, 2, &addr, sizeof addr);
    EXPECT_EQ(std::memcmp(&recalled, &fullMerged, sizeof recalled), 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, SearchRecall, ::testing::ValuesIn(kRecallCases),
                         [](const ::testing::TestParamInfo<RecallCase> &info) { return std::string(info.param.name); });

// Entries that were not parsed from a body are never recalled.
TEST(SearchRecallEntries, OnlyEntriesParsedFromThatBody)
{
    KSearchCache cache([] { return uint64_t{1000}; });
    const std::string body = searchReplyJson("QCE1", "198.18.0.2");
    KDevSrchUserData record = parsed(body);
    KDevSrchUserData out;

    // Stored without its body (as the merge-rule tables do).
    KDevSrchUserData noBody = record;
    cache.mergeTavo(noBody, 1, nullptr, 0);
    EXPECT_FALSE(cache.recallParsed(body.data(), int(body.size()), out));

    // An ONVIF entry for the serial number.
    cache.clear();
    KDevSrchUserData onvif = record;
    cache.mergeOnvif(onvif);
    EXPECT_FALSE(cache.recallParsed(body.data(), int(body.size()), out));

    // A later store from another body replaces the kept one.
    cache.clear();
    KDevSrchUserData a = record;
    cache.mergeLdrp(a, nullptr, body.data(), int(body.size()));
    EXPECT_TRUE(cache.recallParsed(body.data(), int(body.size()), out));
    const std::string moved = searchReplyJson("QCE1", "198.18.0.7");
    KDevSrchUserData b = parsed(moved);
    cache.mergeLdrp(b, nullptr, moved.data(), int(moved.size()));
    EXPECT_FALSE(cache.recallParsed(body.data(), int(body.size()), out));
    EXPECT_TRUE(cache.recallParsed(moved.data(), int(moved.size()), out));
    EXPECT_STREQ(out.Address, "198.18.0.7");

    // Gone with the entry.
    cache.clear();
    EXPECT_FALSE(cache.recallParsed(moved.data(), int(moved.size()), out));
}

// Through the SDK: every transport's copy of a reply is reported as before,
// and a broken body carrying a known serial number is still parsed and
// logged, never taken for the camera's earlier reply.
TEST(SearchRecallSdk, RepeatedRepliesReportedAndBrokenOnesLogged)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    RecordCollector records;
    LogCapture logs;

    const std::string body = withNul(searchReplyJson("QCS1", "198.18.0.4", 0x37 | 0x80));
    tav_lan_addr_s addr{};
    const tav_lan_srv_e kinds[] = {TAV_LAN_SRV_BROADCAST, TAV_LAN_SRV_MULTICAST, TAV_LAN_SRV_LDRP};
    for (tav_lan_srv_e kind : kinds) {
        addr.kind = kind;
        sdk.recorded.lanSearch(kind, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    }
    const std::string broken = "{\"SerialNo\":\"QCS1\",\"Address\":";
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(broken.c_str()), int(broken.size()), &addr, 32);
    merc_ldrp_addr_s laddr{};
    laddr.type = 1;
    sdk.recorded.ldrpSearchCb(&laddr, broken.c_str(), uint32_t(broken.size()), &laddr);

    const auto all = records.all();
    ASSERT_EQ(all.size(), 3u);
    KDevSrchUserData expected = parsed(body);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].source, i == 0 ? 1 : i == 1 ? 2 : 4) << i;
        EXPECT_EQ(all[i].cmdProtocol, CmdProtoMerc) << i;
        // Everything the parse fills is the same in every report.
        KDevSrchUserData r = all[i];
        r.seenTick = expected.seenTick;
        r.source = expected.source;
        r.subSource = expected.subSource;
        r.cmdProtocol = expected.cmdProtocol;
        std::memcpy(r.peerAddress, expected.peerAddress, sizeof r.peerAddress);
        r.peerAddressLength = expected.peerAddressLength;
        EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << i;
    }
    EXPECT_EQ(logs.all().filter(QStringLiteral("(kntsdkipl)invalid tv searched msg")).size(), 1);
    EXPECT_EQ(logs.all().filter(QStringLiteral("(kntsdkipl)invalid mc searched msg")).size(), 1);
}

} // namespace
