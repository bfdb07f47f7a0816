// Start and stop of the LAN service and the argument checks of the LAN
// exports.
#include "lan_test_support.h"

#include "tav_msg.h"

#include <arpa/inet.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace lantest
{
namespace
{

using quillet::test::NetnsPeer;

// Adds nothing to LanTest. The inherited TearDown stops any service a test leaves running, so a
// failed ASSERT in the middle of a test does not make the next start return TAV_RET_LAN_RUNNING.
class LanService : public LanTest
{
};

// One start of the service and the exact counts it must produce on the single peer adapter. Bit 1
// of the ability asks for a broadcast socket, bit 2 for a multicast socket and bit 4 for a
// capture, so 5 gives 1, 0, 1.
struct AbilityCase {
    unsigned ability;
    size_t broadcastSockets;
    size_t multicastSockets;
    size_t captures;
};

TEST_F(LanService, EachAbilityOpensItsSocketsAndCapturesPerAdapter)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    // 0x17 is 16 + 4 + 2 + 1: the extra bit 16 is tolerated and the row expects the same counts as
    // 7. An unknown bit alone is refused, as the 8 in StartRefusesBadArguments shows.
    const AbilityCase cases[] = {
        {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 1, 1, 0}, {4, 0, 0, 1}, {5, 1, 0, 1}, {7, 1, 1, 1}, {0x17, 1, 1, 1},
    };
    for (const AbilityCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "ability " << c.ability);
        ASSERT_EQ(TAVO_StartLanService(c.ability, &SearchRecorder::callback), TAV_RET_OK);
        // The counts are polled because sockets and captures may come up after the start call has
        // returned. All three must match in the same poll, so an unwanted transport fails the row
        // as surely as a missing one.
        EXPECT_TRUE(waitUntil([&] {
            return udpSocketCount(TAV_LAN_SRV_BROADCAST, peer.localInterface()) == c.broadcastSockets &&
                   udpSocketCount(TAV_LAN_SRV_MULTICAST, peer.localInterface()) == c.multicastSockets &&
                   captureCount(peer.localInterface()) == c.captures;
        }));
        // Nothing on the loopback, and the well-known ports stay free.
        EXPECT_EQ(udpSocketCount(TAV_LAN_SRV_BROADCAST) + udpSocketCount(TAV_LAN_SRV_MULTICAST),
                  c.broadcastSockets + c.multicastSockets);
        for (const auto &socket : tav_lan::broadcast_sockets()) {
            EXPECT_NE(socket.port, 0);
            EXPECT_NE(socket.port, 38600);
            EXPECT_NE(socket.port, 38601);
        }
        // A second start with the same arguments must be refused and leave the running service to
        // the stop below.
        EXPECT_EQ(TAVO_StartLanService(c.ability, &SearchRecorder::callback), TAV_RET_LAN_RUNNING);
        TAVO_StopLanService();
        // No waiting here: the lists must be empty as soon as the stop returns. The next row also
        // relies on that, since it starts the service again at once.
        EXPECT_TRUE(tav_lan::broadcast_sockets().empty());
        EXPECT_TRUE(tav_lan::ldrp_captures().empty());
    }
}

TEST_F(LanService, StartRefusesBadArguments)
{
    EXPECT_EQ(TAVO_StartLanService(0, &SearchRecorder::callback), TAV_RET_INVALID_PARAM);
    EXPECT_EQ(TAVO_StartLanService(8, &SearchRecorder::callback), TAV_RET_INVALID_PARAM);
    EXPECT_EQ(TAVO_StartLanService(1, nullptr), TAV_RET_INVALID_PARAM);
    // Also shows that none of the three refused starts left the service running.
    EXPECT_EQ(TAVO_LanSearchOnce(), TAV_RET_LAN_NOT_RUNNING);
    TAVO_StopLanService(); // stopping a stopped service is harmless
}

tav_lan_addr_s udpAddr(uint32_t kind, uint16_t port)
{
    tav_lan_addr_s addr{};
    addr.kind = kind;
    addr.handle = ~uint64_t(0);
    const uint16_t net = htons(port);
    std::memcpy(addr.addr + 4, &net, 2);
    return addr;
}

// Builds a whole message, header first and body after it. The string is sized before the build,
// because tav_msg_build writes into the buffer it is given and is told its size.
std::string message(uint16_t id, const std::string &body)
{
    std::string m(TAV_MSG_HEADER_LEN + body.size(), '\0');
    tav_msg_build(&m[0], m.size(), tav_msg_class(id), tav_msg_sub_id(id), 0, 0, body.data(),
                  static_cast<uint32_t>(body.size()));
    return m;
}

