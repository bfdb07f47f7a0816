// lanprobe refuses what a user mistypes before anything goes on the wire,
// and prints its usage for --help and -h without sending anything. A fake
// camera in a peer namespace records whatever arrives.
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using lanprobe_test::contains;
using lanprobe_test::lanprobe;
using lanprobe_test::lanprobeEach;
using lanprobe_test::ProgramRun;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::NetnsPeer;

// Gives each test its own peer namespace and fake camera, so the messages recorded in one test
// cannot show up in another.
class LanprobeChecks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_NETNS();
        // peer_ was set up along with the fixture; its outcome is looked at here because an ASSERT
        // can end SetUp but not a constructor.
        ASSERT_TRUE(peer_.ok()) << peer_.error();
        FakeTavoLanOptions options;
        options.serials = {"QC0000000001"};
        // The camera has to use the peer's end of the link, whereas the tests hand
        // localInterface() to lanprobe.
        options.interfaceName = peer_.peerInterface();
        fake_ = std::make_unique<FakeTavoLanCamera>(options);
        bool started = false;
        // An ASSERT inside the lambda would leave only the lambda, so the result is carried out in
        // `started` and checked afterwards.
        peer_.runInPeer([&] { started = fake_->start(); });
        ASSERT_TRUE(started) << fake_->error();
    }

    // Nothing reached the camera, and a real search does: the check above
    // is not blind.
    void expectNothingSentSoFar()
    {
        // Has to come before the search below, which itself puts messages into received(). For the
        // same reason the tests call this helper last.
        EXPECT_TRUE(fake_->received().empty()) << fake_->received().size() << " messages reached the camera";
        EXPECT_EQ(lanprobe("search --seconds 1 --transport broadcast").status, 0);
        // Shows that the link works. Without it, a camera that could not be reached would pass the
        // emptiness check as well.
        EXPECT_FALSE(fake_->received().empty());
    }

    // Declared before fake_, so it is destroyed after it: the camera goes while its namespace
    // still exists.
    NetnsPeer peer_;
    std::unique_ptr<FakeTavoLanCamera> fake_;
};

