// sdkprobe run as a program against fake cameras in a peer namespace.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fake_ldrp_device.h"
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"

namespace
{

using quillet::test::FakeLdrpDevice;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs sdkprobe with `args` (fixed test text) in this process's namespace.
ProgramRun sdkprobe(const std::string &args)
{
    const std::string command = std::string(SDKPROBE_PATH) + " " + args + " 2>&1";
    ProgramRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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

TEST(Sdkprobe, RefusesBadOptions)
{
    // Option errors end before the SDK starts, so nothing is sent.
    const ProgramRun run = sdkprobe("--passes 0");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("usage: sdkprobe"), std::string::npos);
}

} // namespace
