// lanprobe's LDRP commands against a fake MERC device in a peer namespace
// that answers by UDP and raw Ethernet.
#include "fake_ldrp_device.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using lanprobe_test::contains;
using lanprobe_test::lanprobe;
using lanprobe_test::ProgramRun;
using quillet::test::FakeLdrpDevice;
using quillet::test::NetnsPeer;

constexpr uint32_t kActivateRequest = 0x102A1002;

// Counts occurrences by restarting one character after each hit, so overlapping matches count too:
// "aa" is found twice in "aaa".
int countOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The fake device lives in the peer namespace while lanprobe runs in the test's own, so their
// traffic crosses the link between the two. peer_ is declared before device_, so the device is
// destroyed while its namespace object still exists.
class LanprobeLdrp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_NETNS();
        ASSERT_TRUE(peer_.ok()) << peer_.error();
        FakeLdrpDevice::Options options;
        options.iface = peer_.peerInterface();
        options.udp = true;
        options.raw = true;
        // The MAC is spelled with dashes here, while the tests expect and pass it with colons, so
        // lanprobe has to treat the two spellings as one address.
        options.searchReply = R"({"SerialNo":"QPM000000001","Address":"198.18.0.2","MAC":"02-00-00-00-00-09"})";
        device_ = std::make_unique<FakeLdrpDevice>(options);
        bool started = false;
        std::string error;
        // The result is carried out of the lambda and asserted afterwards, because an ASSERT
        // inside it would leave just the lambda and let SetUp go on.
        peer_.runInPeer([&] { started = device_->start(&error); });
        ASSERT_TRUE(started) << error;
    }
    void TearDown() override
    {
        // googletest runs TearDown even when SetUp ended early, and then no device has been
        // created.
        if (device_)
            peer_.runInPeer([&] { device_->stop(); });
    }

    std::string iface() const { return " --iface " + peer_.localInterface(); }

    NetnsPeer peer_;
    std::unique_ptr<FakeLdrpDevice> device_;
};

TEST_F(LanprobeLdrp, SearchListsADeviceOnceWhateverItAnsweredBy)
{
    const ProgramRun run = lanprobe("ldrp-search --seconds 2" + iface());
    EXPECT_EQ(run.status, 0) << run.output;
    // The device replies over both UDP and raw Ethernet, yet its serial number may appear once:
    // the two replies must be merged into one row, with the transports joined as "udp,raw".
    EXPECT_EQ(countOf(run.output, "QPM000000001"), 1) << run.output;
    EXPECT_TRUE(contains(run.output, "udp,raw")) << run.output;
    EXPECT_TRUE(contains(run.output, "02:00:00:00:00:09")) << run.output;
    EXPECT_TRUE(contains(run.output, "1 LDRP device(s) found")) << run.output;
}

TEST_F(LanprobeLdrp, ActivationGoesOnlyToTheNamedDevice)
{
    const std::string body = R"({"UserName":"admin","Password":"Act-9x-never-printed"})";
    // Nobody of that name: nothing is activated.
    ProgramRun run = lanprobe("ldrp-activate --match QPM999999999 --seconds 1 --body-stdin" + iface(), {}, body);
    // Status 1, not 2: the arguments are well formed, but the search found no match.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "no LDRP device with serial number or MAC 'QPM999999999'")) << run.output;
    // The search itself may have reached the device, so a non-empty list is fine as long as it
    // holds no activation request.
    EXPECT_TRUE(device_->received().empty() || !device_->waitFor(kActivateRequest, 1, 0));

    // By serial number, the body on standard input.
    run = lanprobe("ldrp-activate --match QPM000000001 --body-stdin" + iface(), {}, body);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(contains(run.output, "Act-9x-never-printed")) << run.output;
    ASSERT_TRUE(device_->waitFor(kActivateRequest, 1, 3000));
    // By MAC (either spelling), the body from the environment.
    run = lanprobe("ldrp-activate --match 02:00:00:00:00:09" + iface(), "LANPROBE_LDRP_BODY='" + body + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // The count runs from the start of the test, so 2 means the earlier activation plus this one.
    ASSERT_TRUE(device_->waitFor(kActivateRequest, 2, 3000));

    int activations = 0;
    for (const auto &message : device_->received()) {
        if (message.header.requestId() != kActivateRequest)
            continue;
        ++activations;
        EXPECT_TRUE(message.decrypted);
        // Compares the leading part alone, so bytes after the JSON text do not fail the test.
        EXPECT_EQ(message.body.substr(0, body.size()), body);
    }
    // waitFor was used to see that two requests came; the exact count also shows that the
    // unmatched run added none.
    EXPECT_EQ(activations, 2);
}

} // namespace