TEST_F(LanService, ExportsCheckTheirArguments)
{
    QUILLET_REQUIRE_NETNS();
    const char body[] = "{\"SerialNo\":\"X\"}";
    // sizeof counts the terminating NUL, so the length passed is 17 for 16 visible characters.
    const int bodyLen = sizeof body;
    tav_lan_addr_s bcast = udpAddr(TAV_LAN_SRV_BROADCAST, 38600);
    tav_lan_addr_s noPort = udpAddr(TAV_LAN_SRV_BROADCAST, 0);
    tav_lan_addr_s badKind = udpAddr(3, 38600);
    tav_lan_addr_s raw{};
    raw.kind = TAV_LAN_SRV_LDRP;
    const std::string search = message(0x2000, "");
    std::string broken = search;
    // Spoils the first byte of the header flag and leaves the length right, so only the flag check
    // can refuse this message.
    broken[0] = 0;
    // With the 40-byte header these come to 1290 bytes, over the raw limit of 1280, and 1320
    // bytes, one over the UDP limit of 1319. The plain body of 1289 bytes is likewise one over its
    // limit of 1288.
    const std::string tooLongForRaw = message(0x2200, std::string(1250, 'x'));
    const std::string tooLongForUdp = message(0x2200, std::string(1280, 'x'));
    const std::string bigBody(1289, 'x');

    // The calls are stored as lambdas that capture the locals above by reference, so the table may
    // be run only while those locals live. serviceRunning picks the pass in which a row runs.
    struct Case {
        const char *name;
        bool serviceRunning;
        std::function<int()> call;
        int expected;
    };
    // Rows for the stopped service use valid arguments, so the state is all that can refuse them.
    // Rows for the running service spoil one thing at a time where they can. The last row differs:
    // an overlong raw message is expected to return 0, not TAV_RET_INVALID_PARAM.
    const Case cases[] = {
        {"set net, service stopped", false, [&] { return TAVO_LanSetNet(body, bodyLen, &bcast); },
         TAV_RET_LAN_NOT_RUNNING},
        {"osd, service stopped", false, [&] { return TAVO_LanSetVideoOSD(body, bodyLen, &bcast); },
         TAV_RET_LAN_NOT_RUNNING},
        {"system, service stopped", false, [&] { return TAVO_LanSetSystem(body, bodyLen, &bcast); },
         TAV_RET_LAN_NOT_RUNNING},
        {"factory mode, service stopped", false, [&] { return TAVO_LanSetFactoryTestMode(1, &bcast); },
         TAV_RET_LAN_NOT_RUNNING},
        {"send, service stopped", false,
         [&] { return TAVO_SendLanMsg(&bcast, search.data(), static_cast<int>(search.size())); },
         TAV_RET_LAN_NOT_RUNNING},
        {"set net, no address", true, [&] { return TAVO_LanSetNet(body, bodyLen, nullptr); }, TAV_RET_INVALID_PARAM},
        {"set net, no body", true, [&] { return TAVO_LanSetNet(nullptr, bodyLen, &bcast); }, TAV_RET_INVALID_PARAM},
        {"set net, empty body", true, [&] { return TAVO_LanSetNet(body, 0, &bcast); }, TAV_RET_INVALID_PARAM},
        {"osd, no address", true, [&] { return TAVO_LanSetVideoOSD(body, bodyLen, nullptr); }, TAV_RET_INVALID_PARAM},
        {"osd, no body", true, [&] { return TAVO_LanSetVideoOSD(nullptr, 0, &bcast); }, TAV_RET_INVALID_PARAM},
        {"system, no address", true, [&] { return TAVO_LanSetSystem(body, bodyLen, nullptr); }, TAV_RET_INVALID_PARAM},
        {"system, negative length", true, [&] { return TAVO_LanSetSystem(body, -1, &bcast); }, TAV_RET_INVALID_PARAM},
        {"factory mode, no address", true, [&] { return TAVO_LanSetFactoryTestMode(1, nullptr); },
         TAV_RET_INVALID_PARAM},
        {"set net, body over 1288 bytes", true,
         [&] { return TAVO_LanSetNet(bigBody.data(), static_cast<int>(bigBody.size()), &bcast); },
         TAV_RET_INVALID_PARAM},
        {"send, no address", true,
         [&] { return TAVO_SendLanMsg(nullptr, search.data(), static_cast<int>(search.size())); },
         TAV_RET_INVALID_PARAM},
        {"send, no message", true, [&] { return TAVO_SendLanMsg(&bcast, nullptr, 40); }, TAV_RET_INVALID_PARAM},
        {"send, empty message", true, [&] { return TAVO_SendLanMsg(&bcast, search.data(), 0); }, TAV_RET_INVALID_PARAM},
        {"send, invalid message", true,
         [&] { return TAVO_SendLanMsg(&bcast, broken.data(), static_cast<int>(broken.size())); },
         TAV_RET_INVALID_PARAM},
        {"send, length disagrees with header", true, [&] { return TAVO_SendLanMsg(&bcast, search.data(), 39); },
         TAV_RET_INVALID_PARAM},
        {"send, unknown transport", true,
         [&] { return TAVO_SendLanMsg(&badKind, search.data(), static_cast<int>(search.size())); },
         TAV_RET_INVALID_PARAM},
        {"send, UDP port 0", true,
         [&] { return TAVO_SendLanMsg(&noPort, search.data(), static_cast<int>(search.size())); },
         TAV_RET_INVALID_PARAM},
        {"send, UDP over 1319 bytes", true,
         [&] { return TAVO_SendLanMsg(&bcast, tooLongForUdp.data(), static_cast<int>(tooLongForUdp.size())); },
         TAV_RET_INVALID_PARAM},
        {"send, raw over 1280 bytes", true,
         [&] { return TAVO_SendLanMsg(&raw, tooLongForRaw.data(), static_cast<int>(tooLongForRaw.size())); }, 0},
    };
    // The stopped pass must come first, because the service is started once for the second pass
    // and stays up until TearDown.
    for (bool running : {false, true}) {
        if (running) {
            ASSERT_EQ(TAVO_StartLanService(7, &SearchRecorder::callback), TAV_RET_OK);
        }
        for (const Case &c : cases) {
            if (c.serviceRunning != running)
                continue;
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.call(), c.expected);
        }
    }
}

