// sdkprobe run as a program against fake cameras in a peer namespace.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake_ldrp_device.h"
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "process_runner.h"

namespace
{

using quillet::test::FakeLdrpDevice;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

using ProgramRun = quillet::test::ShellRun;

std::string sdkprobeCommand(const std::string &args, const std::string &prefix = {})
{
    return prefix + std::string(SDKPROBE_PATH) + " " + args + " 2>&1";
}

// Runs sdkprobe with `args` (fixed test text) in this process's namespace,
// behind `prefix` (a command that runs it, or nothing).
ProgramRun sdkprobe(const std::string &args, const std::string &prefix = {})
{
    return quillet::test::runShellCommands({sdkprobeCommand(args, prefix)}).front();
}

int countLines(const std::string &text, const std::string &needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(Sdkprobe, PrintsOneMergedLinePerCamera)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();

    FakeTavoLanOptions tavo;
    tavo.serials = {"QS0000000001", "QS0000000002"};
    tavo.interfaceName = peer.peerInterface();
    tavo.model = "QC-PROBE-2MP";
    auto camera = std::make_unique<FakeTavoLanCamera>(tavo);

    FakeLdrpDevice::Options ldrp;
    ldrp.iface = peer.peerInterface();
    ldrp.searchReply =
        "{\"DeviceType\":\"IPC\",\"SerialNo\":\"QSM000000001\",\"CloudID\":\"C1\",\"DeviceModel\":\"MC-100\","
        "\"DeviceName\":\"IPC\",\"DHCP\":0,\"Address\":\"198.18.0.2\",\"Submask\":\"255.255.255.0\","
        "\"GateWay\":\"198.18.0.254\",\"DNS\":\"198.18.0.254\",\"MAC\":\"02:00:00:00:00:09\","
        "\"SoftwareVersion\":\"V1.12.55\",\"NetProtocolSet\":132}";
    auto merc = std::make_unique<FakeLdrpDevice>(ldrp);

    bool started = false;
    std::string error;
    peer.runInPeer([&] { started = camera->start() && merc->start(&error); });
    ASSERT_TRUE(started) << camera->error() << error;

    const ProgramRun run = sdkprobe("--passes 3 --wait 1000");
    std::printf("%s", run.output.c_str());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countLines(run.output, "QS0000000001"), 1) << run.output;
    EXPECT_EQ(countLines(run.output, "QS0000000002"), 1) << run.output;
    EXPECT_EQ(countLines(run.output, "QSM000000001"), 1) << run.output;
    EXPECT_NE(run.output.find("QC-PROBE-2MP"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ldrp-"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("3 cameras"), std::string::npos) << run.output;

    peer.runInPeer([&] {
        camera->stop();
        merc->stop();
    });
}

TEST(Sdkprobe, RefusesBadOptionsByName)
{
    // Option errors end before the SDK starts, so nothing is sent.
    struct Case {
        const char *args;
        const char *said;
    };
    const Case cases[] = {
        {"--passes 0", "--passes takes a number from 1 to 100, not '0'"},
        {"--wait=-1", "--wait takes a number from 0 to 60000, not '-1'"},
        {"--mask 2", "--mask: unknown search bits 0x2"},
        {"--mask banana", "--mask takes a number from 0 to 65535, not 'banana'"},
        {"--bogus", "unknown option '--bogus'"},
        {"--wait", "option --wait needs a value"},
        {"--verbose=1", "option --verbose takes no value"},
        {"stray", "unexpected argument 'stray'"},
    };
    const char *const helps[] = {"--help", "-h", "--passes 0 --help"};
    std::vector<std::string> commands;
    for (const Case &c : cases)
        commands.push_back(sdkprobeCommand(c.args));
    for (const char *args : helps)
        commands.push_back(sdkprobeCommand(args));
    const std::vector<ProgramRun> runs = quillet::test::runShellCommands(commands);
    size_t at = 0;
    for (const Case &c : cases) {
        const ProgramRun &run = runs[at++];
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.args << "\n" << run.output;
    }
    for (const char *args : helps) {
        const ProgramRun &run = runs[at++];
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_NE(run.output.find("usage: sdkprobe"), std::string::npos) << run.output;
    }
}

TEST(Sdkprobe, FindingNothingIsAFailure)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const ProgramRun run = sdkprobe("--wait 500");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("0 cameras"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no camera answered"), std::string::npos) << run.output;
}

// Without CAP_NET_RAW the SDK's LAN service starts without raw Ethernet and
// opens its UDP sockets a moment after start-up; the first pass waits for
// them instead of going nowhere.
TEST(Sdkprobe, WithoutRawEthernetSaysSoAndStillFindsTheCameras)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions tavo;
    tavo.serials = {"QU0000000001"};
    tavo.interfaceName = peer.peerInterface();
    auto camera = std::make_unique<FakeTavoLanCamera>(tavo);
    bool started = false;
    peer.runInPeer([&] { started = camera->start(); });
    ASSERT_TRUE(started) << camera->error();

    // The same user without CAP_NET_RAW, in this namespace still: it keeps
    // reading the program and its libraries wherever the checkout lives,
    // whatever the modes of the folders above it. Root regains every
    // capability in its bounding and inheritable sets at exec, so the
    // capability leaves both.
    for (int run = 0; run < 3; ++run) {
        const ProgramRun probe =
            sdkprobe("--wait 1000 --mask 0x1", "setpriv --inh-caps=-net_raw --bounding-set=-net_raw ");
        EXPECT_EQ(probe.status, 0) << probe.output;
        EXPECT_NE(probe.output.find("raw Ethernet is off"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("CAP_NET_RAW"), std::string::npos) << probe.output;
        EXPECT_EQ(countLines(probe.output, "QU0000000001"), 1) << probe.output;
        EXPECT_NE(probe.output.find("1 cameras"), std::string::npos) << probe.output;
    }
    peer.runInPeer([&] { camera->stop(); });
}

} // namespace
