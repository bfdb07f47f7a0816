// lanprobe run as a program against a fake camera in a peer namespace.
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

using lanprobe_test::lanprobe;
using lanprobe_test::ProgramRun;

// Two cameras are simulated by one object in the peer namespace, and lanprobe searches for them
// from the test's side. peer_ comes first so that it outlives fake_.
class Lanprobe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_NETNS();
        ASSERT_TRUE(peer_.ok()) << peer_.error();
        FakeTavoLanOptions options;
        options.serials = {"QP0000000001", "QP0000000002"};
        options.interfaceName = peer_.peerInterface();
        // Makes the fake refuse a change of the video OSD, which gives the settings test a device
        // that answers with an error.
        options.setVideoOsdResult = 119;
        fake_ = std::make_unique<FakeTavoLanCamera>(options);
        bool started = false;
        // The outcome is asserted outside the lambda, where a failure ends SetUp itself.
        peer_.runInPeer([&] { started = fake_->start(); });
        ASSERT_TRUE(started) << fake_->error();
    }

    NetnsPeer peer_;
    std::unique_ptr<FakeTavoLanCamera> fake_;
};

TEST_F(Lanprobe, SearchPrintsEachCameraByEachTransport)
{
    const ProgramRun run = lanprobe("search --seconds 1");
    EXPECT_EQ(run.status, 0) << run.output;
    // Whole rows are matched, column padding included, so a change of the layout fails here.
    // QP0000000001 is expected by broadcast and again by raw Ethernet, yet the total stays at 2:
    // rows are per transport, the total is per camera.
    for (const char *line : {"QP0000000001         198.18.0.2      broadcast 198.18.0.2:38600",
                             "QP0000000002         198.18.0.2      multicast 198.18.0.2:38601",
                             "QP0000000001         198.18.0.2      raw ", "2 camera(s) found"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

TEST_F(Lanprobe, SettingsPrintTheDevicesAnswer)
{
    // Three outcomes are told apart: result 100 exits with 0, a refusal by the device with 1 and
    // its result number, and silence also with 1 but with a different message.
    ProgramRun run = lanprobe("factory-mode --serial QP0000000002 --mode 1 --transport raw --seconds 3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("QP0000000002 factory-mode: result 100 (ok)"), std::string::npos) << run.output;
    run = lanprobe("set-osd --serial QP0000000001 --text Gate --transport multicast --seconds 3");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("result 119 (refused by the device)"), std::string::npos) << run.output;
    // This serial number is not among those the fake was given, so no answer can come.
    run = lanprobe("set-osd --serial QP0000000009 --seconds 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("did not answer"), std::string::npos) << run.output;
}

TEST_F(Lanprobe, SearchThatFindsNothingFails)
{
    // Stopped from inside the peer namespace, as it was started there. The object stays alive for
    // the fixture to destroy.
    peer_.runInPeer([&] { fake_->stop(); });
    const ProgramRun run = lanprobe("search --seconds 1 --transport broadcast");
    // An empty search result counts as a failure, so scripts can test the exit status instead of
    // reading the output.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("0 camera(s) found"), std::string::npos) << run.output;
}

TEST_F(Lanprobe, BadArgumentsAndPasswordsStayUnprinted)
{
    // These four are usage errors and exit with 2: an unknown command, an unknown transport, a
    // number below the range and a command without its options.
    EXPECT_EQ(lanprobe("no-such-command").status, 2);
    EXPECT_EQ(lanprobe("search --transport carrier-pigeon").status, 2);
    EXPECT_EQ(lanprobe("search --seconds 0").status, 2);
    EXPECT_EQ(lanprobe("set-osd").status, 2);
    // Nothing listens on the peer's TCP port: the log-in fails.
    const ProgramRun run = lanprobe("connect --ip 198.18.0.2 --user admin --password Zq9-unprinted --timeout-ms 1000 "
                                    "--seconds 0");
    // Just a non-zero status is required, since the point of this run is that a failed log-in does
    // not echo the password in its error text.
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.output.find("Zq9-unprinted"), std::string::npos) << run.output;
}

} // namespace
