// The exported functions of the shared library: every argument check, before
// and after initialisation, in one table. The process runs in a network
// namespace of its own, so the loopback transport started here reaches nothing else.
#include "ldrp_test_sink.h"
#include "merc_ldrp.h"
#include "netns_isolation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using ldrptest::Sink;

// Builds a message of 64 bytes that is all header: the length bytes stay zero, which agrees with a
// message that has no body. In memory the default magic reads 9B 8A 7F 6E. A caller that passes
// another magic gets a message that is wrong in that one field, so the flag check alone can refuse
// it.
std::vector<uint8_t> searchMessage(uint32_t magic = 0x6E7F8A9B)
{
    std::vector<uint8_t> m(64, 0);
    std::memcpy(m.data(), &magic, 4); // little-endian host
    m[4] = 1;
    // Byte 19 is the top byte of the little-endian request id in bytes 16 to 19, so the id becomes
    // 0x10000000, the search request.
    m[19] = 0x10;
    return m;
}

// Makes the address record that the send, settings and activation calls take as their destination.
// The type is stored unchecked, so rows can pass types the library must refuse.
merc_ldrp_addr_s record(uint32_t type, const char *iface, uint16_t portHostOrder)
{
    merc_ldrp_addr_s addr{};
    // The record starts zeroed and at most size - 1 characters are copied, so the name stays
    // NUL-terminated however long the input is.
    std::strncpy(addr.iface, iface, sizeof addr.iface - 1);
    addr.type = type;
    std::memset(addr.addr, 0xff, 4);
    // The port is stored high byte first, as on the wire: 39102 is 0x98BE and becomes 0x98, 0xBE.
    addr.port[0] = static_cast<uint8_t>(portHostOrder >> 8);
    addr.port[1] = static_cast<uint8_t>(portHostOrder);
    return addr;
}

