// The LAN dispatcher on its own: what it hands to the search callback and
// which pending requests a LAN reply may complete.
#include "lan_test_support.h"

#include "tav_lan_dispatch.h"
#include "tav_msg.h"
#include "tav_request.h"

#include <cstring>

namespace lantest
{
namespace
{

class LanDispatch : public LanTest
{
};

std::string reply(uint16_t id, uint16_t result, uint64_t cookie, const std::string &body = {})
{
    std::string m(TAV_MSG_HEADER_LEN + body.size(), '\0');
    tav_msg_build(&m[0], m.size(), tav_msg_class(id), tav_msg_sub_id(id), 0, cookie, body.data(),
                  static_cast<uint32_t>(body.size()));
    tav_msg_header_s header = tav_msg_read_header(m.data());
    header.result = result;
    std::memcpy(&m[0], &header, sizeof header);
    return m;
}

TEST_F(LanDispatch, LanRepliesCompleteOnlyRequestsThatWentOutOnTheLan)
{
    tav_req_list_create();
    tav_lan_addr_s from{};
    from.kind = TAV_LAN_SRV_BROADCAST;
    const uint64_t sessionOrigin = 0x1234; // a TCP session's request
    tav_request_ptr sessionRequest = tav_req_create(sessionOrigin);
    tav_request_ptr lanRequest = tav_req_create(TAV_REQ_ORIGIN_LAN);
    ASSERT_TRUE(sessionRequest && lanRequest);

    const std::string toSession = reply(0x3487, 100, sessionRequest->cookie);
    _func_lan_data_callback(&from, toSession.data(), static_cast<int>(toSession.size()));
    EXPECT_FALSE(tav_req_wait(sessionRequest, 0));

    // Any class other than search replies is a reply on the LAN, even media.
    const std::string toLan = reply(0x1000, 119, lanRequest->cookie);
    _func_lan_data_callback(&from, toLan.data(), static_cast<int>(toLan.size()));
    ASSERT_TRUE(tav_req_wait(lanRequest, 0));
    const uint16_t result = lanRequest->header.result; // a packed field: read by value
    EXPECT_EQ(result, 119);

    tav_req_remove(sessionRequest);
    tav_req_remove(lanRequest);
    EXPECT_TRUE(SearchRecorder::hits().empty());
}

TEST_F(LanDispatch, InvalidMessagesAndRepliesWithoutCookieAreDropped)
{
    QUILLET_REQUIRE_NETNS(); // the service opens sockets on whatever adapters it sees
    ASSERT_EQ(TAVO_StartLanService(1, &SearchRecorder::callback), TAV_RET_OK);
    tav_lan_addr_s from{};
    from.kind = TAV_LAN_SRV_MULTICAST;
    std::string announce = reply(0x2101, 0, 0, std::string("{}") + '\0');
    // One byte short of what body_len says: not a message.
    _func_lan_data_callback(&from, announce.data(), static_cast<int>(announce.size() - 1));
    std::string badFlag = announce;
    badFlag[0] = 0;
    _func_lan_data_callback(&from, badFlag.data(), static_cast<int>(badFlag.size()));
    const std::string noCookie = reply(0x2200, 100, 0);
    _func_lan_data_callback(&from, noCookie.data(), static_cast<int>(noCookie.size()));
    EXPECT_TRUE(SearchRecorder::hits().empty());

    _func_lan_data_callback(&from, announce.data(), static_cast<int>(announce.size()));
    const std::vector<SearchHit> hits = SearchRecorder::hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, TAV_LAN_SRV_MULTICAST);
    EXPECT_EQ(hits[0].length, 3);
    EXPECT_EQ(hits[0].body, "{}");
}

} // namespace
} // namespace lantest

namespace lantest
{
namespace
{

int g_stopResultSeen = 0;

void stoppingCallback(tav_lan_srv_e, char *, int, void *, int)
{
    TAVO_StopLanService();
    g_stopResultSeen = TAVO_LanSearchOnce(); // still running: not 104
}

TEST_F(LanDispatch, TheSearchCallbackCannotStopTheService)
{
    QUILLET_REQUIRE_NETNS();
    ASSERT_EQ(TAVO_StartLanService(1, &stoppingCallback), TAV_RET_OK);
    LogRecorder log;
    tav_lan_addr_s from{};
    from.kind = TAV_LAN_SRV_BROADCAST;
    const std::string announce = reply(0x2100, 0, 0);
    _func_lan_data_callback(&from, announce.data(), static_cast<int>(announce.size()));
    EXPECT_NE(g_stopResultSeen, TAV_RET_LAN_NOT_RUNNING);
    EXPECT_TRUE(log.hasLine("can not be stopped from its search callback"));
    TAVO_StopLanService(); // from anywhere else it stops
    EXPECT_EQ(TAVO_LanSearchOnce(), TAV_RET_LAN_NOT_RUNNING);
}

} // namespace
} // namespace lantest
