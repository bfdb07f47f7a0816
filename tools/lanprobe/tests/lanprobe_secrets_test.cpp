// The password reaches lanprobe from the environment or standard input, so it
// never has to be on the command line; it is never printed. A fake TAVO
// camera listens on a loopback address of the test's own namespace.
#include "fake_tavo_camera.h"
#include "netns_isolation.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using lanprobe_test::contains;
using lanprobe_test::lanprobe;
using lanprobe_test::ProgramRun;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

// Goes unquoted into the environment part of a shell command and single-quoted into its input
// part, so it must hold no spaces, quotes or other characters special to the shell.
constexpr const char *kPassword = "Pw-7q2-never-printed";

class LanprobeSecrets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_NETNS();
        FakeTavoOptions options;
        options.user = "admin";
        options.password = kPassword;
        ASSERT_TRUE(camera_.start(options));
    }

    // Leaves the password out, so a test chooses its source through `extra` or the environment.
    // The camera must have been started, since its address is part of the text.
    std::string connectArgs(const std::string &extra = {}) const
    {
        return "connect --ip " + camera_.address() + " --user admin --seconds 0 --timeout-ms 3000 " + extra;
    }

    FakeTavoCamera camera_;
};

TEST_F(LanprobeSecrets, PasswordFromEnvironmentOrStandardInput)
{
    struct Case {
        const char *how;
        std::string args;
        std::string environment;
        std::string input;
        int status;
    };
    // The two standard input cases differ by the final newline and must both log in, which shows
    // that the line end is not taken as part of the password. The last case separates a failed
    // log-in (1) from refused arguments (2).
    const std::vector<Case> cases = {
        {"environment", connectArgs(), std::string("LANPROBE_PASSWORD=") + kPassword, {}, 0},
        {"standard input", connectArgs("--password-stdin"), {}, std::string(kPassword) + "\n", 0},
        {"standard input without newline", connectArgs("--password-stdin"), {}, kPassword, 0},
        {"command line", connectArgs(std::string("--password ") + kPassword), {}, {}, 0},
        {"wrong password", connectArgs(), "LANPROBE_PASSWORD=wrong-one", {}, 1},
    };
    for (const Case &c : cases) {
        // The runner unsets LANPROBE_PASSWORD before applying c.environment, so a value in the
        // tester's own shell cannot make a case pass.
        const ProgramRun run = lanprobe(c.args, c.environment, c.input);
        EXPECT_EQ(run.status, c.status) << c.how << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, kPassword)) << c.how << "\n" << run.output;
    }
    // An exit status of 0 alone does not show what happened, so one more run checks the reported
    // connection state.
    EXPECT_TRUE(
        contains(lanprobe(connectArgs(), std::string("LANPROBE_PASSWORD=") + kPassword).output, "state 1 (connected)"));
}

TEST_F(LanprobeSecrets, RefusedCredentialsNeverReachTheCamera)
{
    // An empty input makes the runner attach /dev/null, so the first case reads end of file and
    // gets an empty password. In the second both sources hold the same "x" and are still refused.
    // The quoted '' in the last one reaches lanprobe as an empty argument.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {connectArgs("--password-stdin"), ""},                                 // empty password
        {connectArgs("--password x --password-stdin"), "x\n"},                 // two sources
        {connectArgs("--password " + std::string(33, 'p')), ""},               // too long
        {"connect --ip " + camera_.address() + " --user '' --password x", ""}, // empty user
    };
    for (const auto &c : cases) {
        const ProgramRun run = lanprobe(c.first, {}, c.second);
        EXPECT_EQ(run.status, 2) << c.first << "\n" << run.output;
    }
    // Checked after the whole loop: the camera was listening throughout, so a count of 0 means the
    // refusals came before any connection was made.
    EXPECT_EQ(camera_.acceptedCount(), 0);
}

} // namespace