// The rows run in table order against the library's one process-wide state, and each phase relies
// on the rows before it: the first ones expect 103 because init has not run, and the last ones
// need the activator started and then stopped. A row moved or inserted elsewhere can change the
// results of those after it.
TEST(LdrpExports, ArgumentChecks)
{
    QUILLET_REQUIRE_NETNS();
    Sink::instance().reset();
    const merc_ldrp_ops_s ops = ldrptest::sinkOps();
    // Lacks the interface lookup, which init insists on. The refused call must leave the library
    // uninitialised, since the next row expects a first init to succeed.
    const merc_ldrp_ops_s noNicInfo{&Sink::log, &Sink::search, nullptr};
    merc_ldrp_ops_s otherOps = ops;
    otherOps.search_func = nullptr;

    const std::vector<uint8_t> msg = searchMessage();
    // One less than the right magic, with pointer and length in order, so the refusal can only
    // come from the flag check.
    const std::vector<uint8_t> badMagic = searchMessage(0x6E7F8A9A);
    // One byte over the largest message: a 64-byte header and a body of 1280 make 1344. Another
    // row passes the same buffer with length 63, one byte short of a header.
    const std::vector<uint8_t> tooLong(1345, 0);
    // With this record the arguments are all acceptable, so 103 shows that a call got past the
    // argument checks and failed for want of a running service.
    const merc_ldrp_addr_s idle = record(1, "lo", 39102); // lo: not started
    const merc_ldrp_addr_s reserved = record(2, "lo", 39102);
    const merc_ldrp_addr_s strange = record(7, "lo", 39102);
    const merc_ldrp_addr_s portZero = record(1, "lo", 0);
    const std::string body = "{}";
    // 1280 is the longest body a caller may pass, but activation pads the body before sending:
    // 1280 bytes grow to 1296 and are refused, while the first 1279 of them pad to exactly 1280
    // and get through to the service check.
    const std::string max(1280, 'a');
    const std::string over(1281, 'a');
    const uint8_t key[16] = {1, 2, 3};
    // Linux interface names hold at most 15 characters, so 40 is well past any real one.
    const std::string longName(40, 'n');

    // The call is stored as a function and not as a result, so that it runs when the loop reaches
    // its row and sees the state left by earlier rows. The lambdas hold references to the locals
    // above, which must therefore outlive the loop. An empty log text means that the log is not
    // checked.
    struct Row {
        const char *what;
        std::function<int32_t()> call;
        int32_t result;
        const char *log; // log text expected once the log callback is installed
    } rows[] = {
        // Before initialisation.
        {"start", [] { return merc_ldrp_start(1, "lo"); }, 103, ""},
        {"search", [] { return merc_ldrp_search(); }, 103, ""},
        {"send", [&] { return merc_ldrp_send_msg(&idle, msg.data(), 64); }, 103, ""},
        {"set_eth", [&] { return merc_ldrp_set_eth(body.data(), 2, &idle); }, 103, ""},
        {"start_activator", [] { return merc_start_activator(&Sink::activate); }, 103, ""},
        {"activate", [&] { return merc_activate_device(body.data(), 2, &idle); }, 103, ""},
        {"key before init", [&] { return merc_ldrp_set_aes_key(key); }, 100, ""},
        {"init null", [] { return merc_ldrp_init(nullptr); }, 111, ""},
        {"init without get_nic_info", [&] { return merc_ldrp_init(&noNicInfo); }, 111, ""},
        {"init", [&] { return merc_ldrp_init(&ops); }, 100, "kldrp build version"},
        {"init again", [&] { return merc_ldrp_init(&otherOps); }, 104, "service is running already"},
        // The key.
        {"key null", [] { return merc_ldrp_set_aes_key(nullptr); }, 111, "key is null"},
        // Starting.
        {"start null iface", [] { return merc_ldrp_start(1, nullptr); }, 111, "iface is null"},
        {"start empty iface", [] { return merc_ldrp_start(1, ""); }, 111, "iface is null"},
        {"start name too long", [&] { return merc_ldrp_start(1, longName.c_str()); }, 111, "is too long"},
        {"start type 2", [] { return merc_ldrp_start(2, "eth0"); }, 253, ""},
        {"start type 3", [] { return merc_ldrp_start(3, "eth0"); }, 111, "invalid ldrp type 3"},
        {"search, nothing started", [] { return merc_ldrp_search(); }, 255, ""},
        {"start udp on lo", [] { return merc_ldrp_start(1, "lo"); }, 100, "service on lo started"},
        {"start udp on lo again", [] { return merc_ldrp_start(1, "lo"); }, 104, "service on lo is running"},
        {"start on a missing interface", [] { return merc_ldrp_start(1, "nosuch0"); }, 252, "get_nic_info failed"},
        {"stop udp everywhere",
         [] {
             // The stop's own effect is seen through the search that follows, which must answer
             // 255 as it did before anything was started. The later rows that expect 103 for lo
             // also depend on this stop.
             merc_ldrp_stop(1, nullptr);
             return merc_ldrp_search();
         },
         255, "service on lo stopped"},
        // Sending.
        {"send null record", [&] { return merc_ldrp_send_msg(nullptr, msg.data(), 64); }, 105, "ldrp is null"},
        {"send null data", [&] { return merc_ldrp_send_msg(&idle, nullptr, 64); }, 108, "data is null"},
        {"send length 0", [&] { return merc_ldrp_send_msg(&idle, msg.data(), 0); }, 109, "data len is 0"},
        {"send 1345 bytes", [&] { return merc_ldrp_send_msg(&idle, tooLong.data(), 1345); }, 109, "data len over max"},
        {"send bad magic", [&] { return merc_ldrp_send_msg(&idle, badMagic.data(), 64); }, 110, "invalid msg flag"},
        {"send length disagrees", [&] { return merc_ldrp_send_msg(&idle, tooLong.data(), 63); }, 110, "invalid msg"},
        {"send type 2", [&] { return merc_ldrp_send_msg(&reserved, msg.data(), 64); }, 253, ""},
        {"send type 7", [&] { return merc_ldrp_send_msg(&strange, msg.data(), 64); }, 105, "invalid ldrp type 7"},
        {"send port 0", [&] { return merc_ldrp_send_msg(&portZero, msg.data(), 64); }, 111, "invalid dest port"},
        {"send, interface not started", [&] { return merc_ldrp_send_msg(&idle, msg.data(), 64); }, 103, ""},
        // Settings requests.
        {"set_eth null record", [&] { return merc_ldrp_set_eth(body.data(), 2, nullptr); }, 105, "ldrp is null"},
        {"set_eth null body", [&] { return merc_ldrp_set_eth(nullptr, 2, &idle); }, 108, "data is null"},
        {"set_eth length 0", [&] { return merc_ldrp_set_eth(body.data(), 0, &idle); }, 109, "data len is 0"},
        {"set_eth negative length", [&] { return merc_ldrp_set_eth(body.data(), -1, &idle); }, 109, "negative"},
        {"set_eth 1281 bytes", [&] { return merc_ldrp_set_eth(over.data(), 1281, &idle); }, 109, "data len over max"},
        {"set_eth, interface not started", [&] { return merc_ldrp_set_eth(body.data(), 2, &idle); }, 103, ""},
        {"set_video_osd", [&] { return merc_ldrp_set_video_osd(body.data(), 2, &idle); }, 103, ""},
        {"set_model", [&] { return merc_ldrp_set_model(body.data(), 2, &idle); }, 103, ""},
        {"set_language", [&] { return merc_ldrp_set_language(body.data(), 2, &idle); }, 103, ""},
        {"set_baseinfo null body", [&] { return merc_ldrp_set_baseinfo(nullptr, 2, &idle); }, 108, "data is null"},
        {"factory test null record", [] { return merc_ldrp_set_factory_test_mode(1, nullptr); }, 105, "ldrp is null"},
        {"factory test, not started", [&] { return merc_ldrp_set_factory_test_mode(1, &idle); }, 103, ""},
        {"bind null record", [] { return merc_ldrp_set_bind_device(1, nullptr); }, 105, "ldrp is null"},
        // Activation.
        {"activate without activator", [&] { return merc_activate_device(body.data(), 2, &idle); }, 103,
         "service is not running"},
        {"start activator", [] { return merc_start_activator(&Sink::activate); }, 100, ""},
        {"activate null record", [&] { return merc_activate_device(body.data(), 2, nullptr); }, 105, "ldrp is null"},
        {"activate null body", [&] { return merc_activate_device(nullptr, 2, &idle); }, 108, "data is null"},
        {"activate length 0", [&] { return merc_activate_device(body.data(), 0, &idle); }, 109, "data len is 0"},
        {"activate 1281 bytes", [&] { return merc_activate_device(over.data(), 1281, &idle); }, 109,
         "data len over max"},
        {"activate 1280 bytes: padded body too long", [&] { return merc_activate_device(max.data(), 1280, &idle); },
         255, ""},
        {"activate 1279 bytes, not started", [&] { return merc_activate_device(max.data(), 1279, &idle); }, 103, ""},
        {"activator stopped",
         [&] {
             // Stopping is checked through the next activation, which must fail just as it did
             // before the activator was started.
             merc_stop_activator();
             return merc_activate_device(body.data(), 2, &idle);
         },
         103, "service is not running"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Several rows expect the same text, such as "data len is 0", so lines left by an earlier
        // row would let a later one pass without logging anything.
        Sink::instance().reset();
        EXPECT_EQ(row.call(), row.result);
        if (*row.log) {
            // The log is looked at once, without waiting, so the line must have been written by
            // the time the call returns.
            EXPECT_TRUE(Sink::instance().logContains(row.log));
        }
    }
}

} // namespace
