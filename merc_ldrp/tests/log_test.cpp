// The log writer: the line with and without the application's log callback,
// levels above the last one, and the cut at 1024 bytes.
#include "debug_output/plat_debug_output.h"
#include "ldrp_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace
{

// One captured line. Level -1 marks a line that came through the debug output hook, which is given
// no level.
struct Line {
    int level;
    std::string text;
};

std::mutex g_mutex;
std::vector<Line> g_lines;

void onLog(uint8_t level, const char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.push_back({level, text});
}

void onDebugOutput(const char *text, void *)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.push_back({-1, text});
}

class LdrpLog : public ::testing::Test
{
  protected:
    // Clears the lines shared by all tests here; a test may also call it midway to start afresh.
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.clear();
    }
    // The hook is set outside the logger object and would outlive the test, so it is removed even
    // where none was set.
    void TearDown() override { plat::setDebugOutputHook(nullptr, nullptr); }
    std::vector<Line> lines()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_lines;
    }
    ldrp::Logger logger;
};

// Checks the shape of the time alone, since its value differs on each run.
const char kTime[] = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

} // namespace

TEST_F(LdrpLog, WithTheCallbackTheLineCarriesTagTimeFunctionAndLine)
{
    logger.setCallback(&onLog);
    logger.write(ldrp::kWarn, "KLDRP", "someFunction", 42, "value %d of %s", 7, "seven");
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].level, 2);
    // regex_match has to cover the whole line, so this also proves that no level name comes first
    // and that nothing follows the line feed.
    EXPECT_TRUE(std::regex_match(got[0].text, std::regex(std::string(R"(\[KLDRP\] \[)") + kTime +
                                                         R"(\] \(someFunction:42\) value 7 of seven\n)")))
        << got[0].text;
}

TEST_F(LdrpLog, WithoutTheCallbackTheLineStartsWithTheLevelName)
{
    // The logger gets no callback in this test, so its lines come out through the hook.
    plat::setDebugOutputHook(&onDebugOutput, nullptr);
    const struct {
        uint8_t level;
        const char *name;
    } cases[] = {{0, "ASSERT"}, {1, "ERROR"},   {2, "WARN"},    {3, "INFO"},
                 {4, "DEBUG"},  {5, "VERBOSE"}, {6, "VERBOSE"}, {255, "VERBOSE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        // Empties the list for each level; without it the second case would find two lines and
        // fail the size check.
        SetUp();
        logger.write(c.level, "BC", "fn", 7, "text");
        const auto got = lines();
        ASSERT_EQ(got.size(), 1u) << "no level is dropped";
        EXPECT_TRUE(std::regex_match(got[0].text, std::regex(std::string(R"(\[)") + c.name + R"(\] \[BC\] \[)" + kTime +
                                                             R"(\] \(fn:7\) text\n)")))
            << got[0].text;
    }
}

TEST_F(LdrpLog, LevelsAboveVerboseReachTheCallbackAsVerbose)
{
    logger.setCallback(&onLog);
    // 5 is the highest level handed on: 6 and 200 both arrive as 5, while 0 and 5 pass unchanged.
    for (uint8_t level : {0, 5, 6, 200})
        logger.write(level, "T", "f", 1, "x");
    const auto got = lines();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].level, 0);
    EXPECT_EQ(got[1].level, 5);
    EXPECT_EQ(got[2].level, 5);
    EXPECT_EQ(got[3].level, 5);
}

TEST_F(LdrpLog, LongLinesAreCutTo1024BytesAndStillEndTheLine)
{
    logger.setCallback(&onLog);
    const std::string longText(3000, 'x');
    logger.write(ldrp::kError, "KLDRP", "f", 1, "%s", longText.c_str());
    // Exactly at the limit and one below: the line feed always ends it.
    const std::string prefix = "[KLDRP] [2000-01-01 00:00:00] (f:1) ";
    // The time is always 19 characters wide, so the made-up date gives the true prefix length, 36.
    // Adding 986 characters makes 1022, which together with the line feed and the NUL fills the
    // 1024 bytes exactly.
    logger.write(ldrp::kError, "KLDRP", "f", 1, "%s", std::string(1022 - prefix.size(), 'y').c_str());
    logger.write(ldrp::kError, "KLDRP", "f", 1, "%s", std::string(1021 - prefix.size(), 'z').c_str());
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    // 1024 bytes with the terminating NUL: 1022 characters, then the line feed.
    EXPECT_EQ(got[0].text.size(), 1023u);
    EXPECT_EQ(got[0].text.back(), '\n');
    // The first line feed is also the last character, so the cut took text and not the line end.
    EXPECT_EQ(got[0].text.find('\n'), 1022u);
    EXPECT_EQ(got[1].text.size(), 1023u);
    EXPECT_EQ(got[1].text.back(), '\n');
    // Index 1021 is the last character before the line feed.
    EXPECT_EQ(got[1].text.substr(1021, 1), "y") << "nothing of a line that fits is lost";
    // 1021 characters and the line feed: a shorter line is not filled up.
    EXPECT_EQ(got[2].text.size(), 1022u);
}