// Capabilities are per thread: this one loses CAP_NET_RAW for good.
bool dropRawCapabilityOfThisThread()
{
    // Version 3 of the capability interface spreads 64 bits over two 32-bit data blocks, hence the
    // array of two. Pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_NET_RAW is 13, so this clears bit 13 of block 0. It has to leave the permitted set too:
    // the kernel refuses an effective bit that is not permitted, and a bit still permitted could
    // be raised again.
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    data[CAP_NET_RAW / 32].permitted &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

TEST_F(LanService, WithoutRawCapabilityRunsWithoutTheRawTransport)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    LogRecorder log;
    // A thread of its own keeps the loss away from the test runner, and threads started from it
    // inherit the reduced set. An ASSERT in the lambda leaves only the lambda. The join comes
    // before log and peer go out of scope, as the lambda uses log.
    std::thread([&] {
        ASSERT_TRUE(dropRawCapabilityOfThisThread());
        // Ability 4 asks for the raw transport alone, so nothing is left to run. Ability 5 still
        // has broadcast and starts. The second call would return TAV_RET_LAN_RUNNING if the failed
        // start had left anything behind.
        EXPECT_EQ(TAVO_StartLanService(4, &SearchRecorder::callback), TAV_RET_LAN_START_FAILED);
        EXPECT_TRUE(log.hasLine("npcap init failed"));
        EXPECT_EQ(TAVO_StartLanService(5, &SearchRecorder::callback), TAV_RET_OK);
        EXPECT_TRUE(waitUntil([] { return udpSocketCount(TAV_LAN_SRV_BROADCAST) == 1; }));
        EXPECT_TRUE(tav_lan::ldrp_captures().empty());
        EXPECT_EQ(TAVO_LanSearchOnce(), TAV_RET_OK);
        TAVO_StopLanService();
    }).join();
}

// No NetnsPeer is made, so there is no adapter to send on. The start still succeeds, and the lack
// shows only when a search has to go out.
TEST_F(LanService, WithoutAnyAdapterSendsFail)
{
    QUILLET_REQUIRE_NETNS();
    ASSERT_EQ(TAVO_StartLanService(7, &SearchRecorder::callback), TAV_RET_OK);
    EXPECT_EQ(TAVO_LanSearchOnce(), TAV_RET_SEND_FAILED);
}

} // namespace
} // namespace lantest