// Runs many faulty command lines and expects from each exit status 2, its own message, and silence
// on the wire.
TEST_F(LanprobeChecks, RefusedValuesAreNamedAndNothingIsSent)
{
    // The ldrp cases need an interface that exists, as checkLdrpSetup tests --iface first and
    // would otherwise hide the mistake they are about.
    const std::string iface = peer_.localInterface();
    struct Case {
        std::string args;
        std::string said;
    };
    // Several values lie just past a limit: a user name of 33 bytes where 32 are allowed, channel
    // 256 where 255 is the highest, --seconds 0 where 1 is the lowest. The cases without a
    // password or activation body hold only if LANPROBE_PASSWORD and LANPROBE_LDRP_BODY are not
    // set for the program.
    const std::vector<Case> cases = {
        {"set-net --serial QC0000000001 --ip 300.1.1.1", "--ip: invalid IPv4 address '300.1.1.1'"},
        {"set-net --serial QC0000000001 --ip 198.18.0.50 --mask banana", "--mask: invalid subnet mask 'banana'"},
        {"set-net --serial QC0000000001 --ip 198.18.0.50 --mask 255.0.255.0", "invalid subnet mask '255.0.255.0'"},
        {"set-net --serial QC0000000001 --ip 198.18.0.50 --gateway 198.18.0", "--gateway: invalid IPv4 address"},
        {"set-net --serial QC0000000001 --ip 198.18.0.50 --mac zz:zz", "--mac: invalid MAC address 'zz:zz'"},
        {"set-net --serial QC0000000001 --ip 198.18.0.50 --gw 198.18.0.254", "unknown option '--gw'"},
        {"set-net --serial QC0000000001 --dhcp --json '{}'", "--json is the whole body"},
        {"set-net --serial QC0000000001 --json '{not json'", "--json: not a JSON object: '{not json'"},
        {"set-net --serial QC0000000001", "--ip is required"},
        {"set-system --serial QC0000000001 --json '[1,2]'", "--json: not a JSON object: '[1,2]'"},
        {"set-system --serial QC0000000001", "--json is required"},
        {"set-osd --serial QC0000000001 --enable 7", "--enable takes 0 or 1, not '7'"},
        {"set-osd --serial QC0000000001 --time yes", "--time takes 0 or 1, not 'yes'"},
        {"set-osd --enable 1", "--serial is required"},
        {"factory-mode --serial QC0000000001 --mode 99", "--mode takes a whole number from 0 to 1, not '99'"},
        {"search --seconds 0", "--seconds takes a whole number from 1 to 3600, not '0'"},
        {"search --transport carrier-pigeon", "not 'carrier-pigeon'"},
        {"search --seconds", "option --seconds needs a value"},
        {"search --seconds 1 --seconds 2", "option --seconds given twice"},
        {"search now", "unexpected argument 'now'"},
        {"no-such-command", "unknown command 'no-such-command'"},
        {"connect --ip 198.18.0.300 --password x", "--ip: invalid IPv4 address '198.18.0.300'"},
        {"connect --ip 198.18.0.2 --user " + std::string(33, 'u') + " --password x",
         "--user: user name longer than 32 bytes"},
        {"connect --ip 198.18.0.2 --channel 256 --password x", "--channel takes a whole number from 0 to 255"},
        {"connect --ip 198.18.0.2", "no password given: set LANPROBE_PASSWORD"},
        {"session-set-osd --ip 198.18.0.2 --password x --json 'x'", "--json: not a JSON object: 'x'"},
        {"ldrp-search --iface nosuch0", "--iface: no such interface 'nosuch0'"},
        {"ldrp-search --iface " + iface + " --transport carrier-pigeon", "not 'carrier-pigeon'"},
        {"ldrp-activate --iface " + iface + " --body '{}'", "--match is required"},
        {"ldrp-activate --iface " + iface + " --match QC1 --body 'not json'",
         "the activation body is not a JSON object"},
        {"ldrp-activate --iface " + iface + " --match QC1 --body '{}' --key 1234", "--key takes 32 hex digits"},
        {"ldrp-activate --iface " + iface + " --match QC1", "no activation body given: set LANPROBE_LDRP_BODY"},
    };
    std::vector<std::string> argsList;
    for (const Case &c : cases)
        argsList.push_back(c.args);
    // Result i is compared with case i below, so the runs must come back in the order of the
    // arguments.
    const std::vector<ProgramRun> runs = lanprobeEach(argsList);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Status 2 means bad usage; a 1 would mean that the command got past its checks.
        EXPECT_EQ(runs[i].status, 2) << c.args << "\n" << runs[i].output;
        EXPECT_TRUE(contains(runs[i].output, c.said)) << c.args << "\nwanted: " << c.said << "\n" << runs[i].output;
    }
    // Looks once after all the runs, so a failure tells that something was sent but not by which
    // case.
    expectNothingSentSoFar();
}

// Asks for help in every form main accepts and expects the usage text with status 0.
TEST_F(LanprobeChecks, HelpPrintsUsageAndSendsNothing)
{
    struct Case {
        std::string args;
        std::string usage;
    };
    std::vector<Case> cases;
    // Nine commands in four forms make 36 cases. The form with --bogus works because main asks
    // helpWanted() before it looks at error().
    for (const std::string command : {"search", "set-osd", "set-system", "set-net", "factory-mode", "connect",
                                      "session-set-osd", "ldrp-search", "ldrp-activate"}) {
        // --help wins even over other options, and over mistakes in them.
        for (const std::string &args :
             {command + " --help", command + " -h", command + " --seconds 1 --bogus -h", "help " + command})
            cases.push_back({args, "usage: lanprobe " + command});
    }
    // Without a command name these print the general usage, which brings the list to 39 cases.
    for (const char *args : {"--help", "-h", "help"})
        cases.push_back({args, "usage: lanprobe <command>"});
    std::vector<std::string> argsList;
    for (const Case &c : cases)
        argsList.push_back(c.args);
    // The program without arguments is the 40th run. It has no entry in `cases`, so the loop over
    // them leaves it out and runs.back() picks it up.
    argsList.push_back("");
    const std::vector<ProgramRun> runs = lanprobeEach(argsList);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(runs[i].status, 0) << cases[i].args << "\n" << runs[i].output;
        EXPECT_TRUE(contains(runs[i].output, cases[i].usage)) << cases[i].args << "\n" << runs[i].output;
    }
    // main prints the same general usage here, but a missing command counts as bad usage and gives
    // 2, unlike a request for help.
    EXPECT_EQ(runs.back().status, 2) << runs.back().output;
    expectNothingSentSoFar();
}

} // namespace
