// The log line: its layout, the level names, the file name cut from the
// path, and the 32 KiB limit on message and line.

#define CODECBOX_LOG_TAG "FFMPEG"
#include "codecbox/codecbox_log.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(CodecboxLog, LineLayout)
{
    CodecboxLogCapture log;
    CODECBOX_LOGE("hello %d", 42);
    const auto lines = log.lines();
    ASSERT_EQ(1u, lines.size());
    const std::regex layout(
        R"(\[ERROR\] \[FFMPEG\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \(log_test\.cpp TestBody:\d+\) hello 42
)");
    EXPECT_TRUE(std::regex_match(lines[0], layout)) << lines[0];
}

TEST(CodecboxLog, LevelNames)
{
    const struct {
        int level;
        const char *name;
    } cases[] = {{0, "ASSERT"},  {1, "ERROR"},   {2, "WARN"},    {3, "INFO"},    {4, "DEBUG"},
                 {5, "VERBOSE"}, {6, "VERBOSE"}, {9, "VERBOSE"}, {-1, "VERBOSE"}};
    CodecboxLogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        log.clear();
        codecbox_log_write(c.level, "CodecBox", "x.cpp", "f", 1, "m");
        const auto lines = log.lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0u, lines[0].find(std::string("[") + c.name + "] [CodecBox] ["));
    }
}

TEST(CodecboxLog, SourcePathIsCutToItsFileName)
{
    const struct {
        const char *path;
        const char *shown;
    } cases[] = {{"/src/codecbox/ffmpeg/decoder.cpp", "(decoder.cpp f:7) "},
                 {"D:\\build\\codecbox\\codecbox.cpp", "(codecbox.cpp f:7) "},
                 {"plain.cpp", "(plain.cpp f:7) "},
                 {"dir/", "( f:7) "}};
    CodecboxLogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        codecbox_log_write(CODECBOX_LOG_INFO, "CodecBox", c.path, "f", 7, "m");
        ASSERT_EQ(1u, log.lines().size());
        EXPECT_NE(std::string::npos, log.lines()[0].find(c.shown)) << log.lines()[0];
    }
}

TEST(CodecboxLog, LongTextIsCutAt32KiB)
{
    CodecboxLogCapture log;
    // Find the length of the fixed part of the line from a short message.
    codecbox_log_write(CODECBOX_LOG_WARN, "CodecBox", "f.cpp", "fn", 1, "%s", "x");
    const std::size_t fixed = log.lines().at(0).size() - 2; // less "x\n"
    const std::size_t limit = kCodecboxLogBufferSize - 1;

    const struct {
        std::size_t messageLength;
        std::size_t lineLength;
        bool endsWithNewline;
    } cases[] = {
        {limit - fixed - 1, limit, true}, // the longest line that keeps its "\n"
        {limit - fixed, limit, false},    // one more character: the "\n" is lost
        {40000, limit, false},            // a message beyond the buffer
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.messageLength);
        log.clear();
        const std::string message(c.messageLength, 'a');
        codecbox_log_write(CODECBOX_LOG_WARN, "CodecBox", "f.cpp", "fn", 1, "%s", message.c_str());
        const std::string line = log.lines().at(0);
        EXPECT_EQ(c.lineLength, line.size());
        EXPECT_EQ(c.endsWithNewline, line.back() == '\n');
    }
}
